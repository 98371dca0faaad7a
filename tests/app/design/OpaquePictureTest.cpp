// A painted picture made opaque gives what Qt's conversion gives, pixel for pixel, whether every
// pixel was covered (kept as it is) or one was left translucent (converted).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "app/design/OpaquePicture.h"

using namespace kelmora;

namespace {

// A transparent canvas with a gradient painted over `covered` of it and an edge drawn
// half-transparent over part of that.
QImage painted(QImage::Format format, const QRect& covered) {
    QImage canvas(40, 30, format);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    QLinearGradient g(0, 0, 40, 30);
    g.setColorAt(0, QColor(200, 30, 90));
    g.setColorAt(1, QColor(10, 180, 250));
    p.fillRect(covered, g);
    p.fillRect(QRect(5, 5, 10, 10), QColor(255, 255, 255, 100));
    return canvas;
}

}  // namespace

TEST(OpaquePicture, GivesQtsConversionWhetherOrNotEveryPixelWasCovered) {
    struct Case {
        const char* name;
        QImage::Format format;
        QRect covered;
        bool keptInPlace;
    };
    const QRect whole(0, 0, 40, 30);
    const QRect part(0, 0, 39, 30);  // the last column left transparent
    for (const Case& c : {
             Case{"premultiplied, covered", QImage::Format_ARGB32_Premultiplied, whole, true},
             Case{"straight alpha, covered", QImage::Format_ARGB32, whole, true},
             Case{"premultiplied, a column left", QImage::Format_ARGB32_Premultiplied, part, false},
             Case{"straight alpha, a column left", QImage::Format_ARGB32, part, false},
             Case{"already opaque", QImage::Format_RGB32, part, true},
             Case{"another format", QImage::Format_RGBA8888, whole, false},
         }) {
        SCOPED_TRACE(c.name);
        const QImage source = painted(c.format, c.covered);
        const QImage expected = source.convertToFormat(QImage::Format_RGB32);
        QImage moved = source.copy();
        const uchar* bits = moved.constBits();
        const QImage out = opaquePicture(std::move(moved));
        EXPECT_EQ(out.format(), QImage::Format_RGB32);
        EXPECT_EQ(out, expected);
        EXPECT_EQ(out.constBits() == bits, c.keptInPlace);
    }
}
