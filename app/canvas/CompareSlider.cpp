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

// The tags, the divider and its knob, drawn over both images.
class CompareMarks : public QWidget {
public:
    explicit CompareMarks(CompareSlider* slider) : QWidget(slider), m_slider(slider) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal w = width(), h = height();
        CompareSlider::paintTag(p, QStringLiteral("Before"), QPointF(14, h - 14), Qt::AlignLeft);
        CompareSlider::paintTag(p, QStringLiteral("After"), QPointF(w - 14, h - 14),
                                Qt::AlignRight);
        const qreal x = std::clamp(w * m_slider->fraction(), 0.0, w);
        p.fillRect(QRectF(x - 1, 0, 2, h), Qt::white);
        // The knob: the title-size symbol with a soft shadow.
        const qreal size = Typography::pixelSize(TextStyle::title);
        const qreal box = Icons::glyphPixels(size) + 4;
        const QRectF knob(x - box / 2, h / 2 - box / 2, box, box);
        QPainterPath disc;
        disc.addEllipse(knob.adjusted(3, 3, -3, -3));
        Glass::paintShadow(p, disc, DT::black(0.33), 3, QPointF(0, 0));
        Icons::paint(p, knob, QStringLiteral("arrow.left.and.right.circle.fill"), Qt::white, size);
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
    m_before = new LocalImage(m_beforeClip);
    m_before->setAspectMode(Qt::KeepAspectRatio);
    m_marks = new CompareMarks(this);
    for (QWidget* w :
         {static_cast<QWidget*>(m_after), m_beforeClip, static_cast<QWidget*>(m_before), m_marks})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    layOut();
}

void CompareSlider::setImages(const QString& beforePath, const QString& afterPath) {
    if (m_before->path() != beforePath) m_before->setPath(beforePath);
    if (m_after->path() != afterPath) m_after->setPath(afterPath);
    setFraction(0.5);
}

QString CompareSlider::beforePath() const {
    return m_before->path();
}

QString CompareSlider::afterPath() const {
    return m_after->path();
}

bool CompareSlider::isLoaded() const {
    return !m_before->isLoading() && !m_after->isLoading();
}

void CompareSlider::setFraction(qreal fraction) {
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

void CompareSlider::layOut() {
    const int w = width(), h = height();
    const QRect frame = m_frame ? m_frame->toAlignedRect() : rect();
    m_after->setGeometry(frame);
    const int x = std::clamp(qRound(w * m_fraction), 0, w);
    m_beforeClip->setGeometry(0, 0, x, h);
    m_before->setGeometry(frame);
    m_marks->setGeometry(0, 0, w, h);
    m_marks->raise();
    m_marks->update();
}

void CompareSlider::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

void CompareSlider::follow(qreal x) {
    if (width() <= 0) return;
    setFraction(x / width());
}

void CompareSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    follow(event->position().x());
    event->accept();
}

void CompareSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    follow(event->position().x());
    event->accept();
}

void CompareSlider::paintTag(QPainter& painter, const QString& text, const QPointF& at,
                             Qt::Alignment side) {
    const QFont font = Typography::font(TextStyle::caption, QFont::Bold);
    const QSizeF t = QFontMetricsF(font).size(Qt::TextSingleLine, text);
    const QSizeF box(t.width() + 16, t.height() + 6);
    const QPointF topLeft(side & Qt::AlignRight ? at.x() - box.width() : at.x(),
                          at.y() - box.height());
    const QRectF r(topLeft, box);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DT::black(0.55));
    painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(r, Qt::AlignCenter, text);
    painter.restore();
}

}  // namespace kelmora
