/*
 * Compares two images. The after image fills the frame, and the before image, laid out in the same
 * frame, sits inside a clip widget as wide as the part left of the divider, so only that part of
 * it shows. A marks layer on top draws the two tags, the divider and its knob from the rectangles
 * marks() computes in the slider's coordinates. Every child lets mouse events through, so a left
 * press or drag anywhere moves the fraction. Each change of fraction, frame, marks area or size
 * runs layOut, which places all four children again.
 */
#include "CompareSlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Icons.h"
#include "app/design/LocalImage.h"
#include "app/design/Typography.h"

namespace kelmora {

namespace {

// The tags stand this far in from the sides and the bottom of the marks' area.
constexpr qreal kTagInset = 14;

// The tags, the divider and its knob, drawn over both images.
class CompareMarks : public QWidget {
public:
    explicit CompareMarks(CompareSlider* slider) : QWidget(slider), m_slider(slider) {
        // The marks layer lets mouse events pass through, so presses reach the slider underneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The marks are placed in the slider's coordinates; this layer covers their area only.
        p.translate(-pos());
        const CompareSlider::Marks marks = m_slider->marks();
        CompareSlider::paintTag(p, QStringLiteral("Before"), marks.before);
        CompareSlider::paintTag(p, QStringLiteral("After"), marks.after);
        // The divider is a 2-wide white bar centred on the divider's x.
        p.fillRect(marks.divider, Qt::white);
        // The knob: the title-size symbol with a soft shadow.
        QPainterPath disc;
        // The shadow follows a disc inset 3 from the knob's box, which keeps it close to the round
        // symbol.
        disc.addEllipse(marks.knob.adjusted(3, 3, -3, -3));
        Glass::paintShadow(p, disc, DT::black(0.33), 3, QPointF(0, 0));
        Icons::paint(p, marks.knob, QStringLiteral("arrow.left.and.right.circle.fill"), Qt::white,
                     Typography::pixelSize(TextStyle::title));
    }

private:
    CompareSlider* m_slider;
};

}  // namespace

CompareSlider::CompareSlider(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("compareSlider"));
    setCursor(Qt::SizeHorCursor);
    m_after = new LocalImage(this);
    m_after->setAspectMode(Qt::KeepAspectRatio);
    // The before image lies whole under a clip as wide as the part left of the divider.
    m_beforeClip = new QWidget(this);
    // The before image is a child of the clip, and the clip sits at (0, 0), so the frame means the
    // same place in both images and the two line up.
    m_before = new LocalImage(m_beforeClip);
    m_before->setAspectMode(Qt::KeepAspectRatio);
    m_marks = new CompareMarks(this);
    for (QWidget* w :
         {static_cast<QWidget*>(m_after), m_beforeClip, static_cast<QWidget*>(m_before), m_marks})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    layOut();
}

void CompareSlider::setImages(const QString& beforePath, const QString& afterPath) {
    // A path is set only when it changes, so the same file is not loaded again.
    if (m_before->path() != beforePath) m_before->setPath(beforePath);
    if (m_after->path() != afterPath) m_after->setPath(afterPath);
    // The divider returns to the middle on every call. When it is already there, setFraction
    // returns without emitting fractionChanged.
    setFraction(0.5);
}

QString CompareSlider::beforePath() const {
    return m_before->path();
}

QString CompareSlider::afterPath() const {
    return m_after->path();
}

bool CompareSlider::isLoaded() const {
    // The slider counts as loaded only when neither image is still loading.
    return !m_before->isLoading() && !m_after->isLoading();
}

void CompareSlider::setFraction(qreal fraction) {
    // The fraction is clamped to [0, 1], so 1.4 becomes 1. An unchanged value returns early, with
    // no layout and no signal.
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (fraction == m_fraction) return;
    m_fraction = fraction;
    layOut();
    emit fractionChanged();
}

void CompareSlider::setImageFrame(const std::optional<QRectF>& frame) {
    if (frame == m_frame) return;
    m_frame = frame;
    layOut();
}

void CompareSlider::setMarksArea(const std::optional<QRect>& area) {
    if (area == m_marksArea) return;
    m_marksArea = area;
    layOut();
}

QRect CompareSlider::marksArea() const {
    // A given area is cut to the slider's rect; without one, the marks use the whole slider.
    return m_marksArea ? m_marksArea->intersected(rect()) : rect();
}

CompareSlider::Marks CompareSlider::marks() const {
    const QRectF area = marksArea();
    // The divider's x comes from the slider's full width, not the marks area. With a width of 800
    // and a fraction of 0.25, x is 200.
    const qreal x = std::clamp(width() * m_fraction, 0.0, qreal(width()));
    Marks m;
    m.before =
        tagRect(QStringLiteral("Before"),
                QPointF(area.left() + kTagInset, area.bottom() + 1 - kTagInset), Qt::AlignLeft);
    m.after = tagRect(QStringLiteral("After"),
                      QPointF(area.right() + 1 - kTagInset, area.bottom() + 1 - kTagInset),
                      Qt::AlignRight);
    m.divider = QRectF(x - 1, area.top(), 2, area.height());
    // The knob's box is the title glyph plus 4, centred on the divider's x and on the area's
    // vertical middle.
    const qreal box = Icons::glyphPixels(Typography::pixelSize(TextStyle::title)) + 4;
    m.knob = QRectF(x - box / 2, area.center().y() - box / 2, box, box);
    return m;
}

void CompareSlider::layOut() {
    const int w = width(), h = height();
    const QRect frame = m_frame ? m_frame->toAlignedRect() : rect();
    m_after->setGeometry(frame);
    // Rounding gives, for a width of 801 at 0.5, a clip 401 wide. The clip spans the slider's full
    // height.
    const int x = std::clamp(qRound(w * m_fraction), 0, w);
    m_beforeClip->setGeometry(0, 0, x, h);
    m_before->setGeometry(frame);
    m_marks->setGeometry(marksArea());
    // The marks are raised above the before clip so they are drawn over both images.
    m_marks->raise();
    m_marks->update();
}

void CompareSlider::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

void CompareSlider::follow(qreal x) {
    // A slider with zero width is skipped, which avoids dividing by zero.
    if (width() <= 0) return;
    setFraction(x / width());
}

void CompareSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    follow(event->position().x());
    event->accept();
}

void CompareSlider::mouseMoveEvent(QMouseEvent* event) {
    // The divider moves only while the left button is held.
    if (!(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    follow(event->position().x());
    event->accept();
}

QRectF CompareSlider::tagRect(const QString& text, const QPointF& at, Qt::Alignment side) {
    const QFont font = Typography::font(TextStyle::caption, QFont::Bold);
    // The tag is the text's size plus 16 across and 6 down. It is anchored by its bottom at `at`,
    // and by its left or right edge according to `side`.
    const QSizeF t = QFontMetricsF(font).size(Qt::TextSingleLine, text);
    const QSizeF box(t.width() + 16, t.height() + 6);
    const QPointF topLeft(side & Qt::AlignRight ? at.x() - box.width() : at.x(),
                          at.y() - box.height());
    return {topLeft, box};
}

void CompareSlider::paintTag(QPainter& painter, const QString& text, const QRectF& r) {
    const QFont font = Typography::font(TextStyle::caption, QFont::Bold);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DT::black(0.55));
    // A corner radius of half the height gives the tag round ends.
    painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(r, Qt::AlignCenter, text);
    painter.restore();
}

}  // namespace kelmora
