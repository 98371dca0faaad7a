#pragma once
// The inpaint editor's own buttons, beside the sketch editor's tool and capsule buttons it
// shares (SketchButtons.h). Like those, each shrinks to 94 % while pressed in its own paint.
//
//   - InpaintActionButton: symbol and text on a filled capsule (Erase in blue, Generate in the
//     accent), another text while the host's edit runs, at 40 % while disabled. As wide as its
//     longer text, so the bar does not shift.
//   - InpaintExpandButton: a chevron in a 30-point glass circle with a hairline, on the image's
//     edges.

#include <QColor>
#include <QString>

#include "app/sketch/SketchButtons.h"

namespace kelmora {

class InpaintActionButton : public SketchPressButton {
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
    explicit InpaintActionButton(Look look, QWidget* parent = nullptr);

    // Shows the busy text while the host's edit runs.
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

class InpaintExpandButton : public SketchPressButton {
    Q_OBJECT
public:
    static constexpr int diameter = 30;
    InpaintExpandButton(const QString& side, const QString& symbol, QWidget* parent = nullptr);

    QString side() const { return m_side; }
    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override { return {diameter, diameter}; }

protected:
    void paintButton(QPainter& painter, const QRectF& box) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_side;
    QString m_symbol;
};

}  // namespace kelmora
