// The vision module's export: the searches of OpenCVSupport and SubjectSearch behind the
// studio's VisionModule interface.
#include <new>

#include "OpenCVSupport.h"
#include "SubjectSearch.h"
#include "app/tools/VisionModule.h"

namespace kelmora::vision {

namespace {

// Implements the studio's VisionModule by forwarding subject masks directly and wrapping
// salient-bounds search with exception handling.
class OpenCVVision final : public VisionModule {
public:
    std::optional<QImage> subjectMask(const QImage& image, int workingSide) const override {
        return vision::subjectMask(image, workingSide);
    }

    std::optional<QRectF> salientBounds(const QImage& image, int workingSide) const override {
        // A null image yields nothing before any OpenCV work starts.
        if (image.isNull()) return std::nullopt;
        capThreads();
        try {
            const SeededRandom seeded;
            // Converts to BGR, shrinks to workingSide, builds a saliency map, then takes its
            // bounds.
            return vision::salientBounds(saliencyMap(reduced(toBgr(image), workingSide)));
        } catch (const cv::Exception&) {
            return std::nullopt;
        } catch (const std::bad_alloc&) {
            return std::nullopt;
        }
    }
};

}  // namespace

}  // namespace kelmora::vision

// Exported unmangled with default visibility so the studio can look it up by name; returns one
// function-local static instance, created on first call.
extern "C" __attribute__((visibility("default"))) const kelmora::VisionModule*
kelmora_vision_module() {
    static const kelmora::vision::OpenCVVision vision;
    return &vision;
}
