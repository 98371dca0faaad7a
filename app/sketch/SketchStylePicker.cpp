/*
 * A button that paints the label of the style at m_index and, on click, toggles a Popover floating
 * in m_host. openMenu builds a fresh popover on each opening: one SketchStyleRow per entry of
 * SketchRules::styles(), the row at m_index ticked, each row's click choosing its index and
 * dismissing the popover. setStyleIndex is where the index changes and styleIndexChanged is
 * emitted. The rows keep their ticked state from when they were built, which stays right because
 * the menu is rebuilt on each opening. m_popover is a QPointer, so it reads null once the popover
 * has been deleted.
 */
#include "SketchStylePicker.h"

#include <QPainter>
#include <QVBoxLayout>

#include "SketchRules.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Icons.h"
#include "app/design/Popover.h"
#include "app/design/Shape.h"
#include "app/design/Typography.h"

namespace kelmora {

namespace {

QFont labelFont() {
    return Typography::font(TextStyle::callout, QFont::Medium);
}

// The row height matches the picker's 28 px; kMenuWidth is each row's width hint and, plus the 5
// px margins on either side, the popover's content width.
constexpr int kRowHeight = 28;
constexpr int kMenuWidth = 168;

}  // namespace

// ---- row ---------------------------------------------------------------------------------------

SketchStyleRow::SketchStyleRow(int index, const QString& label, bool chosen, QWidget* parent)
    : QAbstractButton(parent), m_index(index), m_chosen(chosen) {
    setText(label);
    // Each row gets a name built from its label, so it can be found by name.
    setObjectName(QStringLiteral("styleRow-") + label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SketchStyleRow::sizeHint() const {
    return {kMenuWidth, kRowHeight};
}

void SketchStyleRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    // Hover and keyboard focus both light the row in the accent; its text and tick turn white over
    // it.
    const bool hot = underMouse() || hasFocus();
    if (hot) {
        p.setPen(Qt::NoPen);
        p.setBrush(DT::alpha(DT::accent, 0.85));
        p.drawPath(Shape::rounded(7).path(box));
    }
    const QColor color = hot ? QColor(Qt::white) : DT::text;
    const qreal check = Icons::glyphPixels(11);
    // The tick sits 10 px from the left; the text always starts 16 px past the tick's width,
    // ticked or not, so every label lines up.
    if (m_chosen)
        Icons::paint(p, QRectF(10, (box.height() - check) / 2, check, check),
                     QStringLiteral("checkmark"), hot ? QColor(Qt::white) : DT::accent, 11);
    p.setFont(Typography::font(TextStyle::body, m_chosen ? QFont::DemiBold : QFont::Normal));
    p.setPen(color);
    p.drawText(box.adjusted(16 + check, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ---- picker ------------------------------------------------------------------------------------

SketchStylePicker::SketchStylePicker(QWidget* host, QWidget* parent)
    : QAbstractButton(parent), m_host(host) {
    setObjectName(QStringLiteral("stylePicker"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setToolTip(QStringLiteral("Style"));
    setAccessibleName(QStringLiteral("Style"));
    setFixedSize(sizeHint());
    // The open menu leaves a press on this button to the button: its click closes the menu, as
    // the other menu buttons do.
    connect(this, &QAbstractButton::clicked, this, [this] {
        // popover() is non-null only while the popover is visible, so a click after it was hidden
        // by other means opens a new menu rather than dismissing.
        if (popover())
            m_popover->dismiss();
        else
            openMenu();
    });
}

SketchStylePicker::~SketchStylePicker() {
    // The popover floats in the host; it goes with its button.
    if (m_popover) {
        // Hidden at once, since deleteLater deletes it only once control returns to the event
        // loop.
        m_popover->hide();
        m_popover->deleteLater();
    }
}

Popover* SketchStylePicker::popover() const {
    return m_popover && m_popover->isVisible() ? m_popover.data() : nullptr;
}

void SketchStylePicker::setStyleIndex(int index) {
    // Indexes outside the style table, and the current index, are ignored, so no signal is emitted
    // for a choice that changes nothing.
    if (index < 0 || index >= SketchRules::styles().size() || index == m_index) return;
    m_index = index;
    setAccessibleDescription(SketchRules::styles()[index].label);
    update();
    emit styleIndexChanged(index);
}

QSize SketchStylePicker::sizeHint() const {
    return {width, 28};
}

void SketchStylePicker::openMenu() {
    // Any earlier popover, visible or not, is scheduled for deletion before the pointer moves to
    // the new one.
    if (m_popover) m_popover->deleteLater();
    m_popover = new Popover(m_host);
    m_popover->setObjectName(QStringLiteral("stylePopover"));
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(5, 5, 5, 5);
    column->setSpacing(1);
    const QList<SketchStyle>& styles = SketchRules::styles();
    QWidget* chosen = nullptr;
    for (int i = 0; i < styles.size(); ++i) {
        auto* row = new SketchStyleRow(i, styles[i].label, i == m_index, list);
        if (i == m_index) chosen = row;
        column->addWidget(row);
        connect(row, &QAbstractButton::clicked, this, [this, i] {
            setStyleIndex(i);
            // Checks the pointer before dismissing, as setStyleIndex's listeners run first and the
            // popover may be gone by then.
            if (m_popover) m_popover->dismiss();
        });
    }
    m_popover->setContent(list);
    m_popover->setContentWidth(kMenuWidth + 10);
    // Hands the ticked row to the popover, or null if no row matched m_index.
    m_popover->setMenuKeys(chosen);
    m_popover->showFor(this, Popover::Edge::above);
}

void SketchStylePicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF box = rect();
    // While pressed, the whole button is drawn scaled to 94% about its centre.
    if (isDown()) {
        const QPointF c = box.center();
        p.translate(c);
        p.scale(0.94, 0.94);
        p.translate(-c);
    }
    const Shape shape = Shape::capsule();
    p.setPen(Qt::NoPen);
    // The capsule's fill brightens on hover.
    p.setBrush(DT::white(underMouse() ? 0.09 : 0.05));
    p.drawPath(shape.path(box));
    Glass::paintInnerBorder(p, box, shape, DT::white(0.1), 1);

    const qreal chevron = Icons::glyphPixels(9);
    const QRectF chevronBox(box.right() - 12 - chevron, box.center().y() - chevron / 2, chevron,
                            chevron);
    Icons::paint(p, chevronBox, QStringLiteral("chevron.up.chevron.down"), DT::textDim, 9);
    p.setFont(labelFont());
    p.setPen(DT::text);
    // The text runs from 14 px in to 6 px before the chevron, and a longer label is cut with an
    // ellipsis to fit.
    const QRectF textBox(box.left() + 14, box.top(), chevronBox.left() - 6 - box.left() - 14,
                         box.height());
    // QList::value gives an empty label for an index outside the table instead of failing.
    const QString label = SketchRules::styles().value(m_index).label;
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(labelFont()).elidedText(label, Qt::ElideRight, textBox.width()));
    if (hasFocus()) {
        p.setPen(QPen(DT::alpha(DT::accent, 0.8), 1.2));
        p.setBrush(Qt::NoBrush);
        // The focus ring is drawn 0.6 px inside the capsule's edge.
        p.drawPath(shape.insetPath(box, 0.6));
    }
}

}  // namespace kelmora
