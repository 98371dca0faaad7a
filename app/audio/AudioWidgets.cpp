/*
 * Lays out and paints the audio studio's small controls. AudioWrapRow places its shown children
 * left to right and wraps them onto new rows, then fixes its own height to fit them; it does this
 * on every resize and on every layout request from a child. AudioCapsuleButton only configures the
 * inherited LabelButton, while AudioLinkButton sizes and paints its 13 px symbol and caption
 * itself. AudioMenuButton rebuilds its whole menu on each setEntries call and reports a choice
 * only through picked, so the shown title and the check move only when the caller passes the new
 * current value back in.
 */
#include "AudioWidgets.h"

#include <QActionGroup>
#include <QEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/LiftEffect.h"
#include "app/design/MenuHeading.h"
#include "app/design/Typography.h"

namespace kelmora {

namespace {
// Space between a capsule button's symbol and its title.
constexpr int kIconGap = 6;
}

AudioWrapRow::AudioWrapRow(int spacing, QWidget* parent) : QWidget(parent), m_spacing(spacing) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Zero until the first relayout, which sets the real height once a width is known.
    setFixedHeight(0);
}

void AudioWrapRow::relayout() {
    // Clamped to at least 1, so a row with no width yet still gives each child its own line.
    const int room = std::max(1, width());
    int x = 0, y = 0, line = 0;
    for (QObject* object : children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isHidden()) continue;
        const QSize hint = child->sizeHint();
        // Wraps only when the line already holds a child. A child wider than the whole row keeps
        // the start of its line and is cut to the row's width by the next line. For a room of 200,
        // spacing 6 and widths 120 and 90: the second child would end at 216, so it moves to y =
        // 120's height + 6.
        if (x > 0 && x + hint.width() > room) {
            x = 0;
            y += line + m_spacing;
            line = 0;
        }
        child->setGeometry(x, y, std::min(hint.width(), room), hint.height());
        // Advances by the full hint even when the child was cut, so the next child always wraps.
        x += hint.width() + m_spacing;
        line = std::max(line, hint.height());
    }
    const int height = y + line;
    // Set only when different: a fixed height that changes resizes the row and runs relayout
    // again, and this check ends that second pass.
    if (this->height() != height || minimumHeight() != height) setFixedHeight(height);
}

void AudioWrapRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Wrapping depends on the width, so every resize places the children again.
    relayout();
}

bool AudioWrapRow::event(QEvent* event) {
    // A child shown, hidden or changing its size hint asks its parent for a new layout.
    if (event->type() == QEvent::LayoutRequest) relayout();
    return QWidget::event(event);
}

AudioCapsuleButton::AudioCapsuleButton(const QString& symbol, const QString& title,
                                       const QColor& fill, int horizontalPadding, QWidget* parent)
    : LabelButton(symbol, parent), m_padding(horizontalPadding) {
    setLabel(title);
    setLabelFont(Typography::system(14, QFont::DemiBold));
    setSymbolSize(15);
    setGap(kIconGap);
    setColor(Qt::white);
    setDisabledColor(DT::white(0.75));
    setCapsule(fill, Qt::transparent, m_padding, 10);
    // A button's own sizing and focus, not the small label's.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Takes its focus policy from the style's hint for push buttons rather than the label's.
    setFocusPolicy(Qt::FocusPolicy(style()->styleHint(QStyle::SH_Button_FocusPolicy)));
    // The press shows through the shared pressable style, not the label's own shrink.
    setPressScale(1.0);
    PressableStyle(0.94).apply(this);
}

void AudioCapsuleButton::setFill(const QColor& fill) {
    // Repeats the constructor's capsule call with the stored padding, so only the fill changes.
    setCapsule(fill, Qt::transparent, m_padding, 10);
}

AudioLinkButton::AudioLinkButton(const QString& symbol, const QString& title, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_color(DT::textDim) {
    setText(title);
    setFont(Typography::font(TextStyle::caption));
    setCursor(Qt::PointingHandCursor);
}

void AudioLinkButton::setTitle(const QString& title) {
    // An unchanged title skips the geometry update and the repaint.
    if (text() == title) return;
    setText(title);
    // The size hint follows the text width, so layouts must ask for it again.
    updateGeometry();
    update();
}

void AudioLinkButton::setColor(const QColor& color) {
    m_color = color;
    update();
}

QSize AudioLinkButton::sizeHint() const {
    const QFontMetrics fm(font());
    // 13 px symbol, 4 px gap, the text, 2 px spare; at least 16 px tall plus 4. A 50 px caption in
    // a 14 px font gives 69 × 20.
    return {13 + 4 + fm.horizontalAdvance(text()) + 2, std::max(fm.height(), 16) + 4};
}

void AudioLinkButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Brightened by 25% while the pointer is over the button.
    const QColor color = underMouse() ? m_color.lighter(125) : m_color;
    Icons::paint(p, QRectF(0, (height() - 13) / 2.0, 13, 13), m_symbol, color, 13);
    p.setPen(color);
    p.setFont(font());
    const QFontMetrics fm(font());
    // Text starts at 17, past the symbol and gap, and is cut in the middle when the button is
    // narrower than its hint.
    p.drawText(QRectF(17, 0, width() - 17, height()), Qt::AlignVCenter | Qt::AlignLeft,
               fm.elidedText(text(), Qt::ElideMiddle, width() - 17));
}

AudioMenuButton::AudioMenuButton(int width, QWidget* parent) : QToolButton(parent) {
    setFixedWidth(width);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setFont(Typography::font(TextStyle::callout));
    // The menu is a child of the button and is reused and cleared by setEntries.
    setMenu(new QMenu(this));
    setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid %2; "
                                 "border-radius: 6px; padding: 3px 8px; color: %3; "
                                 "text-align: left; }"
                                 "QToolButton::menu-indicator { subcontrol-position: right center;"
                                 " right: 6px; }")
                      .arg(DT::card.name(QColor::HexArgb), DT::stroke.name(QColor::HexArgb),
                           DT::text.name(QColor::HexArgb)));
}

void AudioMenuButton::setEntries(const QList<Entry>& entries, const QString& current) {
    m_entries = entries;
    m_current = current;
    QMenu* menu = this->menu();
    menu->clear();
    // QActionGroup is exclusive by default, so at most one value stays checked.
    auto* group = new QActionGroup(menu);
    // Falls back to the raw value when no entry carries it.
    QString shown = current;
    for (const Entry& e : entries) {
        if (!e.section.isEmpty()) {
            // A titled section (two groups may hold voices of the same name).
            MenuHeading::add(menu, e.section);
            continue;
        }
        QAction* action = menu->addAction(e.title);
        action->setCheckable(true);
        action->setChecked(e.value == current);
        group->addAction(action);
        // With duplicate values, the last matching entry's title is the one shown.
        if (e.value == current) shown = e.title;
        // A copy of the value, since the loop's entry does not outlive the loop.
        const QString value = e.value;
        connect(action, &QAction::triggered, this, [this, value] { emit picked(value); });
    }
    const QFontMetrics fm(font());
    // Leaves 30 px of the fixed width for the padding and the menu arrow.
    setText(fm.elidedText(shown, Qt::ElideRight, width() - 30));
}

}  // namespace kelmora
