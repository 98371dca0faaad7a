#pragma once
// The sketch editor's buttons. Each shrinks to 94 % while pressed, drawn in its own paint: the
// editor fades in and out through an opacity effect, and a second graphics effect inside it
// (PressableStyle's) would not draw correctly during the fade.
//
//   - SketchToolButton: a symbol in a 32 × 32 rounded square (corner 9), accent when active.
//   - SketchCapsuleButton: symbol and text on a glass capsule with a hairline ("Exit",
//     "Open in studio").
//   - SketchActionButton: symbol and text on a filled capsule with a sheen, another text while
//     the host's work runs, at 40 % while disabled; as wide as its longer text, so the bar does
//     not shift. The inpaint editor's Erase and Generate are ones too.
//   - SketchRefineButton: "sparkles" and "Refine" / "Refining…" on an accent capsule.
//   - SketchColorWell: a 30 × 30 colour swatch that opens the colour picker (no opacity).

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QString>

class QColorDialog;

namespace kelmora {

class Shape;

class SketchPressButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr qreal pressScale = 0.94;
    explicit SketchPressButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
    // Draws the button in `box` (already scaled while pressed).
    virtual void paintButton(QPainter& painter, const QRectF& box) = 0;
    // The keyboard focus ring, just inside `shape`'s edge.
    static void paintFocus(QPainter& painter, const QRectF& box, const Shape& shape);
};

class SketchToolButton : public SketchPressButton {
    Q_OBJECT
public:
    static constexpr int side = 32;
    SketchToolButton(const QString& symbol, const QString& help, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    // Another symbol for a tool whose look follows its state (auto-select's hourglass).
    void setSymbol(const QString& symbol);
    bool active() const { return m_active; }
    void setActive(bool active);
    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintButton(QPainter& painter, const QRectF& box) override;

private:
    QString m_symbol;
    bool m_active = false;
};

class SketchCapsuleButton : public SketchPressButton {
    Q_OBJECT
public:
    SketchCapsuleButton(const QString& symbol, const QString& text, qreal fontSize,
                        QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintButton(QPainter& painter, const QRectF& box) override;

private:
    QString m_symbol;
    qreal m_fontSize;
};

class SketchActionButton : public SketchPressButton {
    Q_OBJECT
public:
    struct Look {
        QString symbol;
        QString text;
        QString busyText;
        QColor fill;
        qreal fontSize = 13;
        qreal sidePadding = 14;  // inside at the sides; 10 at top and bottom
    };
    explicit SketchActionButton(Look look, QWidget* parent = nullptr);

    // Shows the busy text while the host's work runs.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    QSize sizeHint() const override;

protected:
    void paintButton(QPainter& painter, const QRectF& box) override;
    void changeEvent(QEvent* event) override;

private:
    Look m_look;
    bool m_busy = false;
};

class SketchRefineButton : public SketchActionButton {
    Q_OBJECT
public:
    static inline const QString refineText = QStringLiteral("Refine");
    static inline const QString refiningText = QStringLiteral("Refining…");
    explicit SketchRefineButton(QWidget* parent = nullptr);
};

class SketchColorWell : public SketchPressButton {
    Q_OBJECT
public:
    static constexpr int side = 30;
    explicit SketchColorWell(QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    QSize sizeHint() const override { return {side, side}; }
    // The picker while it is open (tests).
    QColorDialog* picker() const;

signals:
    // The user picked a colour (as it changes in the picker).
    void colorPicked(const QColor& color);

protected:
    void paintButton(QPainter& painter, const QRectF& box) override;

private:
    void openPicker();

    QColor m_color;
    QColor m_opened;  // the colour when the picker was opened
    QPointer<QColorDialog> m_picker;
};

}  // namespace kelmora
