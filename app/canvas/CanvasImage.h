#pragma once
// The featured image as the canvas paints it: decoded once, laid on the board's dark image
// ground (so transparent parts show dark grey and every copy is opaque), and kept as a chain of
// levels, each half the size of the one before, down to about 256 pixels. A view at any
// magnification is scaled from the nearest level at least as large, so no frame ever scales the
// full image; CanvasView holds such a view ready for the magnification on screen.
//
// Building a CanvasImage or a CanvasView reads files and scales pixels: both run on the worker
// pool (the canvas starts them through QtConcurrent). The images are implicitly shared and only
// read once built, so copies may cross threads.

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

namespace kelmora {

class CanvasImage {
public:
    // The colour under the image's transparent parts: white level 0.08.
    static QColor ground() { return QColor::fromRgbF(0.08f, 0.08f, 0.08f); }

    CanvasImage() = default;
    // Builds the levels from decoded pixels (blocking).
    explicit CanvasImage(const QImage& image);
    // Decodes the file and builds the levels (blocking); null when it cannot be read.
    static CanvasImage load(const QString& path);
    // The same from a file's bytes already in memory (blocking).
    static CanvasImage fromBytes(const QByteArray& bytes);
    // Makes sure memory already written is kept for the next decode from bytes of a 32-bit
    // picture of that size, so that decode never writes fresh pages (blocking: a fresh buffer is
    // written page by page; call it off the window's thread, ahead of the decode).
    static void prepareDecode(QSize size);

    bool isNull() const { return m_levels.isEmpty(); }
    // The pixel size of the image (level 0).
    QSize size() const { return isNull() ? QSize() : m_levels.first().size(); }
    int levelCount() const { return int(m_levels.size()); }
    const QImage& level(int i) const { return m_levels.at(i); }
    // The smallest level whose scale (1, 1/2, 1/4 …) is still at least `scale`.
    int levelFor(qreal scale) const;
    // Whether `scale` is exactly one level's scale, so a view at it copies that level's pixels
    // one for one.
    bool isLevelScale(qreal scale) const;

private:
    QList<QImage> m_levels;
};

// A part of the image at one scale, ready to copy to the screen without scaling.
struct CanvasView {
    // Device pixels per image pixel.
    qreal scale = 0;
    // The part of the image it shows, in image pixels.
    QRect region;
    // region × scale, opaque.
    QImage pixels;

    bool isNull() const { return pixels.isNull(); }
    // Whether it shows `wanted` (image pixels) at exactly `atScale`.
    bool covers(qreal atScale, const QRect& wanted) const;

    // Scales `region` of the image to `scale` from the nearest level (blocking). A scale that
    // is exactly a level's scale shares that level's pixels without copying.
    static CanvasView render(const CanvasImage& image, qreal scale, const QRect& region);
    // The part of the image worth preparing for a view showing `visible` (image pixels) at
    // `scale`. At a level's own scale the view is a plain copy, quick to make again, so it holds
    // the visible part and copyMargin device pixels around it (on the level's pixel grid): its
    // rows then lie almost end to end, and a frame copies them faster than a window onto the
    // whole level, whose rows lie a level's width apart. A scaled view is slower to make: the
    // whole image when its scaled copy stays within maxWholePixels, else the visible part grown
    // by half the viewport on every side, so a short pan needs no new view.
    static QRect regionFor(const CanvasImage& image, qreal scale, const QRect& visible,
                           const QSize& viewportPixels);
    static constexpr qint64 maxWholePixels = 24ll * 1024 * 1024;
    static constexpr int copyMargin = 16;
};

}  // namespace kelmora
