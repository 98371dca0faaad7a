#pragma once
// A borderless text field of the prompt bar that grows with its text: at least one line, at
// most `maxLines` lines, scrolling beyond. Ctrl+Return (or Ctrl+Enter) inside it asks for a
// generation instead of breaking the line; every editing key stays with the field.
//
//     auto* prompt = new PromptField(4, TextStyle::body, this);
//     prompt->setPlaceholderText(u"Write a prompt…"_qs);
//     connect(prompt, &PromptField::generateRequested, this, &PromptBar::generate);

#include <QPlainTextEdit>

#include "app/design/Typography.h"

namespace kelmora {

class PromptField : public QPlainTextEdit {
    Q_OBJECT
public:
    PromptField(int maxLines, TextStyle style, QWidget* parent = nullptr);

    // Shows `text` unless the field already holds it (typing is never disturbed).
    void setText(const QString& text);
    QString text() const { return toPlainText(); }
    int maxLines() const { return m_maxLines; }
    // Lines the field is tall enough for now (1 to maxLines).
    int shownLines() const;
    // Lines the whole text takes at the field's width.
    int lineCount() const;
    void setTextColor(const QColor& color);
    void setPlaceholderColor(const QColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // True for Ctrl+Return and Ctrl+Enter.
    static bool isGenerateKey(const QKeyEvent& event);

signals:
    // The user typed (not a setText from the model).
    void edited(const QString& text);
    // Ctrl+Return inside the field.
    void generateRequested();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateHeight();
    void applyPalette();
    int heightFor(int lines) const;

    int m_maxLines;
    bool m_settingText = false;
    int m_height = 0;
    QColor m_textColor;
    QColor m_placeholderColor;
};

}  // namespace kelmora
