#include "DeckCard.h"

#include <QPainter>
#include <QPointer>

#include "PosterCard.h"
#include "Posters.h"
#include "app/design/Glass.h"
#include "app/design/ImageCache.h"
#include "app/design/Spring.h"

namespace kelmora {

namespace {
// Rows of the card painted at a time: an antialiased edge or clip adds a few spans to each row.
constexpr int kRowsPerBand = 12;
}  // namespace

DeckCard::DeckCard(const QString& name, QWidget* parent) : QWidget(parent), m_name(name) {
    setObjectName(QStringLiteral("deckCard"));
    setProperty("poster", name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(PosterCard::size + QSize(2 * margin, 2 * margin));
    m_hover = new SpringAnimation(0.3, 0.8, this);
    m_hover->jumpTo({0});
    connect(m_hover, &SpringAnimation::frame, this, qOverload<>(&QWidget::update));
    load();
}

QRect DeckCard::frame() const {
    return {QPoint(margin, margin), PosterCard::size};
}

double DeckCard::hoverAmount() const {
    return m_hover->value(0);
}

void DeckCard::setHovered(bool hovered) {
    if (m_hovered == hovered) return;
    m_hovered = hovered;
    m_hover->animateTo({hovered ? 1.0 : 0.0});
}

void DeckCard::settle() {
    m_hover->jumpTo({m_hovered ? 1.0 : 0.0});
    update();
}

void DeckCard::load() {
    // Decoded on the worker pool at twice the card's size, for sharp high-density screens.
    const QPointer<DeckCard> self(this);
    auto task = [](QPointer<DeckCard> card, QString path) -> QCoro::Task<> {
        const int side = ImageCache::bucketFor(PosterCard::size.height() * 2);
        const QImage image = co_await ImageCache::shared().load(path, side);
        if (!card) co_return;
        card->m_image = image;
        card->m_loaded = true;
        card->m_pictureShown = image.isNull();
        card->update();
        emit card->pictureProgressed();
    };
    task(self, posters::path(m_name));
}

void DeckCard::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double a = hoverAmount();
    const QRectF f = QRectF(frame());
    // Grown around its centre and lifted: the transform of the whole card.
    p.translate(f.center() + QPointF(0, -8 * a));
    const qreal scale = 1 + 0.05 * a;
    p.scale(scale, scale);
    p.translate(-f.center());
    // In bands: drawn whole, the shadow, the picture in its rounded clip and the placeholder
    // are each handed to Qt's thread pool (see Glass::paintInBands).
    Glass::paintInBands(p, event->rect(), kRowsPerBand,
                        [&] { PosterCard::paint(p, f, m_image, a); });
    if (!m_image.isNull() && !m_pictureShown) {
        m_pictureShown = true;
        emit pictureProgressed();
    }
}

}  // namespace kelmora
