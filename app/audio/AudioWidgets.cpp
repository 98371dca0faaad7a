#include "AudioWidgets.h"

#include <QActionGroup>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/LiftEffect.h"
#include "app/design/Typography.h"

namespace kelmora {

namespace {
constexpr int kIconGap = 6;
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
    setFocusPolicy(Qt::FocusPolicy(style()->styleHint(QStyle::SH_Button_FocusPolicy)));
    // The press shows through the shared pressable style, not the label's own shrink.
    setPressScale(1.0);
    PressableStyle(0.94).apply(this);
}

void AudioCapsuleButton::setFill(const QColor& fill) {
    setCapsule(fill, Qt::transparent, m_padding, 10);
}

AudioLinkButton::AudioLinkButton(const QString& symbol, const QString& title, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_color(DT::textDim) {
    setText(title);
    setFont(Typography::font(TextStyle::caption));
    setCursor(Qt::PointingHandCursor);
}

void AudioLinkButton::setTitle(const QString& title) {
    if (text() == title) return;
    setText(title);
    updateGeometry();
    update();
}

void AudioLinkButton::setColor(const QColor& color) {
    m_color = color;
    update();
}

QSize AudioLinkButton::sizeHint() const {
    const QFontMetrics fm(font());
    return {13 + 4 + fm.horizontalAdvance(text()) + 2, std::max(fm.height(), 16) + 4};
}

void AudioLinkButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = underMouse() ? m_color.lighter(125) : m_color;
    Icons::paint(p, QRectF(0, (height() - 13) / 2.0, 13, 13), m_symbol, color, 13);
    p.setPen(color);
    p.setFont(font());
    const QFontMetrics fm(font());
    p.drawText(QRectF(17, 0, width() - 17, height()), Qt::AlignVCenter | Qt::AlignLeft,
               fm.elidedText(text(), Qt::ElideMiddle, width() - 17));
}

AudioMenuButton::AudioMenuButton(int width, QWidget* parent) : QToolButton(parent) {
    setFixedWidth(width);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setFont(Typography::font(TextStyle::callout));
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
    auto* group = new QActionGroup(menu);
    QString shown = current;
    for (const Entry& e : entries) {
        if (!e.section.isEmpty()) {
            menu->addSection(e.section);
            continue;
        }
        QAction* action = menu->addAction(e.title);
        action->setCheckable(true);
        action->setChecked(e.value == current);
        group->addAction(action);
        if (e.value == current) shown = e.title;
        const QString value = e.value;
        connect(action, &QAction::triggered, this, [this, value] { emit picked(value); });
    }
    const QFontMetrics fm(font());
    setText(fm.elidedText(shown, Qt::ElideRight, width() - 30));
}

}  // namespace kelmora
