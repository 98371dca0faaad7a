// The home page's poster cards: painted a band of rows at a time, so Qt's raster engine never
// hands their shadow, picture or placeholder to its shared thread pool, and still exactly as the
// card drawn at once; each poster decoded at the size its card shows it on its screen.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QtMath>

#include "PoolHeld.h"
#include "TestEnv.h"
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
