#include "DeckCard.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <QtMath>

#include "PosterCard.h"
#include "Posters.h"
#include "app/design/Glass.h"
#include "app/design/ImageCache.h"
#include "app/design/Spring.h"

namespace kelmora {

namespace {
// Rows of the card painted at a time: an antialiased edge or clip adds a few spans to each row.
constexpr int kDeckRowsPerBand = 12;
}  // namespace

DeckCard::DeckCard(const QString& name, QWidget* parent) : QWidget(parent), m_name(name) {
    setObjectName(QStringLiteral("deckCard"));
    setProperty("poster", name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(PosterCard::size + QSize(2 * margin, 2 * margin));
    m_hover = new SpringAnimation(0.3, 0.8, this);
    m_hover->jumpTo({0});
    connect(m_hover, &SpringAnimation::frame, this, qOverload<>(&QWidget::update));
    // The screen the card is made for (the application's densest while it has no window yet).
    load(devicePixelRatioF());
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

int DeckCard::pictureSide(qreal dpr) {
    return qCeil(qMax(PosterCard::size.width(), PosterCard::size.height()) * qMax<qreal>(dpr, 1));
}

void DeckCard::load(qreal dpr) {
    // Decoded on the worker pool at the size the card shows it on this screen. The files are
    // four times the card's size, so at one or two device pixels per pixel the decoder reads
    // them straight to it: a fraction of the work of a bigger copy, which every paint would
    // have to scale down again.
    const int side = pictureSide(dpr);
    if (side <= m_side) return;
    m_side = side;
    const QPointer<DeckCard> self(this);
    auto task = [](QPointer<DeckCard> card, QString path, int side, qreal dpr,
                   QRectF frame) -> QCoro::Task<> {
        const QImage image = co_await ImageCache::shared().load(path, side);
        if (!card) co_return;
        const bool first = !card->m_loaded;
        card->m_loaded = true;
        // The sharpest copy decoded is kept, whatever order the decodes end in.
        if (!image.isNull() && image.width() > card->m_image.width()) {
            card->m_image = image;
            card->m_framed = QImage();
            // The poster in its rounded frame, made on the decode pool: a card at rest lays it
            // between the rows of its corners, with the pixels of the poster clipped there.
            QFuture<QImage> making = QtConcurrent::run(
                &ImageCache::decodePool(),
                [image, dpr, frame] { return PosterCard::framed(frame, image, dpr); });
            making.then(card.data(), [card = card.data(), image](const QImage& framed) {
                if (card->m_image.cacheKey() == image.cacheKey()) card->m_framed = framed;
            });
        }
        if (first) card->m_pictureShown = card->m_image.isNull();
        card->update();
        if (first) emit card->pictureProgressed();
    };
    task(self, posters::path(m_name), side, qMax<qreal>(dpr, 1), QRectF(frame()));
}

void DeckCard::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // Painted for a denser screen than the poster was decoded for (the pixels' own device: the
    // window's picture, or an image the card is rendered into): a sharper copy follows.
    if (const QPaintDevice* pixels = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr)
        load(pixels->devicePixelRatioF());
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
    Glass::paintInBands(p, event->rect(), kDeckRowsPerBand,
                        [&] { PosterCard::paint(p, f, m_image, a, m_framed); });
    if (!m_image.isNull() && !m_pictureShown) {
        m_pictureShown = true;
        emit pictureProgressed();
    }
}

}  // namespace kelmora
