// The version history, the image information and the image menu, photographed in the whole
// window with a project of placeholder pictures made for the board (a few days of images).
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScrollArea>
#include <cmath>

#include "Boards.h"
#include "WindowShot.h"
#include "app/history/ThumbnailGrid.h"
#include "app/history/VersionGrid.h"
#include "app/root/ContentView.h"
#include "app/tools/ToolsPanel.h"
#include "app/window/RightModule.h"
#include "app/window/WorkspaceArea.h"
#include "kit/ProjectName.h"

namespace kelmora::gallery {

namespace {

// A small landscape in one of a few palettes: sky, sun, two ridges and water.
QImage scene(int variant, QSize size) {
    // The six colours of one landscape, from the top of the sky down to the water.
    struct Palette {
        QColor top, horizon, sun, far, near, water;
    };
    static const Palette palettes[] = {
        {QColor(36, 48, 96), QColor(236, 142, 104), QColor(255, 214, 150), QColor(92, 64, 98),
         QColor(40, 30, 52), QColor(70, 60, 110)},
        {QColor(18, 60, 92), QColor(120, 196, 210), QColor(250, 250, 230), QColor(40, 104, 110),
         QColor(18, 58, 66), QColor(40, 120, 140)},
        {QColor(70, 30, 80), QColor(250, 120, 150), QColor(255, 230, 190), QColor(120, 50, 90),
         QColor(60, 22, 56), QColor(150, 70, 120)},
        {QColor(20, 24, 40), QColor(70, 90, 150), QColor(230, 236, 255), QColor(40, 50, 80),
         QColor(16, 20, 34), QColor(50, 64, 110)},
        {QColor(60, 90, 60), QColor(220, 210, 140), QColor(255, 246, 200), QColor(90, 120, 70),
         QColor(40, 64, 40), QColor(110, 140, 100)},
        {QColor(90, 40, 20), QColor(250, 170, 80), QColor(255, 240, 200), QColor(140, 70, 40),
         QColor(70, 34, 20), QColor(180, 100, 60)},
    };
    // The palette cycles every 6 variants, the sun's x every 5 and its y every 3, so a palette and
    // sun position repeat together only every 30 variants. Variant 7 takes palette 1.
    const Palette& c = palettes[variant % 6];
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height();
    QLinearGradient sky(0, 0, 0, h * 0.62);
    sky.setColorAt(0, c.top);
    sky.setColorAt(1, c.horizon);
    p.fillRect(img.rect(), sky);
    // The sun's x is 25% of the width plus 10% per step of `variant % 5`, and its y is 34% plus 4%
    // per step of `variant % 3`. For variant 3, that gives (0.55w, 0.34h).
    const QPointF sun(w * (0.25 + 0.1 * (variant % 5)), h * (0.34 + 0.04 * (variant % 3)));
    QRadialGradient glow(sun, w * 0.35);
    glow.setColorAt(0, QColor(c.sun.red(), c.sun.green(), c.sun.blue(), 170));
    glow.setColorAt(1, QColor(c.sun.red(), c.sun.green(), c.sun.blue(), 0));
    p.fillRect(img.rect(), glow);
    p.setBrush(c.sun);
    p.setPen(Qt::NoPen);
    p.drawEllipse(sun, w * 0.07, w * 0.07);
    // Each ridge traces 41 points across the width at heights given as fractions of the image
    // height. Starting at the bottom-left and closing at the bottom-right fills everything under
    // the curve.
    auto ridge = [&](qreal base, qreal amp, qreal phase, const QColor& col) {
        QPainterPath path(QPointF(0, h));
        for (int x = 0; x <= 40; ++x) {
            const qreal fx = x / 40.0;
            const qreal y = base + amp * std::sin(fx * 6.2 + phase) * std::cos(fx * 2.3 + phase);
            path.lineTo(fx * w, h * y);
        }
        path.lineTo(w, h);
        path.closeSubpath();
        p.fillPath(path, col);
    };
    // The far ridge is drawn first and higher (0.58), so the nearer one (0.68) covers its lower
    // part.
    ridge(0.58, 0.08, variant * 1.3, c.far);
    ridge(0.68, 0.06, variant * 0.7 + 2, c.near);
    QLinearGradient water(0, h * 0.8, 0, h);
    water.setColorAt(0, c.water);
    water.setColorAt(1, c.near);
    // The water band covers the bottom 20%, over both ridges, and fades into the near ridge's
    // colour.
    p.fillRect(QRectF(0, h * 0.8, w, h * 0.2), water);
    return img;
}

// `hoursAgo` sets the entry's creation time back from the window clock's now, and `size` is the
// size recorded in the manifest.
struct Sample {
    QString prompt;
    int hoursAgo;
    QSize size;
};

// Writes the pictures and the manifest into the window's selected project, newest first.
void writeProject(ContentView& view, const QList<Sample>& samples) {
    StudioModel& model = view.model();
    const GenerationStore store = model.service().store();
    const QString dir = store.projectDir(model.selectedProject());
    // Every board starts from its own project (the boards share one scratch home).
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QDateTime now = view.context().clock().now();
    // The loop runs from the last sample to the first, prepending each entry, so sample 0 ends up
    // at the head of the manifest as the newest.
    for (qsizetype i = samples.size() - 1; i >= 0; --i) {
        const Sample& s = samples[i];
        StoredGeneration g;
        // The ids "sample-N" are what the boards use to feature or target a picture. The file
        // index is zero-padded to four digits.
        g.id = QStringLiteral("sample-%1").arg(i);
        g.file = QStringLiteral("20261212-%1_sample.png").arg(i, 4, 10, QLatin1Char('0'));
        g.project = ProjectName::sanitize(model.selectedProject());
        g.prompt = s.prompt;
        // The fields vary by index. Every third sample (0, 3, 6, 9, 12) has a negative prompt.
        // Guidance is 4.5 on even indices and 3.5 on odd ones. Indices 3, 7 and 11 name the other
        // model. The seed for i = 2 is 1000 + 7919 × 2 = 16838.
        g.negativePrompt = i % 3 == 0 ? std::optional<QString>(QStringLiteral("blurry, low "
                                                                              "contrast, text"))
                                      : std::nullopt;
        g.width = s.size.width();
        g.height = s.size.height();
        g.steps = 28;
        g.guidance = i % 2 ? 3.5 : 4.5;
        g.seed = 1000 + 7919 * i;
        g.modelID =
            i % 4 == 3 ? QStringLiteral("gpt-image-1") : QStringLiteral("flux_2_klein_4b_q6p.ckpt");
        g.providerID = QStringLiteral("local");
        g.elapsed = 9.4 + i;
        // The 64-bit constant keeps the seconds product out of int arithmetic. For 700 hours ago,
        // the offset is 2,520,000 seconds.
        g.createdAt = now.addSecs(-3600ll * s.hoursAgo);
        // The picture is stored at a quarter of the recorded size (1216 × 832 becomes 304 × 208)
        // while the manifest keeps the full size.
        scene(int(i), s.size / 4).save(QDir(dir).filePath(g.file));
        GenerationStore::prependEntry(dir, g);
    }
    // After the refresh, the first wait holds until the history has one entry per sample, which is
    // zero for an empty list. The second has a predicate that is never true, so it just runs
    // events until its limit of 50.
    model.refresh();
    pumpUntil([&] { return model.history().size() == samples.size(); });
    pumpUntil([] { return false; }, 50);
}

// There are thirteen samples, listed newest first to match their indices. They run from now to 700
// hours back and cycle through square, landscape and portrait sizes. The static list is built once
// and shared by the boards.
const QList<Sample>& fewDays() {
    static const QList<Sample> list = {
        {QStringLiteral("a lighthouse on a cliff at dusk, waves breaking below, 35 mm film"),
         0,
         {1024, 1024}},
        {QStringLiteral("alpine lake at sunrise, mist over the water, pines"), 1, {1216, 832}},
        {QStringLiteral("neon city street in the rain, reflections, cinematic"), 2, {832, 1216}},
        {QStringLiteral("desert dunes under a violet sky, long shadows"), 3, {1024, 1024}},
        {QStringLiteral("a red fox in fresh snow, soft morning light"), 5, {1024, 1024}},
        {QStringLiteral("lighthouse keeper's cottage, warm windows, storm clouds"),
         27,
         {1216, 832}},
        {QStringLiteral("fjord with a small red boat, overcast"), 30, {1024, 1024}},
        {QStringLiteral("terraced rice fields at golden hour, aerial view"), 60, {832, 1216}},
        {QStringLiteral("an old lighthouse in fog, black and white"), 80, {1024, 1024}},
        {QStringLiteral("canyon river at noon, turquoise water"), 110, {1216, 832}},
        {QStringLiteral("autumn forest path, scattered leaves, 85 mm"), 400, {1024, 1024}},
        {QStringLiteral("lavender fields in Provence, evening"), 500, {1024, 1024}},
        {QStringLiteral("volcanic beach with black sand and white surf"), 700, {1216, 832}},
    };
    return list;
}

// This returns null when the workspace has no right module or the module holds no ToolsPanel.
ToolsPanel* panelOf(ContentView& view) {
    RightModule* module = view.workspaceArea()->rightModule();
    return module ? module->findChild<ToolsPanel*>() : nullptr;
}

// Shows the photo workspace with the project written and every thumbnail decoded.
ToolsPanel* openStudio(ContentView& view, const QList<Sample>& samples) {
    // The pending events run once the home page is left, so the workspace and its panel exist
    // before the project is written.
    view.state().workspace().setShowHome(false);
    QCoreApplication::processEvents();
    writeProject(view, samples);
    ToolsPanel* panel = panelOf(view);
    // Callers treat a null panel as a window without the tools and skip the steps that need it.
    if (!panel) return nullptr;
    pumpUntil([&] { return panel->versionGrid()->thumbnails()->visibleReady(); });
    panel->settle();
    return panel;
}

// The window with a menu drawn where it opened (the window shot draws dialogs only).
QWidget* withMenu(QWidget* shot, const QImage& menu, QPoint at) {
    // Only a shot that is a QLabel with a pixmap can take the menu. Otherwise, or if no menu was
    // captured, the shot comes back as it was.
    auto* label = qobject_cast<QLabel*>(shot);
    if (!label || menu.isNull()) return shot;
    QPixmap picture = label->pixmap();
    QPainter p(&picture);
    // The menu is drawn at its logical size, the image size divided by its pixel ratio. A 2× image
    // of a 200 × 300 menu fills a 200 × 300 rect.
    p.drawImage(QRectF(at, menu.size() / menu.devicePixelRatio()), menu);
    p.end();
    label->setPixmap(picture);
    return label;
}

}  // namespace

// The string argument is not used. All five boards open the workspace on a project written for
// them.
QList<Board> historyBoards(const QString&) {
    return {
        {QStringLiteral("history-grid"),
         [] {
             return windowShot([](ContentView& v) {
                 ToolsPanel* panel = openStudio(v, fewDays());
                 // The featured picture is sample-1, then the panel settles again so it reflects
                 // the selection.
                 if (panel) v.state().canvas().setFeaturedID(QStringLiteral("sample-1"));
                 if (panel) panel->settle();
             });
         }},
        {QStringLiteral("history-grid-busy-search"),
         [] {
             return windowShot([](ContentView& v) {
                 openStudio(v, fewDays());
                 // The search, a running generation and interrogation are all set together, so the
                 // busy grid shows all three at once.
                 v.state().generation().setHistorySearch(QStringLiteral("lighthouse"));
                 v.model().setIsGenerating(true);
                 v.state().tools().setInterrogating(true);
                 if (ToolsPanel* panel = panelOf(v)) panel->settle();
             });
         }},
        {QStringLiteral("history-grid-empty"),
         [] {
             return windowShot([](ContentView& v) {
                 v.state().workspace().setShowHome(false);
                 // With an empty list, the project folder is emptied and the wait holds until the
                 // history has no entries.
                 writeProject(v, {});
             });
         }},
        {QStringLiteral("history-info"),
         [] {
             return windowShot([](ContentView& v) {
                 openStudio(v, fewDays());
                 // This features the newest sample and switches the tools to tab 1. The panel gets
                 // 300 more of event time before settling.
                 v.state().canvas().setFeaturedID(QStringLiteral("sample-0"));
                 v.state().tools().setToolsTab(1);
                 if (ToolsPanel* panel = panelOf(v)) {
                     pumpUntil([] { return false; }, 300);
                     panel->settle();
                 }
             });
         }},
        {QStringLiteral("history-image-menu"),
         [] {
             // The lambda fills these by reference. If the panel or the menu is missing, they stay
             // null and default, and withMenu returns the plain shot.
             QImage menuPicture;
             QPoint at;
             QWidget* shot = windowShot([&](ContentView& v) {
                 ToolsPanel* panel = openStudio(v, fewDays());
                 if (!panel) return;
                 ThumbnailGrid* tiles = panel->versionGrid()->thumbnails();
                 const QPoint cell = tiles->cellRect(QStringLiteral("sample-2")).center();
                 // A mouse context-menu event at the centre of sample-2's cell, sent straight to
                 // the grid, opens the image menu.
                 QContextMenuEvent event(QContextMenuEvent::Mouse, cell, tiles->mapToGlobal(cell));
                 QCoreApplication::sendEvent(tiles, &event);
                 QMenu* menu = panel->versionGrid()->openMenu();
                 if (!menu) return;
                 pumpUntil([] { return false; }, 100);
                 // The menu is rendered at 2× into a transparent premultiplied image, so anything
                 // it leaves unpainted stays see-through when composited. A 180 × 240 menu makes a
                 // 360 × 480 image.
                 const qreal dpr = 2.0;
                 menuPicture = QImage(menu->size() * dpr, QImage::Format_ARGB32_Premultiplied);
                 menuPicture.setDevicePixelRatio(dpr);
                 menuPicture.fill(Qt::transparent);
                 menu->render(&menuPicture);
                 // Where it opened on the tile (the offscreen screen is smaller than the window,
                 // so the menu's own position was pushed aside).
                 at = tiles->mapTo(&v, cell);
                 // Keep the whole menu inside the picture, as the window manager would.
                 at.setX(qMin(at.x(), v.width() - menu->width() - 8));
                 // Only the right and bottom are clamped, 8 inside the window. In a 1080-wide
                 // window with a 200-wide menu, x is at most 872.
                 at.setY(qMin(at.y(), v.height() - menu->height() - 8));
                 // The menu is closed once captured, so it is gone before the window is
                 // photographed.
                 menu->close();
             });
             // The menu is painted onto the finished window shot at the tile point found inside
             // the setup.
             return withMenu(shot, menuPicture, at);
         }},
    };
}

}  // namespace kelmora::gallery
