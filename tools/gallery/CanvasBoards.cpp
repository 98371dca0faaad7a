// The canvas area in its states, as whole windows: empty, an image at fit, zoomed in, comparing
// two images, the busy card, the project menu and the edit set-up dialog.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

#include <qcoro/qcorotask.h>

#include "Boards.h"
#include "WindowShot.h"
#include "app/canvas/CanvasArea.h"
#include "app/canvas/CanvasStage.h"
#include "app/canvas/CanvasTopBar.h"
#include "app/canvas/ZoomableCanvas.h"
#include "app/generate/GenInfoOverlay.h"
#include "app/generate/GenQueue.h"
#include "app/generate/QueueOverlay.h"
#include "app/root/ContentView.h"
#include "app/window/RightModule.h"
#include "app/window/WorkspaceArea.h"

namespace kelmora::gallery {

namespace {

// A lake at golden hour: sky, sun, two mountain ridges and their reflection.
QColor hsl(qreal hue, qreal s, qreal l) {
    // fmod wraps hues past 1 back into range, so hue 0.72 plus 0.6 gives 0.32 rather than 1.32.
    return QColor::fromHslF(float(std::fmod(hue, 1.0)), float(s), float(l));
}

// Paints a synthetic landscape in layers, each drawn over the last: a sky gradient, a sun glow, a
// far ridge and a nearer, darker ridge. A mirrored, darkened copy of the upper part then forms the
// lake, with glints under the sun. hue shifts the sky and ridge colours, and the result is the
// same for a given size and hue.
QImage landscape(QSize size, qreal hue) {
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The horizon sits at 58% of the height, which is 445.44 for an image 768 pixels high.
    const qreal w = size.width(), h = size.height(), horizon = h * 0.58;
    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, hsl(hue, 0.45, 0.22));
    sky.setColorAt(0.7, hsl(hue + 0.08, 0.7, 0.55));
    sky.setColorAt(1, hsl(0.09, 0.9, 0.72));
    p.fillRect(QRectF(0, 0, w, horizon), sky);
    // The glow is centred 62% across and 8% of the height above the horizon, with a radius of 22%
    // of the height. Filling only the sky rectangle keeps it above the horizon.
    QRadialGradient sun(QPointF(w * 0.62, horizon - h * 0.08), h * 0.22);
    sun.setColorAt(0, QColor(255, 236, 190));
    sun.setColorAt(0.25, QColor(255, 200, 120, 200));
    sun.setColorAt(1, QColor(255, 160, 90, 0));
    p.fillRect(QRectF(0, 0, w, horizon), sun);
    const auto ridge = [&](qreal base, qreal amp, qreal seed, QColor colour) {
        QPainterPath path(QPointF(0, horizon));
        for (int i = 0; i <= 40; ++i) {
            const qreal x = w * i / 40.0;
            // sin·cos stays within -1 to 1, so the factor runs from 0.1 to 1. With h = 768, the
            // far ridge rises between about 17 and 169 pixels above the horizon.
            const qreal y = base - amp * (0.55 + 0.45 * std::sin(i * 0.7 + seed) *
                                                     std::cos(i * 0.23 + seed * 2));
            path.lineTo(x, y);
        }
        path.lineTo(w, horizon);
        path.closeSubpath();
        p.fillPath(path, colour);
        return path;
    };
    // The taller, lighter ridge goes first so that the lower, darker one is painted in front of
    // it.
    ridge(horizon, h * 0.22, 1.3, hsl(hue + 0.6, 0.25, 0.3));
    ridge(horizon, h * 0.12, 4.1, hsl(hue + 0.55, 0.3, 0.18));
    // The lake mirrors the sky, darker and blurred by ripples.
    QImage top = img.copy(0, 0, size.width(), int(horizon)).mirrored(false, true);
    p.setOpacity(0.75);
    p.drawImage(QRectF(0, horizon, w, h - horizon), top);
    p.setOpacity(1);
    // A translucent dark blue wash over the reflection, drawn at full opacity after the reset.
    p.fillRect(QRectF(0, horizon, w, h - horizon), QColor(10, 20, 40, 90));
    p.setPen(QPen(QColor(255, 230, 190, 70), 2));
    // Fourteen glints run from 10% to 88% of the lake's depth, wobbling within 5% of the width
    // around the sun's x. Their half-length grows from 4% of the width for the first to 9.2% for
    // the last.
    for (int i = 0; i < 14; ++i) {
        const qreal y = horizon + (h - horizon) * (0.1 + i * 0.06);
        const qreal x = w * 0.62 + std::sin(i * 1.7) * w * 0.05;
        p.drawLine(QPointF(x - w * 0.04 * (1 + i * 0.1), y),
                   QPointF(x + w * 0.04 * (1 + i * 0.1), y));
    }
    return img;
}

// Writes an image into the selected project and records it in the history.
void addImage(ContentView& v, const QString& name, QSize size, qreal hue) {
    StudioModel& model = v.model();
    // This is the folder of the currently selected project. mkpath creates it, because saving into
    // a missing folder fails.
    const QString dir = model.service().store().projectDir(model.selectedProject());
    QDir().mkpath(dir);
    // The image format follows the file name's suffix.
    landscape(size, hue).save(QDir(dir).filePath(name));
    // waitFor runs the coroutine to completion here, so the image is registered in the history
    // before the caller goes on.
    QCoro::waitFor(
        model.registerDerived(name, size.width(), size.height(), u"Lake at golden hour"_qs));
}

CanvasArea* area(ContentView& v) {
    // qobject_cast yields null if the workspace's canvas area is not a CanvasArea, and
    // settleCanvas checks for that before using it.
    return qobject_cast<CanvasArea*>(v.workspaceArea()->canvasArea());
}

// The studio with two images, the newest featured and the area set to its size.
void withImages(ContentView& v) {
    v.state().workspace().setShowHome(false);
    // Every board starts from the same two images.
    QDir(v.model().service().store().projectDir(v.model().selectedProject())).removeRecursively();
    // older.png is registered before newest.png, and their different hues make the two images
    // differ.
    addImage(v, u"older.png"_qs, QSize(1344, 768), 0.62);
    addImage(v, u"newest.png"_qs, QSize(1344, 768), 0.72);
    // The generation size is set to the images' own 1344×768.
    v.model().setWidth(1344);
    v.model().setHeight(768);
    // As when an image is chosen: the view frames it.
    v.state().canvas().requestFit();
    pumpFor(50);
}

void settleCanvas(ContentView& v) {
    pumpFor(50);
    // settle runs only when a CanvasArea is found.
    if (CanvasArea* a = area(v)) a->stage()->canvas()->settle();
}

// A single local model that supports a negative prompt. Boards pass it to setEngineModels and then
// select it by the same id.
ModelInfo localModel() {
    ModelInfo m;
    m.id = u"juggernaut_xl_q6p.ckpt"_qs;
    m.providerID = u"local"_qs;
    m.displayName = u"Juggernaut XL"_qs;
    m.kind = ModelKind::local;
    m.capabilities.supportsNegativePrompt = true;
    return m;
}

}  // namespace

