#include "LeftModule.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <array>
#include <vector>

#include "LeftPanelHost.h"
#include "ViewRegistry.h"
#include "WindowContext.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/PaintedLayer.h"

namespace kelmora {

namespace {

const Shape kShape = Shape::rounded(LeftModule::cornerRadius);

// The module's shadow: black at 45 %, softened by 22, 10 pixels down.
constexpr qreal kShadowRadius = 22;
constexpr qreal kShadowDrop = 10;
// How far the shadow reaches past the card, and how far in from a corner its curve matters.
constexpr int kReach = int(kShadowRadius * 2) + 2 + int(kShadowDrop);
constexpr int kCornerSlice = int(LeftModule::cornerRadius) + kReach + 8;

// The shadow is blurred once for a small card, then stretched to any size by its nine slices
// (the middle rows and columns are uniform), so resizing the module never blurs again. Along an
// axis where the card is shorter than the slices need (the rail alone is narrow) the small card
// takes the card's own length there and that axis is copied whole.
constexpr int kSide = 2 * kCornerSlice + 4;

// The blurred small card of the given inner size; the last two are kept (the rail alone and
// the rail with its panel).
const QImage& referenceShadow(QSize inner, qreal dpr) {
    struct Reference {
        QSize inner;
        qreal dpr = 0;
        QImage image;
    };
    static std::array<Reference, 2> kept;
    static size_t next = 0;
    for (const Reference& r : kept)
        if (r.dpr == dpr && r.inner == inner) return r.image;
    Reference& r = kept[next];
    next = (next + 1) % kept.size();
    r.inner = inner;
    r.dpr = dpr;
    const QSize full = inner + QSize(2 * kReach, 2 * kReach);
    r.image = QImage(full * dpr, QImage::Format_ARGB32_Premultiplied);
    r.image.setDevicePixelRatio(dpr);
    r.image.fill(Qt::transparent);
    QPainter rp(&r.image);
    rp.setRenderHint(QPainter::Antialiasing);
    Glass::paintShadow(rp, kShape.path(QRectF(QPointF(kReach, kReach), QSizeF(inner))),
                       DT::black(0.45), kShadowRadius, QPointF(0, kShadowDrop));
    return r.image;
}

constexpr int kShadowRowsPerDraw = 64;
// Rows of the corners' finished picture laid over the column at a time (one span a row).
constexpr int kCornerRowsPerDraw = 64;

void paintNineSliceShadow(QPainter& p, const QRect& card, qreal dpr) {
    if (card.isEmpty()) return;
    // One axis: the small card's length along it, and the cuts in the small card (source) and
    // around the card (target): three slices, or one copied whole.
    struct Axis {
        int inner;
        std::vector<int> source, target;
    };
    auto axis = [](int start, int length) {
        if (length < kSide)
            return Axis{
                length, {0, length + 2 * kReach}, {start - kReach, start + length + kReach}};
        const int full = kSide + 2 * kReach;
        const int edge = kReach + kCornerSlice;
        return Axis{kSide,
                    {0, edge, full - edge, full},
                    {start - kReach, start + kCornerSlice, start + length - kCornerSlice,
                     start + length + kReach}};
    };
    const Axis x = axis(card.left(), card.width());
    const Axis y = axis(card.top(), card.height());
    const QImage& reference = referenceShadow(QSize(x.inner, y.inner), dpr);
    // Slices are copied one to one or stretched along a uniform run: no smoothing needed (it
    // would blend the slices' edges into faint seams).
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (size_t row = 0; row + 1 < y.target.size(); ++row) {
        for (size_t col = 0; col + 1 < x.target.size(); ++col) {
            const QRectF target(x.target[col], y.target[row], x.target[col + 1] - x.target[col],
                                y.target[row + 1] - y.target[row]);
            const QRectF source(x.source[col] * dpr, y.source[row] * dpr,
                                (x.source[col + 1] - x.source[col]) * dpr,
                                (y.source[row + 1] - y.source[row]) * dpr);
            // A slice is blended row by row (through the corners' rounded clip, a few spans a
            // row), which Qt hands to its thread pool from 96 spans on and waits for: a tall
            // one goes in bands. The run a stretched slice stretches is uniform, so each of its
            // bands takes the whole run; a copied one takes its own rows.
            const bool stretched = source.height() != target.height() * dpr;
            if (target.height() <= kShadowRowsPerDraw) {
                p.drawImage(target, reference, source);
                continue;
            }
            for (qreal top = target.top(); top < target.bottom(); top += kShadowRowsPerDraw) {
                const qreal rows = qMin<qreal>(kShadowRowsPerDraw, target.bottom() - top);
                const QRectF from =
                    stretched ? source
                              : QRectF(source.left(), source.top() + (top - target.top()) * dpr,
                                       source.width(), rows * dpr);
                p.drawImage(QRectF(target.left(), top, target.width(), rows), reference, from);
            }
        }
    }
}

// Paints, above the module's children, what the rounded corners cut away, then the hairline.
class ModuleCorners : public QWidget {
public:
    explicit ModuleCorners(LeftModule* module) : QWidget(module), m_module(module) {
        setObjectName(QStringLiteral("leftModuleCorners"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // Every change in the column (a section that grows, the rail's moving mark) repaints the
        // corners over it: they are painted once for the module's size into a layer, which each
        // repaint lays over the part that changed.
        const QColor backdrop = m_module->backdropColor();
        m_layer.get(size(), devicePixelRatioF(), {pos(), m_module->size(), backdrop},
                    [&](QPainter& lp) { paintCorners(lp, backdrop); });
        QPainter p(this);
        m_layer.lay(p, event->rect(), kCornerRowsPerDraw);
    }

private:
    void paintCorners(QPainter& p, const QColor& backdrop) const {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF card = rect();
        QPainterPath outside;
        outside.addRect(card);
        outside = outside.subtracted(kShape.path(card));
        p.fillPath(outside, backdrop);
        // The module's shadow shows in the corners too, exactly as beside the module.
        p.save();
        p.setClipPath(outside);
        p.translate(-pos());
        m_module->paintShadow(p);
        p.restore();
        Glass::paintInnerBorder(p, card, kShape, DT::white(0.14), 1);
    }

    LeftModule* m_module;
    // The corners as last painted.
    PaintedLayer m_layer;
};

}  // namespace

LeftModule::LeftModule(WindowContext& context, const ViewRegistry& registry, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("leftModule"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(padding);
    outer->setSpacing(0);
    m_frame = new QWidget(this);
    m_frame->setObjectName(QStringLiteral("leftModuleFrame"));
    outer->addWidget(m_frame);

    auto* row = new QHBoxLayout(m_frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_rail = registry.rail() ? registry.rail()(context, m_frame) : new QWidget(m_frame);
    m_rail->setObjectName(QStringLiteral("rail"));
    m_rail->setFixedWidth(railWidth);
    m_rail->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    row->addWidget(m_rail);
    m_host = new LeftPanelHost(context, registry, m_frame);
    row->addWidget(m_host);

    m_corners = new ModuleCorners(this);
    m_corners->raise();
}

QRect LeftModule::cardRect() const {
    return rect().marginsRemoved(padding);
}

QColor LeftModule::backdropColor() const {
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (w->autoFillBackground()) return w->palette().color(w->backgroundRole());
    }
    return DT::bg;
}

const QImage& LeftModule::fadeStrip(qreal dpr) const {
    const QRect card = cardRect();
    const int from = card.right() + 1 - 2;
    const QSize size(qMax(1, width() - from), height());
    if (m_fadeFor != size || m_fadeDpr != dpr) {
        m_fadeFor = size;
        m_fadeDpr = dpr;
        m_fade = QImage((QSizeF(size) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        m_fade.setDevicePixelRatio(dpr);
        m_fade.fill(Qt::transparent);
        if (!m_fade.isNull()) {
            QPainter p(&m_fade);
            p.translate(-from, 0);
            paintNineSliceShadow(p, card, dpr);
            // The workspace begins 4 pixels past the card and paints over anything beyond;
            // the shadow fades out in those pixels instead of ending in a hard edge.
            QLinearGradient fade(QPointF(from, 0), QPointF(width(), 0));
            fade.setColorAt(0, Qt::black);
            fade.setColorAt(1, Qt::transparent);
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            // In bands of rows: a window-tall fill is handed to Qt's thread pool.
            Glass::paintInBands(p, QRect(QPoint(0, 0), size), kShadowRowsPerDraw,
                                [&] { p.fillRect(QRectF(from, 0, size.width(), height()), fade); });
        }
    }
    return m_fade;
}

void LeftModule::paintShadow(QPainter& painter) const {
    const qreal dpr =
        painter.device() ? painter.device()->devicePixelRatioF() : devicePixelRatioF();
    const QRect card = cardRect();
    const int from = card.right() + 1 - 2;
    painter.save();
    painter.setClipRect(QRect(0, 0, from, height()), Qt::IntersectClip);
    paintNineSliceShadow(painter, card, dpr);
    painter.restore();
    painter.drawImage(QPointF(from, 0), fadeStrip(dpr));
}

void LeftModule::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintShadow(p);
    Glass::fillShape(p, cardRect(), kShape, DT::white(0.04));
}

void LeftModule::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_corners->setGeometry(cardRect());
    m_corners->raise();
}

}  // namespace kelmora
