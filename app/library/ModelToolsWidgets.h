#pragma once
// Small building blocks the model tool panels share: the hairline divider, labels in the
// studio's text styles, the small buttons, and the header of the audio and video models panels
// (a title with a refresh button).

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/design/Typography.h"

class QLabel;
class QPushButton;

namespace kelmora::modeltools {

// A one-pixel line in DT::stroke across the panel.
QWidget* divider(QWidget* parent);

// A plain-text label in a text style and colour; wrapping when asked.
QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent,
              bool wrap = false);

// A small push button ("Save", "Choose…", "Get"); accent buttons are filled with DT::accent.
QPushButton* smallButton(const QString& text, QWidget* parent, bool accent = false);
// A borderless text button ("Cancel" in a status line).
QPushButton* plainButton(const QString& text, const QFont& font, const QColor& color,
                         QWidget* parent);
// A borderless button showing one symbol.
QPushButton* symbolButton(const QString& symbol, qreal size, const QColor& color,
                          const QString& help, QWidget* parent);

// A symbol with a text after it, in one colour ("checkmark.seal.fill" + "Done — …").
QWidget* symbolLabel(const QString& symbol, const QString& text, const QFont& font,
                     const QColor& color, QWidget* parent);

// The log's font: the system's fixed-width face at `pixels`.
QFont monoFont(qreal pixels);

// A rounded card with a fill and an optional outline (the search field's ground, the notice,
// the log box).
class Card : public QWidget {
    Q_OBJECT
public:
    Card(QColor fill, std::optional<QColor> outline, qreal radius, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_fill;
    std::optional<QColor> m_outline;
    qreal m_radius;
};

// The header of the audio and video models panels: the title in the headline style, and a
// refresh button ("arrow.clockwise", help and accessible name "Refresh") that runs `refresh`.
class ModelPanelHeader : public QWidget {
    Q_OBJECT
public:
    ModelPanelHeader(const QString& title, std::function<void()> refresh, QWidget* parent);
    QPushButton* refreshButton() const { return m_refresh; }

private:
    QPushButton* m_refresh;
};

// A value with "−" and "+" buttons beside it (accessible names "Decrement" and "Increment"),
// kept within [minimum, maximum] in `step`s; a button press emits valueEdited. The value reads
// as `text` gives it (the number when none is given); a stretching label takes the row's
// spare width, pushing the buttons to its end.
class Stepper : public QWidget {
    Q_OBJECT
public:
    Stepper(int minimum, int maximum, int step, std::function<QString(int)> text,
            bool stretchLabel, QWidget* parent);
    int value() const { return m_value; }
    void setValue(int value);
    QPushButton* minusButton() const { return m_minus; }
    QPushButton* plusButton() const { return m_plus; }
    QLabel* label() const { return m_label; }

signals:
    void valueEdited(int value);

private:
    void sync();
    int m_min, m_max, m_step, m_value;
    std::function<QString(int)> m_text;
    QLabel* m_label;
    QPushButton* m_minus;
    QPushButton* m_plus;
};

}  // namespace kelmora::modeltools
