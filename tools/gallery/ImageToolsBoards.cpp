// The image tools' window side: the replace-background sheet (empty, described, running) over
// the studio.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadialGradient>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "Boards.h"
#include "WindowShot.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/GlassSurface.h"
#include "app/design/Shape.h"
#include "app/design/SymbolView.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/generate/GenQueue.h"
#include "app/root/ContentView.h"
#include "app/tools/ImageToolActions.h"
#include "app/tools/ReplaceBackgroundSheet.h"
#include "app/window/WindowDialogs.h"

namespace kelmora::gallery {

namespace {

// A product shot: a glazed teal vase and a coral bowl on a warm studio sweep.
QImage productShot(QSize size) {
    // The image starts uninitialized, so the full-rect gradient fill below must come first; it
    // covers every pixel before anything else is drawn.
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Every coordinate below is a fraction of w and h, so the shot scales with the size it is
    // asked for. At 896×1152 the vase's neck starts at (358.4, 253.44).
    const qreal w = size.width(), h = size.height();
    QLinearGradient sweep(0, 0, 0, h);
    sweep.setColorAt(0, QColor(214, 196, 178));
    sweep.setColorAt(0.62, QColor(232, 218, 200));
    sweep.setColorAt(1, QColor(196, 176, 156));
    p.fillRect(img.rect(), sweep);
    // Soft shadows on the floor.
    QRadialGradient shadow(QPointF(w * 0.46, h * 0.8), w * 0.3);
    shadow.setColorAt(0, QColor(60, 40, 30, 110));
    shadow.setColorAt(1, QColor(60, 40, 30, 0));
    // With no pen set, every shape from here on is drawn without an outline.
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(QPointF(w * 0.46, h * 0.8), w * 0.32, h * 0.05);
    // The vase: a tall rounded body with a neck.
    QPainterPath vase;
    // The path runs from the left lip down the left side to the base at (0.46w, 0.80h), up the
    // right side to the right lip at (0.52w, 0.22h). closeSubpath then joins the two lips.
    vase.moveTo(w * 0.40, h * 0.22);
    vase.cubicTo(w * 0.40, h * 0.32, w * 0.28, h * 0.40, w * 0.28, h * 0.58);
    vase.cubicTo(w * 0.28, h * 0.74, w * 0.36, h * 0.80, w * 0.46, h * 0.80);
    vase.cubicTo(w * 0.56, h * 0.80, w * 0.64, h * 0.74, w * 0.64, h * 0.58);
    vase.cubicTo(w * 0.64, h * 0.40, w * 0.52, h * 0.32, w * 0.52, h * 0.22);
    vase.closeSubpath();
    // The gradient spans exactly the vase's widest extent, 0.28w to 0.64w, so the bright stop at
    // 0.35 falls left of centre.
    QLinearGradient glaze(w * 0.28, 0, w * 0.64, 0);
    glaze.setColorAt(0, QColor(18, 84, 92));
    glaze.setColorAt(0.35, QColor(46, 150, 156));
    glaze.setColorAt(1, QColor(12, 60, 70));
    p.setBrush(glaze);
    p.drawPath(vase);
    // A translucent white ellipse on the left flank gives the glaze its shine. The dark ellipse
    // after it sits on the lip at 0.22h and forms the opening.
    p.setBrush(QColor(255, 255, 255, 70));
    p.drawEllipse(QPointF(w * 0.37, h * 0.52), w * 0.025, h * 0.09);
    p.setBrush(QColor(10, 52, 60));
    p.drawEllipse(QPointF(w * 0.46, h * 0.22), w * 0.06, h * 0.012);
    // The bowl.
    QLinearGradient clay(0, h * 0.7, 0, h * 0.82);
    clay.setColorAt(0, QColor(236, 118, 96));
    clay.setColorAt(1, QColor(170, 70, 58));
    p.setBrush(clay);
    // drawChord angles are in sixteenths of a degree. The chord starts at 180° (nine o'clock) and
    // sweeps 180° counter-clockwise through six o'clock, so only the lower half of the ellipse is
    // filled, giving a bowl shape.
    p.drawChord(QRectF(w * 0.60, h * 0.62, w * 0.28, h * 0.2), 180 * 16, 180 * 16);
    return img;
}

// The newest image of the studio: the product shot, featured on the canvas.
void withProduct(ContentView& v) {
    // Home is hidden so the studio with its canvas is what the shot shows.
    v.state().workspace().setShowHome(false);
    StudioModel& model = v.model();
    const QString dir = model.service().store().projectDir(model.selectedProject());
    // The project folder is wiped and recreated so files from an earlier run do not stay on disk
    // next to vase.png.
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QSize size(896, 1152);
    productShot(size).save(QDir(dir).filePath(u"vase.png"_qs));
    // waitFor blocks until the registration coroutine finishes. That entry must exist before
    // openSheet reads the history.
    QCoro::waitFor(model.registerDerived(u"vase.png"_qs, size.width(), size.height(),
                                         u"Teal vase, studio light"_qs));
    // The canvas is sized to the picture before the fit is requested, so the fit works on the
    // 896×1152 frame.
    model.setWidth(size.width());
    model.setHeight(size.height());
    v.state().canvas().requestFit();
    pumpFor(80);
}

// The three sheet boards differ only in prompt and busy. The product is registered first because
// the sheet item is taken from history.constFirst(), which needs a non-empty history.
void openSheet(ContentView& v, const QString& prompt, bool busy) {
    withProduct(v);
    v.state().tools().setReplaceBgPrompt(prompt);
    v.state().overlays().setReplaceBgItem(v.model().history().constFirst());
    // A busy sheet also gets a job named "Background: " plus the prompt in the window's queue, so
    // the running state has a job behind it.
    if (busy) {
        v.state().tools().setReplaceBgBusy(true);
        GenQueue::forWindow(v.windowContext()).enqueueJob(u"Background: "_qs + prompt);
    }
    // The sheet may not exist, and the field may not be found. When both are present, the caret is
    // moved past the last character of the prompt.
    if (QDialog* sheet = v.dialogs()->replaceBackgroundSheet())
        if (auto* field = sheet->findChild<QPlainTextEdit*>()) field->moveCursor(QTextCursor::End);
    pumpFor(50);
}

}  // namespace

// Each Board pairs a name with a lambda. The window is built only when that lambda is called.
QList<Board> imageToolsBoards(const QString&) {
    return {
        {u"imagetools-replace-sheet-empty"_qs,
         [] { return windowShot([](ContentView& v) { openSheet(v, QString(), false); }); }},
        {u"imagetools-replace-sheet"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 openSheet(v, u"a sunlit marble studio, soft shadows, eucalyptus branches"_qs,
                           false);
             });
         }},
        {u"imagetools-replace-sheet-busy"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 openSheet(v, u"a sunlit marble studio, soft shadows, eucalyptus branches"_qs,
                           true);
             });
         }},
    };
}

}  // namespace kelmora::gallery