// The photo workspace at the smallest and a large window size: the home page, the empty
// canvas, the canvas with an image, a few finished jobs and both panels open, comparing two
// images, and a run going.
static QList<Board> windowSizeBoards() {
    QList<Board> out;
    // Each size yields seven boards whose names end in a tag such as "-1080x720", fourteen in all.
    // size is captured by value in each board because the loop variable is gone by the time a
    // board runs.
    for (const QSize size : {QSize(1080, 720), QSize(1920, 1080)}) {
        const QString tag = u"-%1x%2"_qs.arg(size.width()).arg(size.height());
        // An empty set-up leaves the window as it opens.
        out.append({u"window-home"_qs + tag, [size] { return windowShot({}, size); }});
        out.append({u"window-canvas-empty"_qs + tag, [size] {
                        return windowShot(
                            [](ContentView& v) {
                                v.state().workspace().setShowHome(false);
                                settleCanvas(v);
                            },
                            size);
                    }});
        // Online, both panels open: the card's sample-prompt button clear of the controls.
        out.append({u"window-canvas-empty-panels"_qs + tag, [size] {
                        return windowShot(
                            [](ContentView& v) {
                                v.state().workspace().setShowHome(false);
                                // The engine is marked online before the panels open.
                                v.engine().setOnline(true);
                                v.state().workspace().setShowLeftPanel(true);
                                v.state().workspace().setShowRightPanel(true);
                                v.workspaceArea()->rightModule()->settle();
                                pumpFor(400);
                                settleCanvas(v);
                            },
                            size);
                    }});
        out.append({u"window-photo"_qs + tag, [size] {
                        return windowShot(
                            [](ContentView& v) {
                                withImages(v);
                                v.model().setEngineModels({localModel()});
                                v.model().setSelectedModelID(localModel().id);
                                v.state().workspace().setShowLeftPanel(true);
                                v.state().workspace().setShowRightPanel(true);
                                // Both jobs are enqueued and finished at once, each passing
                                // std::nullopt to finishJob.
                                const GenQueue queue = GenQueue::forWindow(v.windowContext());
                                for (const QString& label :
                                     {u"Lake at golden hour"_qs, u"Harbour at dusk"_qs})
                                    queue.finishJob(queue.enqueueJob(label), std::nullopt);
                                settleCanvas(v);
                            },
                            size);
                    }});
        // Comparing, both panels open: the tags and the divider clear of the bars.
        out.append({u"window-comparing"_qs + tag, [size] {
                        return windowShot(
                            [](ContentView& v) {
                                withImages(v);
                                v.state().workspace().setShowLeftPanel(true);
                                v.state().workspace().setShowRightPanel(true);
                                v.workspaceArea()->rightModule()->settle();
                                // Compare mode is turned on after the right module settles, and
                                // events are then pumped before the canvas settles.
                                v.state().canvas().setCompareMode(true);
                                pumpFor(400);
                                settleCanvas(v);
                            },
                            size);
                    }});
        // The first run going, both panels open: its information, taller than the one job
        // card, and the fitted image clear of each other.
        out.append({u"window-running-one-job"_qs + tag, [size] {
                        return windowShot(
                            [](ContentView& v) {
                                withImages(v);
                                v.model().setEngineModels({localModel()});
                                v.model().setSelectedModelID(localModel().id);
                                v.state().workspace().setShowLeftPanel(true);
                                v.state().workspace().setShowRightPanel(true);
                                v.workspaceArea()->rightModule()->settle();
                                // Generating is switched on, and one job is enqueued and left
                                // unfinished.
                                v.model().setIsGenerating(true);
                                GenQueue::forWindow(v.windowContext())
                                    .enqueueJob(u"Harbour at dusk, long exposure"_qs);
                                pumpFor(50);
                                // After one pump, every GenInfoOverlay and QueueOverlay in the
                                // window is settled. Only then is a fit requested again for the
                                // canvas.
                                for (auto* info : v.findChildren<GenInfoOverlay*>()) info->settle();
                                for (auto* cards : v.findChildren<QueueOverlay*>()) cards->settle();
                                v.state().canvas().requestFit();
                                settleCanvas(v);
                            },
                            size);
                    }});
        // A run going, both panels open: its information beside the job cards.
        out.append({u"window-running"_qs + tag, [size] {
                        return windowShot(
                            [](ContentView& v) {
                                withImages(v);
                                v.model().setEngineModels({localModel()});
                                v.model().setSelectedModelID(localModel().id);
                                v.state().workspace().setShowLeftPanel(true);
                                v.state().workspace().setShowRightPanel(true);
                                v.workspaceArea()->rightModule()->settle();
                                const GenQueue queue = GenQueue::forWindow(v.windowContext());
                                // Unlike window-running-one-job, one job is finished before
                                // generating is switched on, so the queue holds a finished job
                                // beside the open one.
                                queue.finishJob(queue.enqueueJob(u"Lake at golden hour"_qs),
                                                std::nullopt);
                                v.model().setIsGenerating(true);
                                queue.enqueueJob(u"Harbour at dusk, long exposure"_qs);
                                pumpFor(50);
                                for (auto* info : v.findChildren<GenInfoOverlay*>()) info->settle();
                                for (auto* cards : v.findChildren<QueueOverlay*>()) cards->settle();
                                settleCanvas(v);
                            },
                            size);
                    }});
    }
    return out;
}

