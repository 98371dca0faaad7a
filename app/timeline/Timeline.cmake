# The timeline editor reads durations and posters of video files with libav, which the
# application library loads on first use (app/CMakeLists.txt, app/video/LibAVOnDemand.cpp).
