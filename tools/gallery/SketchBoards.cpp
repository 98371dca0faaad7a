// The sketch editor over the whole window: empty, with a drawing, rendering, and with its result.
#include <QDir>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "Boards.h"
#include "WindowShot.h"
#include "app/canvas/SketchState.h"
#include "app/design/GlassTabs.h"
#include "app/root/ContentView.h"
#include "app/sketch/SketchCanvas.h"
#include "app/sketch/SketchLayer.h"
#include "app/sketch/SketchStylePicker.h"

namespace kelmora::gallery {

namespace {

// Shows the sketch overlay through the shared overlay state, then takes the first widget on the
// sketch level. It returns null when that level is empty (value(0) gives a null pointer) or when
// the widget is not a SketchLayer. Otherwise it settles the layer so the picture catches it at
// rest. Every caller checks for null before using it.
SketchLayer* openEditor(ContentView& v) {
    v.state().overlays().setShowSketch(true);
    auto* layer = qobject_cast<SketchLayer*>(v.overlays(OverlayLevel::sketch).value(0));
    if (layer) layer->settle();
    return layer;
}

// A stroke through points given on a 100 × 100 grid.
void stroke(SketchState& s, std::initializer_list<QPointF> points, double width,
            const QColor& color) {
    // Brush and colour are set before the points are fed in, so the whole stroke uses them. Each
    // point goes in as one drag step on a 100 × 100 size, so {50, 50} is the centre. dragEnded
    // closes the stroke, so the next call starts a new one. A one-point list, like the lamp's,
    // leaves a single dab.
    s.setBrush(width);
    s.setColor(color);
    for (const QPointF& p : points) s.dragChanged(p, QSizeF(100, 100), color);
    s.dragEnded();
}

// A lighthouse on a rock above the sea, with a moon and birds: what a user sketches in a minute.
void drawLighthouse(SketchState& s) {
    // The default colour serves as the outline ink, with blue for the water and amber for the
    // lamp.
    const QColor slate = SketchState::defaultColor();
    const QColor blue = QColor::fromRgbF(0.16f, 0.36f, 0.72f);
    const QColor amber = QColor::fromRgbF(0.93f, 0.62f, 0.16f);
    // Sea.
    stroke(s,
           {{4, 76},
            {14, 73},
            {24, 77},
            {34, 74},
            {44, 78},
            {54, 75},
            {64, 78},
            {74, 74},
            {84, 77},
            {96, 74}},
           0.014, blue);
    // A second, slightly thinner wave line lower down, between y 83 and 88, gives the sea some
    // depth.
    stroke(s, {{8, 86}, {20, 83}, {32, 87}, {44, 84}, {56, 88}, {68, 84}, {80, 87}, {92, 84}},
           0.012, blue);
    // Rock.
    stroke(s, {{40, 76}, {46, 66}, {54, 63}, {62, 64}, {70, 69}, {76, 76}}, 0.02, slate);
    // Tower.
    stroke(s, {{52, 64}, {54, 34}}, 0.02, slate);
    // The two walls lean inward, from x 52 and 64 at the base to x 54 and 62 at y 34, so the tower
    // narrows as it rises.
    stroke(s, {{64, 64}, {62, 34}}, 0.02, slate);
    stroke(s, {{53, 54}, {63, 54}}, 0.014, slate);
    stroke(s, {{53.5, 44}, {62.5, 44}}, 0.014, slate);
    // The lantern room's outline ends on its starting point {52, 34}, so it draws as a closed
    // shape.
    stroke(s, {{52, 34}, {64, 34}, {62, 27}, {54, 27}, {52, 34}}, 0.016, slate);
    // The roof peak sits at {58, 20}, centred over the lantern room.
    stroke(s, {{53, 27}, {58, 20}, {63, 27}}, 0.016, slate);
    // Light and its beams.
    stroke(s, {{58, 30.5}}, 0.04, amber);
    // The beams start just outside the lantern room: at x 65 on the right (two beams) and at x 51
    // on the left (one beam).
    stroke(s, {{65, 29}, {86, 22}}, 0.01, amber);
    stroke(s, {{65, 32}, {88, 34}}, 0.01, amber);
    stroke(s, {{51, 29}, {30, 22}}, 0.01, amber);
    // Moon and birds.
    stroke(
        s,
        {{22, 14}, {18, 16}, {16, 20}, {17, 25}, {21, 28}, {26, 28}, {22, 25}, {20, 20}, {22, 14}},
        0.016, slate);
    // Each bird is a zigzag that alternates between two heights.
    stroke(s, {{72, 12}, {75, 10}, {78, 12}, {81, 10}, {84, 12}}, 0.01, slate);
    stroke(s, {{80, 18}, {82, 16.5}, {84, 18}, {86, 16.5}, {88, 18}}, 0.009, slate);
    // Both are put back to their defaults once all strokes are drawn, so anything sketched
    // afterwards starts from the usual brush.
    s.setBrush(SketchState::defaultBrush);
    s.setColor(SketchState::defaultColor());
}

// A finished render to show in the result pane: a lighthouse at dusk, painted.
QString renderPicture(const QString& scratchDir) {
    // If the file is already in the scratch folder, its path is returned without painting, so the
    // picture is drawn at most once per scratch folder.
    const QString path = QDir(scratchDir).filePath(u"sketch-result.png"_qs);
    if (QFile::exists(path)) return path;
    // Every coordinate below is a fraction of this side. For example, the moon centre at 0.2 is
    // 153.6 pixels from the edge, and its radius of 0.09 is about 69 pixels.
    const int side = 768;
    QImage img(side, side, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The sky gradient stops at 0.75 of the height and keeps its last colour below that. The sea,
    // filled from 0.74, overlaps it by one hundredth.
    QLinearGradient sky(0, 0, 0, side * 0.75);
    sky.setColorAt(0, QColor(24, 28, 64));
    sky.setColorAt(0.55, QColor(112, 70, 130));
    sky.setColorAt(1, QColor(240, 150, 104));
    p.fillRect(img.rect(), sky);
    QRadialGradient moon(QPointF(side * 0.2, side * 0.2), side * 0.09);
    moon.setColorAt(0, QColor(255, 248, 225));
    moon.setColorAt(0.55, QColor(255, 240, 205));
    moon.setColorAt(1, QColor(255, 240, 205, 0));
    // With no pen, each shape is filled without an outline. That holds until a pen is set for the
    // reflection lines.
    p.setPen(Qt::NoPen);
    p.setBrush(moon);
    p.drawEllipse(QPointF(side * 0.2, side * 0.2), side * 0.09, side * 0.09);
    QLinearGradient sea(0, side * 0.74, 0, side);
    sea.setColorAt(0, QColor(60, 72, 128));
    sea.setColorAt(1, QColor(14, 20, 44));
    p.fillRect(QRectF(0, side * 0.74, side, side * 0.26), sea);
    // The beam is translucent (alpha 60) and is drawn before the rock and tower, so they paint
    // over its start at the lamp.
    p.setBrush(QColor(255, 190, 120, 60));
    QPainterPath beam;
    beam.moveTo(side * 0.58, side * 0.3);
    beam.lineTo(side, side * 0.14);
    beam.lineTo(side, side * 0.4);
    beam.closeSubpath();
    p.drawPath(beam);
    QPainterPath rock;
    rock.moveTo(side * 0.36, side * 0.78);
    // A single cubic curve is closed back to its start, which gives the rock a flat base at 0.78.
    rock.cubicTo(side * 0.44, side * 0.62, side * 0.66, side * 0.6, side * 0.8, side * 0.78);
    rock.closeSubpath();
    p.setBrush(QColor(30, 26, 38));
    p.drawPath(rock);
    QPainterPath tower;
    tower.moveTo(side * 0.52, side * 0.66);
    tower.lineTo(side * 0.545, side * 0.34);
    tower.lineTo(side * 0.615, side * 0.34);
    tower.lineTo(side * 0.64, side * 0.66);
    tower.closeSubpath();
    // The gradient runs across the tower's base width, from light on the left to dark on the
    // right, to shade it.
    QLinearGradient towerFill(side * 0.52, 0, side * 0.64, 0);
    towerFill.setColorAt(0, QColor(236, 228, 220));
    towerFill.setColorAt(1, QColor(150, 138, 150));
    p.setBrush(towerFill);
    p.drawPath(tower);
    // Two red bands drawn over the tower body.
    p.setBrush(QColor(190, 60, 64));
    p.drawRect(QRectF(side * 0.535, side * 0.5, side * 0.093, side * 0.05));
    p.drawRect(QRectF(side * 0.545, side * 0.4, side * 0.072, side * 0.04));
    // The dark lantern room sits above the tower top at 0.34.
    p.setBrush(QColor(40, 34, 48));
    p.drawRect(QRectF(side * 0.535, side * 0.26, side * 0.09, side * 0.08));
    // The glow is centred where the beam begins (0.58, 0.3), so the beam appears to come out of
    // the lamp.
    QRadialGradient lamp(QPointF(side * 0.58, side * 0.3), side * 0.07);
    lamp.setColorAt(0, QColor(255, 236, 170));
    lamp.setColorAt(1, QColor(255, 200, 120, 0));
    p.setBrush(lamp);
    p.drawEllipse(QPointF(side * 0.58, side * 0.3), side * 0.07, side * 0.07);
    p.setPen(QPen(QColor(250, 200, 150, 90), 2));
    // Nine reflection lines run from 0.79 down to 0.79 + 8 × 0.022 = 0.966 of the side. Their left
    // ends cycle through 0.45, 0.48 and 0.51 (i % 3), and their right ends alternate between 0.7
    // and 0.66 (i % 2). For example, i = 4 gives y ≈ 674 pixels, running from 0.48 to 0.7.
    for (int i = 0; i < 9; ++i) {
        const qreal y = side * (0.79 + i * 0.022);
        p.drawLine(QPointF(side * (0.45 + (i % 3) * 0.03), y),
                   QPointF(side * (0.7 - (i % 2) * 0.04), y));
    }
    // The painter is ended before saving, so every stroke is in the image when it is written.
    p.end();
    img.save(path);
    return path;
}

// Fills the editor the same way for every board that needs content: the lighthouse strokes, a
// prompt, and the second style.
void dressEditor(SketchCanvas& editor) {
    drawLighthouse(editor.sketch());
    editor.promptField()->setText(u"a lighthouse on a rocky island at dusk, moonlit sea"_qs);
    editor.stylePicker()->setStyleIndex(1);
}

}  // namespace

// Each board pairs a name with a function that builds its picture when it is called. Nothing is
// opened or rendered until that function runs.
QList<Board> sketchBoards(const QString& scratchDir) {
    return {
        {u"sketch-editor-empty"_qs,
         [] { return windowShot([](ContentView& v) { openEditor(v); }); }},
        {u"sketch-editor-drawing"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 // The editor is dressed only if the sketch layer was found; otherwise the shot
                 // shows whatever the window has.
                 if (SketchLayer* layer = openEditor(v)) dressEditor(*layer->editor());
             });
         }},
        {u"sketch-editor-styles"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 SketchLayer* layer = openEditor(v);
                 if (!layer) return;
                 dressEditor(*layer->editor());
                 // The picker is clicked after dressing, so the picture is taken with whatever the
                 // click opens over the filled editor.
                 layer->editor()->stylePicker()->click();
             });
         }},
        {u"sketch-editor-refining"_qs,
         [scratchDir] {
             // The picture is painted, or found in the cache, before the window shot starts. Only
             // its path goes into the shot.
             const QString picture = renderPicture(scratchDir);
             return windowShot([picture](ContentView& v) {
                 SketchLayer* layer = openEditor(v);
                 if (!layer) return;
                 dressEditor(*layer->editor());
                 // The busy flag is raised on the shared overlay state after the editor is
                 // dressed.
                 v.state().overlays().setSketchBusy(true);
             });
         }},
        {u"sketch-editor-result"_qs,
         [scratchDir] {
             const QString picture = renderPicture(scratchDir);
             return windowShot([picture](ContentView& v) {
                 SketchLayer* layer = openEditor(v);
                 if (!layer) return;
                 dressEditor(*layer->editor());
                 // The speed tabs are selected and then settled, so the picture does not catch
                 // them mid-animation.
                 layer->editor()->speedTabs()->setSelection(true);
                 layer->editor()->speedTabs()->settle();
                 // The result path is set last, once the editor already holds its drawing and
                 // prompt.
                 v.state().overlays().setSketchResultURL(picture);
             });
         }},
    };
}

}  // namespace kelmora::gallery
