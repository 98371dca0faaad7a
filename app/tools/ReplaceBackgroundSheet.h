#pragma once
// The content of the "Replace background" sheet (the window frames it: 440 pixels wide on the
// window's background, opened while OverlayState::replaceBgItem is set). A title, what the tool
// does, the scene description (bound to ToolsState::replaceBgPrompt, growing from two to four
// lines), a spinner row while the replacement runs, and Cancel / Generate. Return presses
// Generate (Shift+Return starts a new line); while the replacement runs neither Cancel, Escape
// nor the window's close button ends the sheet, which the run closes itself.

#include <QWidget>

#include "app/design/GrowingTextField.h"

class QPushButton;

namespace kelmora {

struct WindowContext;

class ReplaceBackgroundSheet : public QWidget {
    Q_OBJECT
public:
    static inline const QString titleText = QStringLiteral("Replace background");
    static inline const QString aboutText = QStringLiteral(
        "Cuts out the subject and drops it onto a freshly-generated scene — describe it.");
    static inline const QString placeholderText =
        QStringLiteral("a sunlit marble studio, soft shadows, product photography");
    static inline const QString busyText = QStringLiteral("Generating scene & compositing…");

    ReplaceBackgroundSheet(WindowContext& context, QWidget* parent = nullptr);

    QPlainTextEdit* field() const { return m_field; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* generateButton() const { return m_generate; }
    QWidget* busyRow() const { return m_busyRow; }

private:
    void sync();
    void generate();
    // The replacement runs and the sheet still stands for its image.
    bool holding() const;

    WindowContext& m_context;
    GrowingTextField* m_field;
    QWidget* m_busyRow;
    QPushButton* m_cancel;
    QPushButton* m_generate;
};

}  // namespace kelmora
