#pragma once
// A sheet's description field: a plain text field from two to four lines high (longer text
// scrolls) that never scrolls sideways. Return sends `submitted` instead of a new line (unless
// told otherwise); Shift+Return starts one. Tab moves the focus on.
//
//     auto* field = new GrowingTextField(this);
//     connect(field, &GrowingTextField::submitted, this, &MySheet::generate);
//     ...
//     field->fit();   // once its font and text are set

#include <QPlainTextEdit>

namespace kelmora {

class GrowingTextField : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int minLines = 2;
    static constexpr int maxLines = 4;

    explicit GrowingTextField(QWidget* parent = nullptr);

    // Another height range, in lines (a one-line field that grows to three, say).
    void setLineRange(int fewest, int most);

    // Return sends `submitted` (the default); off, Return starts a new line as Shift+Return does.
    void setReturnSubmits(bool submits) { m_returnSubmits = submits; }

    // Takes the height of the lines the text wraps into now; it follows on its own as the
    // text is laid out again.
    void fit();

signals:
    void submitted();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_fewest = minLines;
    int m_most = maxLines;
    bool m_returnSubmits = true;
};

}  // namespace kelmora
