// A tall outline or card drawn a band of rows at a time must look exactly as the whole shape drawn
// at once would: over any background, in the window's picture formats, with a clip already set,
// at a whole-pixel offset; and where bands cannot fall on whole device rows (a scaled painter),
// it is drawn in one piece.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "app/design/RowBands.h"

using namespace kelmora;

namespace {

struct BandAsk {
    const char* name;
    QRectF shape;
    qreal radius = 12;
    QPen pen = Qt::NoPen;
    QBrush brush = Qt::NoBrush;
    QPoint offset = {};
    QRect clip = {};  // none when empty
    qreal scale = 1;
};

QImage background(QSize size, QImage::Format format) {
    QImage image(size, format);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, (x + 3 * y) % 256));
    return image;
}

QImage paint(const BandAsk& ask, QImage::Format format, bool inBands, int* calls = nullptr) {
    QImage image = background(QSize(420, 220), format);
    QPainter p(&image);
    p.scale(ask.scale, ask.scale);
    p.translate(ask.offset);
    if (!ask.clip.isEmpty()) p.setClipRect(ask.clip);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(ask.pen);
    p.setBrush(ask.brush);
    QPainterPath path;
    path.addRoundedRect(ask.shape, ask.radius, ask.radius);
    const auto draw = [&] {
        p.drawPath(path);
        if (calls) ++*calls;
    };
    if (inBands)
        inRowBands(p, ask.shape.adjusted(-2, -2, 2, 2), draw);
    else
        draw();
    return image;
}

}  // namespace

TEST(RowBands, DrawTheSamePixelsAsTheWholeShapeAtOnce) {
    const BandAsk asks[] = {
        {"tile outline", QRectF(0.5, 0.5, 359, 149), 12, QPen(QColor(255, 255, 255, 26), 1)},
        {"narrow tile outline", QRectF(0.5, 0.5, 239, 149), 12, QPen(QColor(255, 255, 255, 26), 1)},
        {"picked outline", QRectF(1, 1, 358, 148), 12, QPen(QColor(10, 132, 255), 2)},
        {"card fill", QRectF(0, 0, 360, 150), 12, Qt::NoPen, QColor(44, 44, 50)},
        {"see-through fill and outline", QRectF(3.5, 2.5, 301, 187), 20,
         QPen(QColor(255, 255, 255, 90), 1.5), QColor(0, 0, 0, 64)},
        {"moved by whole pixels", QRectF(0.5, 0.5, 359, 149), 12,
         QPen(QColor(255, 255, 255, 26), 1), Qt::NoBrush, QPoint(17, 31)},
        {"inside a clip", QRectF(0.5, 0.5, 359, 149), 12, QPen(QColor(255, 255, 255, 40), 1),
         QColor(20, 20, 24, 200), QPoint(5, 5), QRect(40, 20, 250, 90)},
        {"a short shape", QRectF(0.5, 0.5, 120, 9), 4, QPen(QColor(255, 255, 255, 26), 1)},
    };
    for (const BandAsk& ask : asks)
        for (const QImage::Format format :
             {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
            int calls = 0;
            const QImage whole = paint(ask, format, false);
            const QImage banded = paint(ask, format, true, &calls);
            EXPECT_EQ(banded, whole) << ask.name << ", format " << int(format);
            // Drawn in pieces where the shape is taller than a band.
            if (ask.shape.height() > 2 * rowBandHeight) {
                EXPECT_GT(calls, 1) << ask.name;
            }
        }
}

TEST(RowBands, AScaledPainterDrawsTheShapeInOnePiece) {
    for (const qreal scale : {2.0, 1.25}) {
        const BandAsk ask{"outline",   QRectF(0.5, 0.5, 150, 80),
                          12,          QPen(QColor(255, 255, 255, 26), 1),
                          Qt::NoBrush, {},
                          {},          scale};
        int calls = 0;
        EXPECT_EQ(paint(ask, QImage::Format_RGB32, true, &calls),
                  paint(ask, QImage::Format_RGB32, false))
            << scale;
        EXPECT_EQ(calls, 1) << scale;
    }
    // A translation by part of a pixel puts no band edge on a whole row either.
    const BandAsk half{"outline", QRectF(0.5, 0.5, 150, 80), 12,
                       QPen(QColor(255, 255, 255, 26), 1)};
    QImage image = background(QSize(200, 120), QImage::Format_RGB32);
    QPainter p(&image);
    p.translate(0.5, 0.25);
    int calls = 0;
    inRowBands(p, half.shape, [&] { ++calls; });
    EXPECT_EQ(calls, 1);
}
