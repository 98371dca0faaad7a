#include "PromptField.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>

#include "app/design/DT.h"

namespace kelmora {

PromptField::PromptField(int maxLines, TextStyle style, QWidget* parent)
    : QPlainTextEdit(parent), m_maxLines(std::max(1, maxLines)) {
    setFrameShape(QFrame::NoFrame);
    setFont(Typography::font(style));
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(0);
    setTextColor(DT::text);
    setPlaceholderColor(DT::textDim);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        updateHeight();
        if (!m_settingText) emit edited(toPlainText());
    });
    m_height = heightFor(1);
}

void PromptField::setText(const QString& text) {
    if (toPlainText() == text) return;
    m_settingText = true;
    setPlainText(text);
    moveCursor(QTextCursor::End);
    m_settingText = false;
}

void PromptField::setTextColor(const QColor& color) {
    if (color == m_textColor) return;
    m_textColor = color;
    // The application's style sheet frames and colours every text field; these sit bare in the
    // panel, in their own colour.
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; "
                                 "padding: 0; margin: 0; color: %1; }")
                      .arg(color.name(QColor::HexArgb)));
    applyPalette();
}

void PromptField::setPlaceholderColor(const QColor& color) {
    if (color == m_placeholderColor) return;
    m_placeholderColor = color;
    applyPalette();
}

void PromptField::applyPalette() {
    QPalette p = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Text, m_textColor);
        p.setColor(group, QPalette::PlaceholderText, m_placeholderColor);
    }
    setPalette(p);
}

bool PromptField::isGenerateKey(const QKeyEvent& event) {
    const auto mods = event.modifiers() & ~Qt::KeypadModifier;
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) &&
           mods == Qt::ControlModifier;
}

bool PromptField::event(QEvent* e) {
    // Ctrl+Return is also the menu's Generate shortcut; inside the field the field answers it,
    // so it generates only when the prompt bar's Generate could be pressed.
    if (e->type() == QEvent::ShortcutOverride && isGenerateKey(*static_cast<QKeyEvent*>(e))) {
        e->accept();
        return true;
    }
    return QPlainTextEdit::event(e);
}

void PromptField::keyPressEvent(QKeyEvent* e) {
    if (isGenerateKey(*e)) {
        e->accept();
        emit generateRequested();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void PromptField::resizeEvent(QResizeEvent* e) {
    QPlainTextEdit::resizeEvent(e);
    updateHeight();
    // While the whole text fits, it starts at its first line (typing at the end of a long text
    // may have scrolled it while the field was still short).
    if (shownLines() < m_maxLines || lineCount() <= m_maxLines) verticalScrollBar()->setValue(0);
}

int PromptField::lineCount() const {
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        lines += (layout && layout->lineCount() > 0) ? layout->lineCount() : 1;
    }
    return lines;
}

int PromptField::shownLines() const {
    return std::clamp(lineCount(), 1, m_maxLines);
}

int PromptField::heightFor(int lines) const {
    const int margins = contentsMargins().top() + contentsMargins().bottom();
    const int docMargin = int(document()->documentMargin() * 2);
    return lines * fontMetrics().lineSpacing() + docMargin + margins;
}

void PromptField::updateHeight() {
    const int wanted = heightFor(shownLines());
    if (wanted == m_height) return;
    m_height = wanted;
    updateGeometry();
}

QSize PromptField::sizeHint() const {
    return {QPlainTextEdit::sizeHint().width(), m_height};
}

QSize PromptField::minimumSizeHint() const {
    return {40, m_height};
}

}  // namespace kelmora
