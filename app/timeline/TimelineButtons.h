#pragma once
// The timeline editor's small controls, each drawn in its own paint (the editor fades through an
// opacity effect, so no second graphics effect may sit inside it):
//   - TimelineToolButton: a symbol in a 28 × 24 rounded plate, accent while active.
//   - TimelineTextButton: a symbol and an optional text in one colour, caption size; dims while
//     disabled.
//   - TimelineSeparator: a 16-point hairline between groups.

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

namespace kelmora {

class TimelineToolButton : public QAbstractButton {
    Q_OBJECT
public:
    TimelineToolButton(const QString& symbol, const QString& help, QWidget* parent = nullptr);
    bool active() const { return m_active; }
    void setActive(bool active);
    QSize sizeHint() const override { return {28, 24}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_symbol;
    bool m_active = false;
};

class TimelineTextButton : public QAbstractButton {
    Q_OBJECT
public:
    // `iconSize` 0 draws the symbol at the text's size.
    TimelineTextButton(const QString& symbol, const QString& text, const QColor& color,
                       QWidget* parent = nullptr, qreal iconSize = 0);
    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    void setColor(const QColor& color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_symbol;
    QColor m_color;
    qreal m_iconSize;
};

class TimelineSeparator : public QWidget {
public:
    explicit TimelineSeparator(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace kelmora
