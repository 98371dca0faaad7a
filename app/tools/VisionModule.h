#pragma once
// The on-device vision searches, which use OpenCV, live in a module of their own
// (modules/vision, kelmora_vision.so) loaded the first time a tool needs them: OpenCV and what
// it brings (LAPACK, BLAS, TBB, the Fortran run-time) stay out of every start-up. Only
// BackgroundRemoval and SmartCrop call it.
//
// Both searches are pure and may run on any thread; they never throw.

#include <QImage>
#include <QRectF>
#include <QString>
#include <optional>

namespace kelmora {

class VisionModule {
public:
    virtual ~VisionModule() = default;

    // The subject's coverage at the picture's size (Grayscale8), searched at `workingSide`
    // (see BackgroundRemoval::subjectMask); nothing when the picture has no subject.
    virtual std::optional<QImage> subjectMask(const QImage& image, int workingSide) const = 0;

    // The union of the salient regions' bounding boxes, normalised (origin top left), searched
    // at `workingSide`; nothing when nothing stands out.
    virtual std::optional<QRectF> salientBounds(const QImage& image, int workingSide) const = 0;

    // The module, loaded on the first call; nullptr when it cannot be loaded (unavailableText()
    // says why, and the reason is logged once).
    static const VisionModule* get();
    // What a tool shows when the module cannot be loaded.
    static QString unavailableText();
};

}  // namespace kelmora

// The module's one export.
extern "C" const kelmora::VisionModule* kelmora_vision_module();
