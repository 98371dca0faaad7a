#include "ElidedText.h"

#include <QFontMetrics>
#include <algorithm>

namespace kelmora {

namespace {

// The narrowest an eliding control gets: room for a few letters and the ellipsis.
constexpr int elidedMinimum = 48;

// A control's size hint for the text it shows, widened to what the whole text needs.
QSize wholeTextHint(QSize hint, const QFont& font, const QString& full, const QString& shown) {
    const QFontMetrics fm(font);
    hint.rwidth() += fm.horizontalAdvance(full) - fm.horizontalAdvance(shown);
    return hint;
}

QSize narrowest(const QSize& hint) {
    return {std::min(hint.width(), elidedMinimum), hint.height()};
}

// Puts the cut text on the control, the whole one in its tooltip when they differ.
template <class Control>
void showCut(Control* control, const QString& full, const QString& shown) {
    if (shown != control->text()) control->setText(shown);
    control->setToolTip(shown == full ? QString() : full);
}

}  // namespace

ElidedButton::ElidedButton(QWidget* parent) : QPushButton(parent) {
    setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
}

void ElidedButton::setFullText(const QString& text) {
    if (text == m_full) return;
    m_full = text;
    setText(text);
    updateGeometry();
    elide();
}

QSize ElidedButton::sizeHint() const {
    return wholeTextHint(QPushButton::sizeHint(), font(), m_full, text());
}

QSize ElidedButton::minimumSizeHint() const {
    return narrowest(sizeHint());
}

void ElidedButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    elide();
}

void ElidedButton::elide() {
    const QFontMetrics fm(font());
    // What the button needs around its text: icon, padding, frame.
    const int chrome = QPushButton::sizeHint().width() - fm.horizontalAdvance(text());
    showCut(this, m_full, fm.elidedText(m_full, Qt::ElideRight, std::max(0, width() - chrome)));
}

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
}

void ElidedLabel::setFullText(const QString& text) {
    if (text == m_full) return;
    m_full = text;
    setText(text);
    updateGeometry();
    elide();
}

QSize ElidedLabel::sizeHint() const {
    return wholeTextHint(QLabel::sizeHint(), font(), m_full, text());
}

QSize ElidedLabel::minimumSizeHint() const {
    return narrowest(sizeHint());
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide() {
    const QFontMetrics fm(font());
    showCut(this, m_full,
            fm.elidedText(m_full, Qt::ElideMiddle, std::max(0, contentsRect().width())));
}

}  // namespace kelmora
