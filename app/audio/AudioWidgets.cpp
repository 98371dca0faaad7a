#include "AudioWidgets.h"

#include <QActionGroup>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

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
    : QAbstractButton(parent), m_symbol(symbol), m_fill(fill), m_padding(horizontalPadding) {
    setText(title);
    setFont(Typography::system(14, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    PressableStyle(0.94).apply(this);
}

void AudioCapsuleButton::setTitle(const QString& title) {
    if (text() == title) return;
    setText(title);
    updateGeometry();
    update();
}

void AudioCapsuleButton::setFill(const QColor& fill) {
    m_fill = fill;
    update();
}

QSize AudioCapsuleButton::sizeHint() const {
    const QFontMetrics fm(font());
    const int icon = 15;
    return {m_padding * 2 + icon + kIconGap + fm.horizontalAdvance(text()), fm.height() + 20};
}

void AudioCapsuleButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(capsule, m_fill);
    const QFontMetrics fm(font());
    const int icon = 15;
    const int content = icon + kIconGap + fm.horizontalAdvance(text());
    const qreal x = (width() - content) / 2.0;
    const QColor white = isEnabled() ? QColor(Qt::white) : DT::white(0.75);
    Icons::paint(p, QRectF(x, (height() - icon) / 2.0, icon, icon), m_symbol, white, icon);
    p.setPen(white);
    p.setFont(font());
    p.drawText(QRectF(x + icon + kIconGap, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
               text());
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
