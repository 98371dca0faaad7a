#pragma once
// Small controls of the audio studio: the white-on-colour capsule buttons of the generation bar
// (Generate, Cancel), plain symbol-and-text buttons (references, set-ups) and pop-up menu
// buttons whose menu has titled sections (voices by language).

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QString>
#include <QToolButton>
#include <functional>

#include "app/design/LabelButton.h"

namespace kelmora {

// Child widgets side by side at their preferred size, wrapping onto as many rows as the width
// needs; the row's height follows (a fixed height, set whenever its width or children change).
class AudioWrapRow : public QWidget {
    Q_OBJECT
public:
    explicit AudioWrapRow(int spacing, QWidget* parent = nullptr);
    // Places the shown children again (after adding or removing some).
    void relayout();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    int m_spacing;
};

// A capsule with a symbol and a semibold title, white on a fill colour.
class AudioCapsuleButton : public LabelButton {
    Q_OBJECT
public:
    AudioCapsuleButton(const QString& symbol, const QString& title, const QColor& fill,
                       int horizontalPadding, QWidget* parent = nullptr);
    void setTitle(const QString& title) { setLabel(title); }
    void setFill(const QColor& fill);

private:
    int m_padding;
};

// A plain button: a symbol and a one-line caption in one colour.
class AudioLinkButton : public QAbstractButton {
    Q_OBJECT
public:
    AudioLinkButton(const QString& symbol, const QString& title, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_symbol;
    QColor m_color;
};

// A pop-up menu button of a fixed width that shows the chosen item's title.
class AudioMenuButton : public QToolButton {
    Q_OBJECT
public:
    struct Entry {
        QString section;  // a section title row (value and title unused) when set
        QString value;
        QString title;
    };
    AudioMenuButton(int width, QWidget* parent = nullptr);
    // Rebuilds the menu; `current` is shown (its title, or the value itself when no entry has
    // it) and checked.
    void setEntries(const QList<Entry>& entries, const QString& current);
    QString current() const { return m_current; }

signals:
    void picked(const QString& value);

private:
    QList<Entry> m_entries;
    QString m_current;
};

}  // namespace kelmora
