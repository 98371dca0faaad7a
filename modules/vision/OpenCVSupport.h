#pragma once
// What the vision module's searches share: the bridge between QImage and OpenCV matrices, the
// thread cap, the seeded random generator, the saliency map and the guided filter. Only the
// module's own files include this header; the studio reaches them through VisionModule.

#include <QImage>
#include <QRectF>
#include <cstdint>
#include <optional>

#include <opencv2/core.hpp>

namespace kelmora::vision {

// OpenCV's worker threads are shared by every tool call: cut-outs and crops run as several
// worker-pool tasks at once ("All sizes" starts four), and each may parallelise inside OpenCV.
// Capping the shared pool keeps the machine from being oversubscribed. Called by every entry
// point; only the first call sets the cap.
void capThreads();

// The number of threads OpenCV may use for all tool calls together.
int threadCap();

// Seeds OpenCV's random generator of this thread for one analysis and puts it back after:
// the k-means inside the analysis and GrabCut draw from it, and the same picture must always
// give the same result.
class SeededRandom {
public:
    SeededRandom();
    ~SeededRandom();
    SeededRandom(const SeededRandom&) = delete;
    SeededRandom& operator=(const SeededRandom&) = delete;

private:
    uint64_t m_saved;
};

// A deep copy of the image's colour as 8-bit BGR (alpha dropped).
cv::Mat toBgr(const QImage& image);

// The image reduced so that its longer side is at most `longSide` (area averaging); the
// image itself when it is already that small.
cv::Mat reduced(const cv::Mat& bgr, int longSide);

// True when the picture holds (next to) nothing but one colour: no subject to find.
bool isFlat(const cv::Mat& bgr);

// How much each pixel of a (reduced) picture stands out as subject, 0 to 1 (CV_32F, same
// size): how far a pixel's colour lies from the picture's backdrop (learned along its edges),
// sharpened by brightness centre–surround. Flat or subject-less pictures stay near 0.
cv::Mat saliencyMap(const cv::Mat& bgr);

// Regions of a saliency map that count as salient objects, as the union of their bounding
// boxes in normalised coordinates (origin top left); nothing when no region stands out.
std::optional<QRectF> salientBounds(const cv::Mat& saliency);

// Edge-preserving smoothing of `src` steered by `guide` (both single-channel CV_32F, same
// size): the guided filter, over boxes of the given radius; `eps` sets how small a change of
// the guide still counts as an edge.
cv::Mat guidedFilter(const cv::Mat& guide, const cv::Mat& src, int radius, double eps);

}  // namespace kelmora::vision
