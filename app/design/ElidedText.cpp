#include "ElidedText.h"

#include <QFontMetrics>
#include <algorithm>

namespace kelmora {

namespace {

// The narrowest an eliding control gets: room for a few letters and the ellipsis.
constexpr int elidedMinimum = 48;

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
    const QFontMetrics fm(font());
    QSize hint = QPushButton::sizeHint();
    hint.rwidth() += fm.horizontalAdvance(m_full) - fm.horizontalAdvance(text());
    return hint;
}

QSize ElidedButton::minimumSizeHint() const {
    const QSize hint = sizeHint();
    return {std::min(hint.width(), elidedMinimum), hint.height()};
}

void ElidedButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    elide();
}

void ElidedButton::elide() {
    const QFontMetrics fm(font());
    // What the button needs around its text: icon, padding, frame.
    const int chrome = QPushButton::sizeHint().width() - fm.horizontalAdvance(text());
    const QString shown = fm.elidedText(m_full, Qt::ElideRight, std::max(0, width() - chrome));
    if (shown != text()) setText(shown);
    setToolTip(shown == m_full ? QString() : m_full);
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
    const QFontMetrics fm(font());
    QSize hint = QLabel::sizeHint();
    hint.rwidth() += fm.horizontalAdvance(m_full) - fm.horizontalAdvance(text());
    return hint;
}

QSize ElidedLabel::minimumSizeHint() const {
    const QSize hint = sizeHint();
    return {std::min(hint.width(), elidedMinimum), hint.height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide() {
    const QFontMetrics fm(font());
    const QString shown =
        fm.elidedText(m_full, Qt::ElideMiddle, std::max(0, contentsRect().width()));
    if (shown != text()) setText(shown);
    setToolTip(shown == m_full ? QString() : m_full);
}

}  // namespace kelmora
