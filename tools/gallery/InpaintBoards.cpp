// The inpaint editor over the whole window: a mask painted over part of the picture, the
// subject selected automatically, an edit running, and its result.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

#include <qcoro/qcorotask.h>

#include "Boards.h"
#include "WindowShot.h"
#include "app/canvas/SketchState.h"
#include "app/inpaint/InpaintCanvas.h"
#include "app/inpaint/InpaintLayer.h"
#include "app/inpaint/InpaintSession.h"
#include "app/root/ContentView.h"

namespace kelmora::gallery {

namespace {

// The base picture, the result picture and the registered entry all use this 1216×832 size.
constexpr QSize kPicture{1216, 832};

// A still life: a glazed vase of flowers on a wooden table against a soft plaster wall, lit
// from the left. `glaze` colours the vase (the result board shows another one).
QImage stillLife(const QColor& glaze, const QColor& petals) {
    QImage img(kPicture, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The table line sits at 0.7h, which is 582.4 px. The wall fills above it and the wood fills
    // below it.
    const qreal w = kPicture.width(), h = kPicture.height(), table = h * 0.7;
    QLinearGradient wall(0, 0, w, 0);
    wall.setColorAt(0, QColor(214, 200, 180));
    wall.setColorAt(1, QColor(150, 138, 124));
    p.fillRect(QRectF(0, 0, w, table), wall);
    QRadialGradient light(QPointF(w * 0.3, h * 0.25), w * 0.5);
    light.setColorAt(0, QColor(255, 244, 224, 110));
    light.setColorAt(1, QColor(255, 244, 224, 0));
    p.fillRect(QRectF(0, 0, w, table), light);
    QLinearGradient wood(0, table, 0, h);
    wood.setColorAt(0, QColor(122, 82, 52));
    wood.setColorAt(1, QColor(70, 44, 28));
    p.fillRect(QRectF(0, table, w, h - table), wood);
    p.setPen(QPen(QColor(60, 36, 22, 90), 2));
    // Nine grain lines are spaced 27 px apart, starting 18 px below the table line. Each line's
    // right end is offset by sin(i)·6, so i=0 stays level and i=1 drops about 5 px at the right
    // edge.
    for (int i = 0; i < 9; ++i) {
        const qreal y = table + 18 + i * 27;
        p.drawLine(QPointF(0, y), QPointF(w, y + std::sin(i) * 6));
    }
    // A 6 px strip from table−4 to table+2 forms the table's front edge.
    p.fillRect(QRectF(0, table - 4, w, 6), QColor(150, 108, 72));

    // The vase's shadow, the vase, its shine.
    const qreal cx = w * 0.55;
    p.setPen(Qt::NoPen);
    // The shadow is offset 70 px to the right of the vase, which matches light coming from the
    // upper left.
    QRadialGradient shadow(QPointF(cx + 70, table + 10), 190);
    shadow.setColorAt(0, QColor(30, 18, 10, 150));
    shadow.setColorAt(1, QColor(30, 18, 10, 0));
    p.setBrush(shadow);
    p.drawEllipse(QPointF(cx + 70, table + 10), 200, 36);
    QPainterPath vase;
    vase.moveTo(cx - 48, table - 300);
    vase.cubicTo(cx - 40, table - 240, cx - 150, table - 200, cx - 130, table - 90);
    vase.cubicTo(cx - 118, table - 20, cx - 70, table, cx, table);
    vase.cubicTo(cx + 70, table, cx + 118, table - 20, cx + 130, table - 90);
    vase.cubicTo(cx + 150, table - 200, cx + 40, table - 240, cx + 48, table - 300);
    vase.closeSubpath();
    // The body gradient spans cx−140 to cx+140. It runs from a lighter version of glaze on the
    // left, through the plain colour, to a much darker one on the right, so one glaze argument
    // yields a lit and a shaded side.
    QLinearGradient body(cx - 140, 0, cx + 140, 0);
    body.setColorAt(0, glaze.lighter(135));
    body.setColorAt(0.45, glaze);
    body.setColorAt(1, glaze.darker(220));
    p.setBrush(body);
    p.drawPath(vase);
    p.setBrush(QColor(255, 255, 255, 70));
    p.drawEllipse(QPointF(cx - 70, table - 150), 16, 60);

    // Stems and flowers.
    p.setPen(QPen(QColor(70, 110, 60), 6, Qt::SolidLine, Qt::RoundCap));
    // The six heads are placed relative to cx and the table. All of them sit above the vase mouth
    // at table−300.
    const QPointF heads[] = {{cx - 150, table - 420}, {cx - 40, table - 470},
                             {cx + 70, table - 440},  {cx + 165, table - 385},
                             {cx - 215, table - 345}, {cx + 10, table - 375}};
    for (const QPointF& head : heads) {
        // Each stem starts at (cx, table−290), just inside the mouth. It curves through a control
        // point halfway to its head, at table−360. NoBrush keeps the open path from being filled.
        QPainterPath stem(QPointF(cx, table - 290));
        stem.quadTo(QPointF((cx + head.x()) / 2, table - 360), head);
        p.setBrush(Qt::NoBrush);
        p.drawPath(stem);
    }
    // Stems are drawn in a separate pass first, so every blossom covers the stem ends.
    p.setPen(Qt::NoPen);
    for (const QPointF& head : heads) {
        // Eight petals are placed at 45° steps, each centred 30 px from the head. For example, k=0
        // gives (head.x+30, head.y) and k=2 gives (head.x, head.y+30).
        for (int k = 0; k < 8; ++k) {
            const qreal a = k * M_PI / 4;
            QRadialGradient petal(head + QPointF(std::cos(a) * 30, std::sin(a) * 30), 34);
            petal.setColorAt(0, petals.lighter(125));
            petal.setColorAt(1, petals);
            p.setBrush(petal);
            p.drawEllipse(head + QPointF(std::cos(a) * 30, std::sin(a) * 30), 26, 26);
        }
        // The yellow centre is drawn last so it lies over the inner ends of the petals.
        p.setBrush(QColor(250, 200, 70));
        p.drawEllipse(head, 20, 20);
    }
    return img;
}

// Writes the picture into the selected project, records it and opens the editor on it.
InpaintCanvas* openOn(ContentView& v, const QString& name, const QImage& picture) {
    StudioModel& model = v.model();
    const QString dir = model.service().store().projectDir(model.selectedProject());
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    picture.save(QDir(dir).filePath(name));
    const auto entry = QCoro::waitFor(
        model.registerDerived(name, kPicture.width(), kPicture.height(), u"Still life"_qs));
    if (!entry) return nullptr;
    v.state().workspace().setShowHome(false);
    // The base is set before the overlay is shown, so the editor opens on this entry.
    v.state().overlays().setInpaintBase(*entry);
    v.state().overlays().setShowInpaint(true);
    // value(0) yields null when the level has no widgets, and the cast then yields null as well.
    auto* layer = qobject_cast<InpaintLayer*>(v.overlays(OverlayLevel::inpaint).value(0));
    if (!layer) return nullptr;
    layer->settle();
    return layer->editor();
}

// A stroke through points given as fractions of the picture.
void stroke(SketchState& s, std::initializer_list<QPointF> points, double width, bool erase) {
    s.setBrush(width);
    const QColor color = erase ? QColor(Qt::black) : QColor(Qt::white);
    for (const QPointF& p : points) s.dragChanged(p, QSizeF(1, 1), color);
    s.dragEnded();
}

// What a user paints to replace the flowers: a few broad strokes over the blossoms, and a slip
// taken back with the eraser.
void paintFlowers(InpaintCanvas& editor) {
    SketchState& s = editor.session().mask();
    // The three paint strokes cover x 0.35–0.69 and y 0.13–0.31. That matches the flower heads,
    // which lie between x≈0.37–0.69 and y≈0.13–0.29 of the picture.
    stroke(s, {{0.35, 0.27}, {0.43, 0.19}, {0.52, 0.13}, {0.62, 0.15}, {0.69, 0.22}}, 0.12, false);
    stroke(s, {{0.36, 0.31}, {0.46, 0.26}, {0.58, 0.24}, {0.69, 0.26}}, 0.11, false);
    stroke(s, {{0.43, 0.22}, {0.52, 0.2}, {0.6, 0.21}}, 0.1, false);
    // A spill onto the vase's neck, taken back.
    stroke(s, {{0.5, 0.36}, {0.58, 0.35}}, 0.05, false);
    stroke(s, {{0.49, 0.37}, {0.59, 0.36}}, 0.07, true);
    // The brush goes back to its default so the editor shows the default size, not the eraser's
    // last width.
    s.setBrush(SketchState::defaultBrush);
    editor.promptField()->setText(u"a loose bouquet of white peonies and eucalyptus"_qs);
}

// The result is drawn only when the file is missing, so later runs reuse the one in scratchDir. It
// keeps the same glaze but swaps the red petals for near-white ones.
QString resultPicture(const QString& scratchDir) {
    const QString path = QDir(scratchDir).filePath(u"inpaint-result.png"_qs);
    if (!QFile::exists(path)) stillLife(QColor(48, 112, 126), QColor(246, 240, 236)).save(path);
    return path;
}

}  // namespace

QList<Board> inpaintBoards(const QString& scratchDir) {
    // The base picture is drawn once and captured by value in each board's lambdas.
    const QImage picture = stillLife(QColor(48, 112, 126), QColor(214, 74, 88));
    return {
        {u"inpaint-editor-empty"_qs,
         [picture] {
             return windowShot([picture](ContentView& v) { openOn(v, u"still.png"_qs, picture); });
         }},
        {u"inpaint-editor-painted"_qs,
         [picture] {
             return windowShot([picture](ContentView& v) {
                 if (InpaintCanvas* e = openOn(v, u"still.png"_qs, picture)) paintFlowers(*e);
             });
         }},
        {u"inpaint-editor-subject"_qs,
         [picture] {
             return windowShot([picture](ContentView& v) {
                 InpaintCanvas* e = openOn(v, u"still.png"_qs, picture);
                 if (!e) return;
                 // The automatic subject selection has to finish before the prompt is typed, so
                 // the shot shows both together.
                 QCoro::waitFor(e->session().magicSelectTask());
                 e->promptField()->setText(u"a hand-thrown stoneware jug with dried grasses"_qs);
             });
         }},
        {u"inpaint-editor-inpainting"_qs,
         [picture] {
             return windowShot([picture](ContentView& v) {
                 if (InpaintCanvas* e = openOn(v, u"still.png"_qs, picture)) paintFlowers(*e);
                 // Busy is set after the mask is painted, so the running edit appears over the
                 // painted mask.
                 v.state().overlays().setInpaintBusy(true);
             });
         }},
        {u"inpaint-editor-result"_qs,
         [picture, scratchDir] {
             // The result path is resolved when the board runs, before the window is built, and is
             // captured by value.
             const QString result = resultPicture(scratchDir);
             return windowShot([picture, result](ContentView& v) {
                 if (InpaintCanvas* e = openOn(v, u"still.png"_qs, picture)) paintFlowers(*e);
                 // The result URL is set after the strokes, so the result shows on top of the
                 // painted session.
                 v.state().overlays().setInpaintResultURL(result);
             });
         }},
    };
}

}  // namespace kelmora::gallery
