// The home page's poster cards: painted a band of rows at a time, so Qt's raster engine never
// hands their shadow, picture or placeholder to its shared thread pool, and still exactly as the
// card drawn at once; at rest the rows between its corners laid from the poster framed ahead;
// each poster decoded at the size its card shows it on its screen.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QtMath>

#include "PoolHeld.h"
#include "TestEnv.h"
#include "app/design/Glass.h"
#include "app/design/ImageCache.h"
#include "app/home/DeckCard.h"
#include "app/home/PosterCard.h"
#include "app/home/Posters.h"

using namespace kelmora;

namespace {

QImage background(const QSize& size) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    QLinearGradient ramp(0, 0, size.width(), size.height());
    ramp.setColorAt(0, QColor(20, 30, 90));
    ramp.setColorAt(1, QColor(200, 120, 40));
    p.fillRect(img.rect(), ramp);
    return img;
}

// The same card drawn at once, as one paint of the whole.
QImage drawnWhole(const DeckCard& card, const QImage& picture) {
    QImage img = background(card.size());
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double a = card.hoverAmount();
    const QRectF f = QRectF(card.frame());
    p.translate(f.center() + QPointF(0, -8 * a));
    p.scale(1 + 0.05 * a, 1 + 0.05 * a);
    p.translate(-f.center());
    PosterCard::paint(p, f, picture, a);
    return img;
}

}  // namespace

TEST(PosterCardPaint, CardsPaintWithoutQtsSharedPoolAndAsDrawnWhole) {
    const QString name = posters::names().first();
    DeckCard card(name);
    ASSERT_TRUE(test::waitUntil([&] { return card.isLoaded(); }));
    const std::optional<QImage> picture =
        ImageCache::shared().cached(posters::path(name), DeckCard::pictureSide(1));
    ASSERT_TRUE(picture && !picture->isNull());

    struct Ask {
        const char* name;
        bool hovered;
    };
    for (const Ask& ask : {Ask{"at rest", false}, Ask{"hovered", true}}) {
        SCOPED_TRACE(ask.name);
        card.setHovered(ask.hovered);
        card.settle();
        // The card as the deck paints it.
        QImage banded = background(card.size());
        EXPECT_TRUE(test::paintsWithThePoolHeld([&] { card.render(&banded, {}, {}, {}); }));
        EXPECT_EQ(banded, drawnWhole(card, *picture));
    }
}

// At rest a card shows its poster pixel for pixel, decoded at the size the card has on the
// screen it is painted on: on a denser screen than the one it was made for, a sharper copy
// replaces the first.
TEST(PosterCardPaint, APosterIsDecodedAtTheSizeItsCardShowsIt) {
    const QString name = posters::names().last();
    DeckCard card(name);
    ASSERT_TRUE(test::waitUntil([&] { return card.isLoaded(); }));
    for (const qreal dpr : {1.0, 2.0}) {
        SCOPED_TRACE(dpr);
        const QSize shown = PosterCard::size * dpr;
        const auto render = [&] {
            QImage img(card.size() * dpr, QImage::Format_ARGB32_Premultiplied);
            img.setDevicePixelRatio(dpr);
            img.fill(Qt::black);
            card.render(&img, {}, {}, {});
            return img;
        };
        render();
        ASSERT_TRUE(test::waitUntil([&] { return card.pictureSize() == shown; }))
            << card.pictureSize().width() << "x" << card.pictureSize().height();
        // Inside the rounded corners and the hairline, the card's pixels are the poster's own.
        const QImage poster = ImageCache::decode(posters::path(name), DeckCard::pictureSide(dpr));
        ASSERT_EQ(poster.size(), shown);
        const int inset = qCeil((PosterCard::cornerRadius + 1) * dpr);
        const QRect inside = QRect(QPoint(0, 0), shown).adjusted(inset, inset, -inset, -inset);
        const QImage painted =
            render()
                .copy(inside.translated(QPoint(DeckCard::margin, DeckCard::margin) * dpr))
                .convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(painted, poster.copy(inside).convertToFormat(QImage::Format_RGB32));
    }
}

// A card at rest painted in bands lays the poster framed ahead in the bands between the rows its
// corners take, and clips the poster itself elsewhere, in a paint of the whole or when scaled (a
// plain framed picture stands in for the poster's, to tell them apart).
TEST(PosterCardPaint, ACardAtRestLaysItsFramedPosterBetweenItsCornersRows) {
    const QSize cardSize = PosterCard::size + QSize(2 * DeckCard::margin, 2 * DeckCard::margin);
    const QRectF frame(QPointF(DeckCard::margin, DeckCard::margin), QSizeF(PosterCard::size));
    QImage poster(PosterCard::size, QImage::Format_RGB32);
    poster.fill(Qt::red);
    QImage framed(PosterCard::size, QImage::Format_ARGB32_Premultiplied);
    framed.fill(Qt::green);
    const QPoint middle = frame.center().toPoint();
    const QPoint nearTop(middle.x(), int(frame.top()) + 2);
    struct Ask {
        const char* name;
        bool banded;
        qreal scale;
        QRgb middle;
    };
    for (const Ask& ask :
         {Ask{"in bands", true, 1, qRgb(0, 255, 0)}, Ask{"whole", false, 1, qRgb(255, 0, 0)},
          Ask{"scaled", true, 1.05, qRgb(255, 0, 0)}}) {
        SCOPED_TRACE(ask.name);
        QImage img = background(cardSize);
        QPainter p(&img);
        p.translate(frame.center());
        p.scale(ask.scale, ask.scale);
        p.translate(-frame.center());
        const auto paint = [&] { PosterCard::paint(p, frame, poster, 0, framed); };
        if (ask.banded)
            Glass::paintInBands(p, img.rect(), 12, paint);
        else
            paint();
        p.end();
        EXPECT_EQ(img.pixel(middle), ask.middle);
        EXPECT_EQ(img.pixel(nearTop), qRgb(255, 0, 0)) << "the rows of the corners clip the poster";
    }
    // Made from a poster, the framed picture is the poster inside the corners, clear outside.
    const QImage made = PosterCard::framed(frame, poster, 1);
    ASSERT_EQ(made.size(), PosterCard::size);
    EXPECT_EQ(made.pixel(made.rect().center()), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(made.pixel(0, 0)), 0);
}
