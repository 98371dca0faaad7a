/*
 * Shows a small capsule with text above a view while the pointer is over it. The capsule is a
 * separate widget in the view's top-level window, so it can sit above sibling widgets and outside
 * the view's bounds. The tag owns the capsule, places it centred over the view's top edge raised
 * by lift, and fades its opacity in 150 ms. The label reads the tag's text, tint and opacity when
 * it paints, so changes need only a repaint or a re-place.
 */
#include "HoverTag.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>
#include <QtMath>

#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Typography.h"

namespace kelmora {

namespace {

QFont tagFont() {
    return Typography::system(10, QFont::DemiBold);
}

}  // namespace

// The floating capsule itself, in the view's window above everything.
class HoverTagLabel : public QWidget {
public:
    HoverTagLabel(HoverTag* tag, QWidget* window) : QWidget(window), m_tag(tag) {
        setObjectName(QStringLiteral("hoverTag"));
        // The capsule lies over other widgets and must not take their clicks or hover.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    QSize sizeHint() const override {
        const QFontMetricsF fm(tagFont());
        // The padding is 14 across and 6 down: text 40 px wide in a 13 px high font gives a 54 ×
        // 19 capsule.
        return {qCeil(fm.horizontalAdvance(m_tag->m_text)) + 14, qCeil(fm.height()) + 6};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(m_tag->m_opacity);
        const QRectF box = rect();
        const Shape capsule = Shape::capsule();
        p.fillPath(capsule.path(box), DT::black(0.75));
        p.setPen(QPen(DT::stroke, 1));
        p.setBrush(Qt::NoBrush);
        // The outline is inset by half the pen width so the 1 px line falls inside the capsule's
        // edge.
        p.drawPath(capsule.insetPath(box, 0.5));
        p.setFont(tagFont());
        p.setPen(m_tag->m_tint);
        p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, m_tag->m_text);
    }

private:
    HoverTag* m_tag;
};

HoverTag::HoverTag(QWidget* view, const QString& text, const QColor& tint)
    : QObject(view), m_view(view), m_text(text), m_tint(tint), m_fade(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("hoverTagOwner"));
    view->setAttribute(Qt::WA_Hover);
    view->installEventFilter(this);
    m_fade->setDuration(150);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_opacity = v.toReal();
        if (m_label) m_label->update();
    });
    // A fade-in also finishes, so the label is hidden only at the end of a fade-out.
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        if (m_label && !m_hovering) m_label->hide();
    });
}

HoverTag::~HoverTag() {
    // The label floats in the window, not in the view: it goes with its tag. Later, not now:
    // the window may be deleting its children from a list that holds the label too.
    if (m_label) {
        m_label->hide();
        m_label->deleteLater();
    }
}

HoverTag* HoverTag::apply(QWidget* view, const QString& text, const QColor& tint) {
    if (HoverTag* existing = of(view)) {
        existing->setText(text);
        existing->setTint(tint);
        return existing;
    }
    return new HoverTag(view, text, tint);
}

HoverTag* HoverTag::of(QWidget* view) {
    return view->findChild<HoverTag*>(QString(), Qt::FindDirectChildrenOnly);
}

void HoverTag::setText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    // The size hint depends on the text, so the capsule is resized and re-centred.
    place();
}

void HoverTag::setTint(const QColor& tint) {
    m_tint = tint;
    if (m_label) m_label->update();
}

void HoverTag::setHovering(bool hovering) {
    if (hovering == m_hovering) return;
    m_hovering = hovering;
    if (hovering) {
        QWidget* window = m_view->window();
        // A view moved into another window gets a new label there, since the old label belongs to
        // the previous window.
        if (!m_label || m_label->parentWidget() != window) {
            if (m_label) m_label->deleteLater();
            m_label = new HoverTagLabel(this, window);
        }
        place();
        m_label->show();
        m_label->raise();
    }
    m_fade->stop();
    m_fade->setStartValue(m_opacity);
    // Starting from the current opacity lets a quick leave and return reverse without a jump.
    m_fade->setEndValue(hovering ? 1.0 : 0.0);
    m_fade->start();
}

void HoverTag::settle() {
    m_fade->stop();
    m_opacity = m_hovering ? 1 : 0;
    if (m_label) {
        m_label->setVisible(m_hovering);
        m_label->update();
    }
}

void HoverTag::place() {
    if (!m_label) return;
    const QSize size = m_label->sizeHint();
    // Maps the top centre of the view into the label's window; for example, a view 100 wide at
    // (200, 300) with a 54-wide label puts the label at x 223, y 300 − lift.
    const QPoint top = m_view->mapTo(m_label->parentWidget(), QPoint(m_view->width() / 2, 0));
    m_label->setGeometry(QRect(QPoint(top.x() - size.width() / 2, top.y() - lift), size));
    m_label->update();
}

bool HoverTag::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view) {
        switch (event->type()) {
            case QEvent::Enter:
            case QEvent::HoverEnter:
                setHovering(true);
                break;
            case QEvent::Leave:
            case QEvent::HoverLeave:
            case QEvent::Hide:
                setHovering(false);
                break;
            // The label follows moves and resizes of the view itself.
            case QEvent::Move:
            case QEvent::Resize:
                place();
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kelmora