QList<Board> canvasBoards(const QString&) {
    // The window-size boards come first, followed by the fixed boards, which call windowShot
    // without a size.
    return windowSizeBoards() + QList<Board>{
        {u"canvas-empty"_qs,
         [] {
             return windowShot([](ContentView& v) { v.state().workspace().setShowHome(false); });
         }},
        {u"canvas-image-fit"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 withImages(v);
                 settleCanvas(v);
             });
         }},
        {u"canvas-zoomed"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 withImages(v);
                 // The generation size is changed to 768×512, and events are pumped before genRect
                 // is read.
                 v.model().setWidth(768);
                 v.model().setHeight(512);
                 pumpFor(50);
                 ZoomableCanvas* canvas = area(v)->stage()->canvas();
                 const QRectF g = canvas->genRect();
                 // Zooms to 1.5 about the point that fromBoard gives for the generation
                 // rectangle's top-left corner.
                 canvas->zoomTo(1.5, canvas->fromBoard(g.topLeft()));
                 settleCanvas(v);
             });
         }},
        {u"canvas-comparing"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 withImages(v);
                 v.state().canvas().setCompareMode(true);
                 // Only events are pumped here; the canvas is not settled as it is in the other
                 // boards.
                 pumpFor(200);
             });
         }},
        {u"canvas-busy"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 withImages(v);
                 v.model().setEngineModels({localModel()});
                 v.model().setSelectedModelID(localModel().id);
                 v.model().setIsGenerating(true);
                 // The job is labelled with the model's display name and left unfinished while
                 // generating is on.
                 GenQueue::forWindow(v.windowContext()).enqueueJob(u"Juggernaut XL"_qs);
                 settleCanvas(v);
             });
         }},
        {u"canvas-project-menu"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 withImages(v);
                 settleCanvas(v);
                 // The menu is opened as the last step, after the canvas settles.
                 area(v)->topBar()->openProjectMenu();
             });
         }},
        {u"canvas-project-menu-keys"_qs,
         [] {
             // Worked from the keyboard: the row below the selected project has the keys.
             return windowShot([](ContentView& v) {
                 withImages(v);
                 settleCanvas(v);
                 // Drawn unseen, the window is made the active one by hand so the keys reach it.
                 QApplication::setActiveWindow(v.window());
                 area(v)->topBar()->openProjectMenu();
                 // A stack event works here because sendEvent delivers it synchronously and does
                 // not take ownership. With no focus widget, nothing is sent.
                 QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
                 if (QWidget* focus = QApplication::focusWidget())
                     QApplication::sendEvent(focus, &down);
             });
         }},
        {u"canvas-dialog-edit-setup"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 withImages(v);
                 settleCanvas(v);
                 // constFirst needs a non-empty history, which withImages provides by registering
                 // two images.
                 v.state().overlays().setConfirmEditDownload(v.model().history().constFirst());
             });
         }},
    };
}

}  // namespace kelmora::gallery
