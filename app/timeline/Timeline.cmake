# The timeline editor reads durations and posters of video files with libav.
pkg_check_modules(TIMELINE_LIBAV REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale)
target_link_libraries(KelmoraApp PRIVATE PkgConfig::TIMELINE_LIBAV)
