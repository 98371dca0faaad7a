#include "LeftModule.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <array>

#include "LeftPanelHost.h"
#include "ViewRegistry.h"
#include "WindowContext.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"

namespace kelmora {

namespace {

const Shape kShape = Shape::rounded(LeftModule::cornerRadius);

// The module's shadow: black at 45 %, softened by 22, 10 pixels down.
constexpr qreal kShadowRadius = 22;
constexpr qreal kShadowDrop = 10;
// How far the shadow reaches past the card, and how far in from a corner its curve matters.
constexpr int kReach = int(kShadowRadius * 2) + 2 + int(kShadowDrop);
constexpr int kCornerSlice = int(LeftModule::cornerRadius) + kReach + 8;

// The shadow is blurred once for a small card, then stretched to any size by its nine
// slices (the middle rows and columns are uniform), so resizing the module never blurs again.
void paintNineSliceShadow(QPainter& p, const QRect& card, qreal dpr) {
    static QImage reference;
    static qreal referenceDpr = 0;
    const int side = 2 * kCornerSlice + 4;
    const int full = side + 2 * kReach;
    if (referenceDpr != dpr) {
        referenceDpr = dpr;
        reference = QImage(QSize(full, full) * dpr, QImage::Format_ARGB32_Premultiplied);
        reference.setDevicePixelRatio(dpr);
        reference.fill(Qt::transparent);
        QPainter rp(&reference);
        rp.setRenderHint(QPainter::Antialiasing);
        Glass::paintShadow(rp, kShape.path(QRectF(kReach, kReach, side, side)), DT::black(0.45),
                           kShadowRadius, QPointF(0, kShadowDrop));
    }
    if (card.width() < side || card.height() < side) {
        p.setRenderHint(QPainter::Antialiasing);
        Glass::paintShadow(p, kShape.path(card), DT::black(0.45), kShadowRadius,
                           QPointF(0, kShadowDrop));
        return;
    }
    // Source and target edges along one axis: outer start, end of the first slice, start of
    // the last slice, outer end.
    const int edge = kReach + kCornerSlice;
    auto cuts = [&](int start, int length) {
        return std::array<int, 4>{start - kReach, start + kCornerSlice,
                                  start + length - kCornerSlice, start + length + kReach};
    };
    const std::array<int, 4> sx{0, edge, full - edge, full};
    const std::array<int, 4> tx = cuts(card.left(), card.width());
    const std::array<int, 4> ty = cuts(card.top(), card.height());
    // Slices are copied one to one or stretched along a uniform run: no smoothing needed (it
    // would blend the slices' edges into faint seams).
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const QRectF target(tx[col], ty[row], tx[col + 1] - tx[col], ty[row + 1] - ty[row]);
            const QRectF source(sx[col] * dpr, sx[row] * dpr, (sx[col + 1] - sx[col]) * dpr,
                                (sx[row + 1] - sx[row]) * dpr);
            p.drawImage(target, reference, source);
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
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF card = rect();
        QPainterPath outside;
        outside.addRect(card);
        outside = outside.subtracted(kShape.path(card));
        p.fillPath(outside, m_module->backdropColor());
        // The module's shadow shows in the corners too, exactly as beside the module.
        p.save();
        p.setClipPath(outside);
        p.translate(-pos());
        m_module->paintShadow(p);
        p.restore();
        Glass::paintInnerBorder(p, card, kShape, DT::white(0.14), 1);
    }

private:
    LeftModule* m_module;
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
            p.fillRect(QRectF(from, 0, size.width(), height()), fade);
        }
    }
    return m_fade;
}

void LeftModule::paintShadow(QPainter& painter) const {
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : devicePixelRatioF();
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
    p.fillPath(kShape.path(cardRect()), DT::white(0.04));
}

void LeftModule::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_corners->setGeometry(cardRect());
    m_corners->raise();
}

}  // namespace kelmora
