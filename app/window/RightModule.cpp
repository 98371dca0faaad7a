#include "RightModule.h"

#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>

#include "app/design/DT.h"
#include "app/design/Glass.h"

namespace kelmora {

namespace {
const Shape kRightShape = Shape::rounded(24);
}

RightModule::RightModule(QWidget* toolsPanel, QWidget* parent)
    : QWidget(parent),
      m_content(toolsPanel ? toolsPanel : new QWidget(this)),
      m_width(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("rightModule"));
    setFixedWidth(fullWidth());
    m_content->setParent(this);
    m_width->setDuration(animationMs);
    m_width->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_width, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        setFixedWidth(v.toInt());
        update();
    });
    connect(m_width, &QVariantAnimation::finished, this, &RightModule::settle);
}

bool RightModule::isAnimating() const {
    return m_width->state() == QAbstractAnimation::Running;
}

void RightModule::setOpen(bool open) {
    if (open == m_open) return;
    m_open = open;
    m_width->stop();
    // Where it shows is not on screen (the window, or its workspace while it is being made).
    if (!parentWidget() || !parentWidget()->isVisible()) {
        setFixedWidth(open ? fullWidth() : 0);
        setVisible(open);
        return;
    }
    if (open) show();
    // While it moves, the module draws a picture of the panel, fading with it: an opacity
    // effect over the panel would nest the effects of its cards, which Qt cannot paint.
    if (m_picture.isNull()) m_picture = m_content->grab();
    m_content->hide();
    m_width->setStartValue(width());
    m_width->setEndValue(open ? fullWidth() : 0);
    m_width->start();
}

void RightModule::settle() {
    m_width->stop();
    m_picture = QPixmap();
    m_content->show();
    setFixedWidth(m_open ? fullWidth() : 0);
    setVisible(m_open);
}

int RightModule::cardLeft() const {
    // The card keeps its full width and leaves past the trailing edge as the column narrows.
    return width() - fullWidth() + padding.left();
}

void RightModule::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_content->setGeometry(cardLeft(), padding.top(), moduleWidth,
                           std::max(0, height() - padding.top() - padding.bottom()));
}

void RightModule::paintCard(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(cardLeft(), padding.top(), moduleWidth,
                      height() - padding.top() - padding.bottom());
    Glass::paintShadow(p, card, kRightShape, DT::black(0.45), 22, QPointF(0, 10));
    Glass::fillShape(p, card, kRightShape, DT::white(0.04));
    Glass::paintBG(p, card, kRightShape);
    Glass::paintInnerBorder(p, card, kRightShape, DT::white(0.14), 1);
}

void RightModule::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QTransform& device = p.deviceTransform();
    const qreal dpr = devicePixelRatioF();
    if (isAnimating() || device.type() > QTransform::TxScale || device.m11() != dpr ||
        device.m22() != dpr) {
        // Each frame of the move has another width and opacity, and a picture of the window
        // drawn at another scale would blur the kept card: painted afresh.
        if (isAnimating()) p.setOpacity(qreal(width()) / fullWidth());
        paintCard(p);
        if (!m_picture.isNull()) p.drawPixmap(m_content->geometry().topLeft(), m_picture);
        return;
    }
    // At rest the card looks the same whatever changes in the panel over it (a tile arriving,
    // the scroll bar): it is kept, painted over the plain backdrop it stands on, and copied
    // beneath the panel only where that repaints: the very pixels painting it there give.
    const QColor backdrop = backdropColor();
    m_card.get(size(), dpr, {backdrop}, [&](QPainter& lp) {
        ++m_cardPaints;
        lp.fillRect(rect(), backdrop);
        paintCard(lp);
    });
    m_card.lay(p, event->rect(), pictureBandHeight);
}

QColor RightModule::backdropColor() const {
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (w->autoFillBackground()) return w->palette().color(w->backgroundRole());
    return DT::bg;
}

}  // namespace kelmora
