#pragma once
// On-device cut-out and compositing. The subject is found without the engine: a saliency map
// of a reduced copy of the picture seeds OpenCV's GrabCut; of what it settles on, bands across
// the picture and out-of-focus shapes are set aside, and what is left must look like a subject
// (not a scrap, not clutter, not most of the border, unlike its surroundings). The subject is
// scaled back to full size with its outline refined against the full picture.
//
// Every function is pure (no state, nothing cached) and may run on any thread; callers run it
// on the worker pool and await the result. Failures give nothing and are never thrown: an
// unreadable file, a picture without a subject (one flat colour, nothing that stands out, a
// landscape or a street with nothing in front of it). The fast "Remove background" tool, the
// inpaint editor's auto-select and the product studio all go through these functions, so they
// find and refuse the same subjects.

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

namespace kelmora {

class BackgroundRemoval {
public:
    BackgroundRemoval() = delete;

    // The subject's coverage at the picture's size (Grayscale8): 255 on the subject, 0 on the
    // background, in between only along its outline. Every subject found is included.
    static std::optional<QImage> subjectMask(const QImage& image);

    // The picture at its full size with every pixel outside the subject fully transparent
    // (ARGB32); subject pixels keep their colour.
    static std::optional<QImage> cutout(const QImage& image);
    static std::optional<QImage> cutout(const QString& path);

    // PNG of cutout(path): what the fast "Remove background" tool writes.
    static std::optional<QByteArray> cutoutPNG(const QString& path);

    // PNG of the subject mask of a file (greyscale, the picture's size).
    static std::optional<QByteArray> foregroundMaskPNG(const QString& path);

    // The subject of `subject` over `background`, at the subject picture's size: the background
    // is scaled to cover that frame and centred (see coverRect), then the cut-out goes on top.
    static std::optional<QImage> compose(const QImage& subject, const QImage& background);
    static std::optional<QByteArray> compose(const QString& subjectPath,
                                             const QString& backgroundPath);

    // Where a background of size `background` is drawn to cover a frame of size `frame`: one
    // scale factor (the larger of the two ratios) and centred, so what overflows is cut off
    // equally on both sides of the longer dimension.
    static QRectF coverRect(const QSizeF& frame, const QSizeF& background);

    // PNG bytes of an image with its alpha channel; nothing when encoding fails.
    static std::optional<QByteArray> png(const QImage& image);

    // The size the subject is searched at (longer side, pixels); larger pictures are reduced
    // to it and the result scaled back.
    static constexpr int kWorkingSide = 320;
};

}  // namespace kelmora
