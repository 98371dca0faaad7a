#pragma once
// The freehand drawing model shared by the sketch pad and the inpaint mask: the committed
// strokes, the stroke under the pointer and the brush for the next stroke. Owned by one editor,
// observed by its drawing surfaces; nothing is saved.
//
// Drawing protocol: a surface reports every change of a drag with dragChanged() (the first one
// comes as the pointer goes down) and its end with dragEnded(). Width and colour are fixed when
// a stroke starts; changing the brush, colour or erasing mid-drag affects only later strokes.

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <optional>

#include "SketchStroke.h"

class QPainter;

namespace kelmora {

class SketchState : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        QList<kelmora::SketchStroke> strokes READ strokes WRITE setStrokes NOTIFY strokesChanged)
    Q_PROPERTY(std::optional<kelmora::SketchStroke> current READ current WRITE setCurrent NOTIFY
                   currentChanged)
    Q_PROPERTY(double brush READ brush WRITE setBrush NOTIFY brushChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool erasing READ erasing WRITE setErasing NOTIFY erasingChanged)

public:
    static constexpr double defaultBrush = 0.045;
    // A dark slate.
    static QColor defaultColor() { return QColor::fromRgbF(0.12f, 0.13f, 0.17f, 1.0f); }

    explicit SketchState(QObject* parent = nullptr);

    const QList<SketchStroke>& strokes() const { return m_strokes; }
    const std::optional<SketchStroke>& current() const { return m_current; }
    double brush() const { return m_brush; }
    QColor color() const { return m_color; }
    bool erasing() const { return m_erasing; }

    // The editor clears with setStrokes({}) and then setCurrent(std::nullopt).
    void setStrokes(const QList<SketchStroke>& strokes);
    void setCurrent(const std::optional<SketchStroke>& current);
    void setBrush(double brush);
    void setColor(const QColor& color);
    void setErasing(bool erasing);

    // True when nothing is committed and nothing is being drawn.
    bool isEmpty() const { return m_strokes.isEmpty() && !m_current; }
    // Removes the last committed stroke; a drag in progress goes on.
    void undo();

    // One change of a drag at `location` on a surface of `surface` size (both in the surface's
    // own units). The first change starts a stroke with the current brush and `newStrokeColor`,
    // the colour the surface's rule gives at this moment; later changes only add points. Ignored
    // on an empty surface, where no fraction can be formed.
    void dragChanged(QPointF location, QSizeF surface, const QColor& newStrokeColor);
    // Commits the stroke being drawn, if any, then clears `current`.
    void dragEnded();

    // The sketch pad's colour rule: the pad background when erasing, else `color`.
    QColor padStrokeColor(const QColor& padBackground) const {
        return m_erasing ? padBackground : m_color;
    }

    // Draws the committed strokes in order and, when asked, the one in progress on top.
    void paint(QPainter& painter, double sx, double sy, double sw, bool withCurrent) const;

signals:
    void strokesChanged();
    void currentChanged();
    void brushChanged();
    void colorChanged();
    void erasingChanged();

private:
    QList<SketchStroke> m_strokes;
    std::optional<SketchStroke> m_current;
    double m_brush = defaultBrush;
    QColor m_color = defaultColor();
    bool m_erasing = false;
};

}  // namespace kelmora
