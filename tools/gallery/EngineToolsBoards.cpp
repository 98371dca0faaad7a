// The engine-backed image tools in the whole window: the offer of a sharp upscale when a
// picture is too large for a creative one, and the tools' job cards and result toast on the
// canvas.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <qcoro/qcorotask.h>

#include "Boards.h"
#include "WindowShot.h"
#include "app/generate/GenQueue.h"
#include "app/root/ContentView.h"
#include "app/tools/Upscaler.h"

namespace kelmora::gallery {

namespace {

// A calm sea under a low sun.
QImage seascape(QSize size) {
    // The sky fills the top 55% of the height and the sea the rest, so together they cover every
    // pixel of the fresh RGB32 image. The sun is a radial glow centred on the horizon at 40% of
    // the width, with a radius of a fifth of the height, fading to transparent.
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    const qreal w = size.width(), h = size.height(), horizon = h * 0.55;
    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, QColor(32, 40, 92));
    sky.setColorAt(0.75, QColor(214, 120, 110));
    sky.setColorAt(1, QColor(250, 196, 140));
    p.fillRect(QRectF(0, 0, w, horizon), sky);
    QRadialGradient sun(QPointF(w * 0.4, horizon), h * 0.2);
    sun.setColorAt(0, QColor(255, 240, 200));
    sun.setColorAt(1, QColor(255, 200, 150, 0));
    p.fillRect(QRectF(0, 0, w, horizon), sun);
    QLinearGradient sea(0, horizon, 0, h);
    sea.setColorAt(0, QColor(120, 90, 120));
    sea.setColorAt(1, QColor(14, 28, 60));
    p.fillRect(QRectF(0, horizon, w, h - horizon), sea);
    // The glint pen is a sixtieth as thick as the image is high per five rows, never under 1
    // pixel: a 2048-high picture gets about 6.8, and one 300 high or less gets 1.
    p.setPen(QPen(QColor(255, 220, 180, 90), std::max(1.0, h / 300)));
    for (int i = 0; i < 16; ++i) {
        // The sixteen glints step down the sea from 5% to 95% of its depth and widen as they go.
        // Each is centred under the sun's x, with a half-width of 3% of the width at i = 0 and 3%
        // × 3.25 ≈ 9.75% at i = 15.
        const qreal y = horizon + (h - horizon) * (0.05 + i * 0.06);
        p.drawLine(QPointF(w * 0.4 - w * 0.03 * (1 + i * 0.15), y),
                   QPointF(w * 0.4 + w * 0.03 * (1 + i * 0.15), y));
    }
    return img;
}

// One picture in the selected project, featured on the canvas.
StoredGeneration withPicture(ContentView& v, const QString& name, QSize size) {
    // Leaving home comes first so the canvas is the view shown.
    v.state().workspace().setShowHome(false);
    StudioModel& model = v.model();
    const QString dir = model.service().store().projectDir(model.selectedProject());
    // Emptying the project folder and making it again leaves this one picture as the project's
    // only image on disk.
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    seascape(size).save(QDir(dir).filePath(name));
    // waitFor blocks here until the registration coroutine finishes, so the history holds the
    // picture before the model size and the fit are set.
    QCoro::waitFor(model.registerDerived(name, size.width(), size.height(), u"Sea at dusk"_qs));
    model.setWidth(size.width());
    model.setHeight(size.height());
    v.state().canvas().requestFit();
    pumpFor(80);
    // QList::value gives a default-constructed StoredGeneration if the history is still empty,
    // rather than reading out of range.
    return model.history().value(0);
}

}  // namespace

// The string argument is not used. Each board builds its window afresh when its function runs.
QList<Board> engineToolsBoards(const QString&) {
    return {
        {u"enginetools-upscale-offer"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 const StoredGeneration full =
                     withPicture(v, u"sea-full.png"_qs, QSize(2048, 2048));
                 // With no Upscaler in the window, the board shows just the featured picture.
                 Upscaler* upscaler = v.findChild<Upscaler*>();
                 if (!upscaler) return;
                 // The offer signal is emitted by hand with a 2048 × 2048 source, a factor of 2
                 // and the refusal text for that size. The offer appears without any upscale
                 // having run.
                 const QSize size(2048, 2048);
                 emit upscaler->sharpOffered(full, size, 2, Upscaler::creativeRefusedText(size));
             });
         }},
        {u"enginetools-jobs"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 withPicture(v, u"sea-wide.png"_qs, QSize(1344, 768));
                 // The queue shows one job of each outcome: one finished with an error message,
                 // one finished with no error, and one still running under the creative upscale's
                 // label.
                 const GenQueue queue = GenQueue::forWindow(v.windowContext());
                 const QUuid expand = queue.enqueueJob(
                     u"Expand left: seamless continuation of the scene, same style"_qs);
                 queue.finishJob(expand, u"The engine is busy with another generation."_qs);
                 const QUuid inpaint = queue.enqueueJob(u"Inpaint: a red door"_qs);
                 queue.finishJob(inpaint, std::nullopt);
                 queue.enqueueJob(Upscaler::creativeJobLabel);
                 // The toast reports a ×4 result at 4096 × 4096, and the 80 pumped after it let
                 // the cards and toast lay out before the shot.
                 v.showToast(Upscaler::sharpReadyText(4, 4096, 4096));
                 pumpFor(80);
             });
         }},
    };
}

}  // namespace kelmora::gallery
