#include "GrowingTextField.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace kelmora {

GrowingTextField::GrowingTextField(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Wrapped lines are known only once laid out at the field's width.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &GrowingTextField::fit);
}

void GrowingTextField::setLineRange(int fewest, int most) {
    m_fewest = std::max(fewest, 1);
    m_most = std::max(most, m_fewest);
    fit();
}

void GrowingTextField::fit() {
    // The plain text layout measures its height in lines.
    const qreal lines = document()->documentLayout()->documentSize().height();
    const int shown = std::clamp(int(std::ceil(lines)), m_fewest, m_most);
    // The contents margins hold the frame and the style's padding around the text.
    const QMargins margins = contentsMargins();
    const int height = shown * fontMetrics().lineSpacing() + int(2 * document()->documentMargin()) +
                       margins.top() + margins.bottom();
    if (this->height() != height) setFixedHeight(height);
}

bool GrowingTextField::event(QEvent* event) {
    const bool handled = QPlainTextEdit::event(event);
    // The application's style sheet sets the frame and padding only when the field is
    // polished, after it was first fitted: fit again to the lines it shows.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::FontChange)
        fit();
    return handled;
}

void GrowingTextField::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && m_returnSubmits && !(event->modifiers() & Qt::ShiftModifier)) {
        emit submitted();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

}  // namespace kelmora
