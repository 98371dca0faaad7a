#pragma once
// The version history's prompt search: a magnifier, a borderless field ("Search prompts…") and,
// while there is text, a clear mark, on a small rounded card. Typing filters at once.

#include <QWidget>

class QLineEdit;

namespace kelmora {

class SymbolButton;

class HistorySearchField : public QWidget {
    Q_OBJECT
public:
    explicit HistorySearchField(QWidget* parent = nullptr);

    QString text() const;
    // Shows the text (without reporting it as typed).
    void setText(const QString& text);
    QLineEdit* field() const { return m_field; }
    SymbolButton* clearButton() const { return m_clear; }

signals:
    // The user changed the text (typing or the clear mark).
    void edited(const QString& text);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLineEdit* m_field;
    SymbolButton* m_clear;
};

}  // namespace kelmora
