// The home page's poster cards: painted a band of rows at a time, so Qt's raster engine never
// hands their shadow, picture or placeholder to its shared thread pool, and still exactly as the
// card drawn at once.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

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
    const int side = ImageCache::bucketFor(PosterCard::size.height() * 2);
    const std::optional<QImage> picture = ImageCache::shared().cached(posters::path(name), side);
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
