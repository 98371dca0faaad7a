#include "PhyllotaxisSpinner.h"

#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QtMath>
#include <algorithm>
#include <array>
#include <cmath>

#include "FrameBeat.h"
#include "Phyllotaxis.h"
#include "kit/Clock.h"

namespace kelmora {
namespace {

// The studio's reference moment: 1 January 2001, 00:00 UTC, in milliseconds since 1970.
constexpr qint64 kReferenceMs = 978307200000ll;

// A size whose cycle of frames would take more than this is drawn afresh each time.
constexpr qint64 kMostFrameBytes = 8ll << 20;

}  // namespace

// One size's frames at one pixel ratio, each drawn the first time it is shown.
struct SpinnerPictures {
    std::array<QImage, PhyllotaxisSpinner::framesPerCycle> frames;
};

namespace {

// The frames in use, by size and pixel ratio; an entry lives as long as a visible spinner holds it.
QHash<QPair<qint64, int>, std::weak_ptr<SpinnerPictures>>& framesInUse() {
    static QHash<QPair<qint64, int>, std::weak_ptr<SpinnerPictures>> all;
    return all;
}

int frameIndex(qint64 ms) {
    const double c = std::fmod(double(ms) / 1000.0, Phyllotaxis::kCycle) / Phyllotaxis::kCycle;
    const int index = int(std::floor((c < 0 ? c + 1 : c) * PhyllotaxisSpinner::framesPerCycle));
    return std::clamp(index, 0, PhyllotaxisSpinner::framesPerCycle - 1);
}

}  // namespace

PhyllotaxisSpinner::PhyllotaxisSpinner(qreal size, QWidget* parent, std::shared_ptr<Clock> clock)
    : QWidget(parent), m_size(size), m_clock(clock ? std::move(clock) : Clock::system()) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
}

bool PhyllotaxisSpinner::isAnimating() const {
    return FrameBeat::shared().has(this);
}

int PhyllotaxisSpinner::currentIndex() const {
    return frameIndex(m_clock->now().toMSecsSinceEpoch() - kReferenceMs);
}

SpinnerFrame PhyllotaxisSpinner::currentFrame() const {
    return Phyllotaxis::spinnerFrameAt(double(currentIndex()) / framesPerCycle);
}

QSize PhyllotaxisSpinner::sizeHint() const {
    const int side = qCeil(m_size) + 2 * Phyllotaxis::overhang(m_size);
    return {side, side};
}

void PhyllotaxisSpinner::paintFrame(QPainter& p, const SpinnerFrame& f) const {
    const QPointF centre = QRectF(rect()).center();
    p.setOpacity(f.opacity);
    p.translate(centre);
    p.rotate(f.rotation);
    p.translate(-centre);
    const QRectF square(centre - QPointF(m_size / 2, m_size / 2), QSizeF(m_size, m_size));
    Phyllotaxis::paint(p, square, f.progress);
}

std::shared_ptr<SpinnerPictures> PhyllotaxisSpinner::framesFor(qreal dpr) {
    // Only whole pixel ratios: there the widget starts on a whole device pixel, so a frame's
    // picture copied there holds the pixels drawing it there would make.
    if (dpr < 1 || dpr != std::floor(dpr)) return nullptr;
    const QSize pixels = size() * int(dpr);
    if (qint64(pixels.width()) * pixels.height() * 4 * framesPerCycle > kMostFrameBytes)
        return nullptr;
    const QPair<qint64, int> key(qRound64(m_size * 64), int(dpr));
    std::shared_ptr<SpinnerPictures> frames = framesInUse().value(key).lock();
    if (!frames) {
        frames = std::make_shared<SpinnerPictures>();
        framesInUse().insert(key, frames);
    }
    m_frames = frames;
    return frames;
}

void PhyllotaxisSpinner::paintEvent(QPaintEvent*) {
    const int index = currentIndex();
    const SpinnerFrame f = Phyllotaxis::spinnerFrameAt(double(index) / framesPerCycle);
    QPainter p(this);
    const QPaintDevice* device = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
    const qreal dpr = device ? device->devicePixelRatio() : 1.0;
    const std::shared_ptr<SpinnerPictures> frames = framesFor(dpr);
    if (!frames) {
        paintFrame(p, f);
        return;
    }
    // The dots over a clear picture, then the picture over what lies under the spinner: the
    // pixels of the dots laid there one by one, to within rounding (laying one picture over
    // another is associative).
    QImage& picture = frames->frames[size_t(index)];
    if (picture.isNull()) picture = Phyllotaxis::framePicture(size(), int(dpr), m_size, f);
    p.drawImage(QPointF(0, 0), picture);
}

void PhyllotaxisSpinner::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    FrameBeat::shared().join(this, [this] { update(); });
}

void PhyllotaxisSpinner::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    FrameBeat::shared().leave(this);
    // The last hidden spinner of a size lets its frames go.
    m_frames.reset();
}

}  // namespace kelmora
