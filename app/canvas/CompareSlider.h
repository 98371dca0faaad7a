#pragma once
// Before and after, one over the other: the "before" image shows left of a vertical divider,
// the "after" image right of it. Dragging anywhere moves the divider to the pointer; a click
// jumps it there. Both images are fitted the same way into one frame, so equal-sized images
// line up: the whole widget, or the frame the canvas shows its image in (its zoom and pan). The
// tags, the divider and its knob lie in the part of the widget left clear of what covers it.
//
//     auto* compare = new CompareSlider(this);
//     compare->setImages(olderPath, featuredPath);   // divider back at the middle

#include <QWidget>
#include <optional>

namespace kelmora {

class LocalImage;

class CompareSlider : public QWidget {
    Q_OBJECT
public:
    explicit CompareSlider(QWidget* parent = nullptr);

    // Shows another pair and puts the divider back at the middle.
    void setImages(const QString& beforePath, const QString& afterPath);
    QString beforePath() const;
    QString afterPath() const;

    // Where both images are drawn, in this widget's coordinates; none fits them into the widget.
    void setImageFrame(const std::optional<QRectF>& frame);
    std::optional<QRectF> imageFrame() const { return m_frame; }

    // The part of the widget nothing lies over (the canvas's bars and controls cover the rest):
    // the tags, the divider and its knob are drawn there. None: the whole widget.
    void setMarksArea(const std::optional<QRect>& area);
    QRect marksArea() const;
    // Where the marks are drawn now, in this widget's coordinates.
    struct Marks {
        QRectF before, after;  // the two tags
        QRectF divider;
        QRectF knob;
    };
    Marks marks() const;

    // Where the divider stands, as a share of the width (0 to 1).
    qreal fraction() const { return m_fraction; }
    void setFraction(qreal fraction);
    // Both images are decoded (or could not be read).
    bool isLoaded() const;

    // The small label under each side, its corner at `at` (bottom left, or bottom right for
    // Qt::AlignRight).
    static QRectF tagRect(const QString& text, const QPointF& at, Qt::Alignment side);
    static void paintTag(QPainter& painter, const QString& text, const QRectF& rect);

signals:
    void fractionChanged();

protected:
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;

private:
    void layOut();
    void follow(qreal x);

    LocalImage* m_after;
    QWidget* m_beforeClip;
    LocalImage* m_before;
    QWidget* m_marks;
    qreal m_fraction = 0.5;
    std::optional<QRectF> m_frame;
    std::optional<QRect> m_marksArea;
};

}  // namespace kelmora
