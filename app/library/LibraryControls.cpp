/*
 * Provides small shared builders for the library panels. iconButton and setIcon make icon-only
 * tool buttons sized to their glyph, and label makes plain-text labels in a theme colour.
 * CountCapsule draws a number in a pill and sizes itself to the number's digits.
 */
#include "LibraryControls.h"

#include <QPainter>
#include <QtMath>

#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/Shape.h"
#include "app/design/Theme.h"

namespace kelmora::librarycontrols {

QToolButton* iconButton(const QString& symbol, qreal size, const QColor& color, const QString& help,
                        QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // The button can be reached with Tab but does not take focus when clicked.
    button->setFocusPolicy(Qt::TabFocus);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    button->setToolTip(help);
    // The tooltip doubles as the accessible name, since the button shows no text.
    button->setAccessibleName(help);
    setIcon(button, symbol, size, color);
    return button;
}

void setIcon(QToolButton* button, const QString& symbol, qreal size, const QColor& color) {
    QColor hover = color;
    // A dim symbol brightens under the pointer; a coloured one keeps its colour.
    if (color == DT::textDim) hover = DT::text;
    button->setIcon(Icons::icon(symbol, size, color, hover));
    // Leaves a 3-pixel margin on each side. For example, a 13.2 px glyph gives side 14, a 14×14
    // icon and a 20×20 button.
    const int side = qCeil(Icons::glyphPixels(size));
    button->setIconSize({side, side});
    button->setFixedSize(side + 6, side + 6);
}

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // Plain text, so a name holding markup is shown exactly as typed.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    Theme::setTextColor(l, color);
    return l;
}

CountCapsule::CountCapsule(QWidget* parent) : QWidget(parent) {
    setFont(Typography::font(TextStyle::caption2));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CountCapsule::setCount(qint64 count) {
    const QString text = QString::number(count);
    // Unchanged text skips the relayout and the repaint.
    if (text == m_text) return;
    m_text = text;
    // The width depends on the digit count, so the layout has to ask for a new size hint.
    updateGeometry();
    update();
}

QSize CountCapsule::sizeHint() const {
    const QFontMetrics fm(font());
    // Adds 6 px of padding left and right and 2 px above and below.
    return {fm.horizontalAdvance(m_text) + 12, fm.height() + 4};
}

void CountCapsule::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(Shape::capsule().path(QRectF(rect())), DT::white(0.08));
    p.setPen(DT::textDim);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

}  // namespace kelmora::librarycontrols
