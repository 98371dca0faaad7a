// The logo studio in the whole window: a fresh visit, each kind's controls, a grid of logos with
// one selected, the question before quitting while logos are being made, a run that ended while
// the user was in another studio as it shows on return, and what a save or an icon pack says.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QRadialGradient>

#include "Boards.h"
#include "WindowShot.h"
#include "app/logo/LogoView.h"
#include "app/root/ContentView.h"
#include "engine/core/EngineClient.h"
#include "kit/AppPaths.h"

namespace kelmora::gallery {

namespace {

// A faceted gem letter on a dark plate.
QImage gemLogo(int side, QColor tint, const QString& letter) {
    // Premultiplied ARGB is filled with an opaque dark colour first, so the transparent edge of
    // the glow still lands on the plate.
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(16, 14, 24));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The glow reaches 0.45 of the side from the centre and fades to transparent black, which
    // leaves the corners plain plate.
    QRadialGradient glow(QPointF(side / 2.0, side / 2.0), side * 0.45);
    glow.setColorAt(0, tint.lighter(160));
    glow.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(img.rect(), glow);
    QFont f;
    // Integer division sets the glyph height: a side of 256 gives 170 px.
    f.setPixelSize(side * 2 / 3);
    f.setBold(true);
    p.setFont(f);
    p.setPen(tint.lighter(130));
    p.drawText(img.rect(), Qt::AlignCenter, letter);
    return img;
}

// Returns null when no LogoView exists under the view after the mode switch. Callers stop in that
// case.
LogoView* openLogo(ContentView& v) {
    v.state().workspace().setShowHome(false);
    v.state().workspace().setAppMode(AppMode::logo);
    pumpFor(80);
    return v.findChild<LogoView*>();
}

// Styles and fonts are set in one update, so the controls are filled before any board-specific
// state is applied.
void withStyles(LogoView* view) {
    view->studio().update([](LogoStudio::State& s) {
        s.styles = LogoStudio::fallbackStyles();
        s.fonts = {{u"inter"_qs, u"Inter Bold"_qs}, {u"serif"_qs, u"Classic Serif"_qs}};
    });
}

// Four gem logos written to the Logos project, as a run's results name them.
QList<LogoResult> galleryLogos(int count) {
    // The files go to the Logos folder under the projects root, not to the selected project.
    const QString dir = QDir(AppPaths::projectsRoot()).filePath(u"Logos"_qs);
    QDir().mkpath(dir);
    QList<LogoResult> results;
    const QList<QColor> tints = {QColor(132, 97, 246), QColor(230, 180, 60), QColor(80, 200, 220),
                                 QColor(240, 90, 150)};
    for (int i = 0; i < count; ++i) {
        const QString file = QStringLiteral("logo-gallery-%1.png").arg(i);
        gemLogo(256, tints[i % tints.size()], u"S"_qs).save(QDir(dir).filePath(file));
        // The last field is the result's index i, so each cell is told apart by its position.
        results << LogoResult{file, u"Logos"_qs, u"/nowhere"_qs, i};
    }
    return results;
}

// Cells are read after the results are in the state. Each cell loads its image from the file its
// result names, in the Logos folder.
void showImages(LogoView* view) {
    const QString dir = QDir(AppPaths::projectsRoot()).filePath(u"Logos"_qs);
    for (LogoCell* cell : view->cells())
        cell->setImage(QImage(QDir(dir).filePath(cell->result().file)));
}

// The studio with two logos made and one of them exported, the line saying so.
void afterExport(ContentView& v, const QString& notice) {
    LogoView* view = openLogo(v);
    if (!view) return;
    keepEngineOnline(v);
    withStyles(view);
    const QList<LogoResult> results = galleryLogos(2);
    // Results and notice go in one update, so the notice line and the two logos appear together.
    view->studio().update([&](LogoStudio::State& s) {
        s.results = results;
        s.notice = notice;
    });
    showImages(view);
    pumpFor(100);
}

}  // namespace

QList<Board> logoBoards(const QString&) {
    return {
        {u"logo-fresh"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 if (LogoView* view = openLogo(v)) withStyles(view);
                 pumpFor(100);
             });
         }},
        {u"logo-wordmark"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 // The engine is forced online before the studio opens, so only the font error is
                 // what the board shows.
                 v.engine().setOnline(true);
                 LogoView* view = openLogo(v);
                 if (!view) return;
                 withStyles(view);
                 view->studio().update([](LogoStudio::State& s) {
                     s.kind = u"wordmark"_qs;
                     s.text = u"Nova Labs"_qs;
                     s.font = u"inter"_qs;
                     // Setting the error along with the wordmark fields shows the no-font message
                     // next to them.
                     s.error = LogoStudio::noFontText;
                 });
                 pumpFor(100);
             });
         }},
        {u"logo-results"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 LogoView* view = openLogo(v);
                 if (!view) return;
                 withStyles(view);
                 // These are the same four files and results that galleryLogos(4) produces, with
                 // tints[i] taken directly since i stays below 4.
                 const QString dir = QDir(AppPaths::projectsRoot()).filePath(u"Logos"_qs);
                 QDir().mkpath(dir);
                 QList<LogoResult> results;
                 const QList<QColor> tints = {QColor(132, 97, 246), QColor(230, 180, 60),
                                              QColor(80, 200, 220), QColor(240, 90, 150)};
                 for (int i = 0; i < 4; ++i) {
                     const QString file = QStringLiteral("logo-gallery-%1.png").arg(i);
                     gemLogo(256, tints[i], u"S"_qs).save(QDir(dir).filePath(file));
                     results << LogoResult{file, u"Logos"_qs, u"/nowhere"_qs, i};
                 }
                 view->studio().update([&results](LogoStudio::State& s) {
                     s.results = results;
                     // results[1] selects the second of the four logos. The reference path only
                     // has to appear in the controls.
                     s.selected = results[1];
                     s.referencePath = u"/home/me/Pictures/old-logo.png"_qs;
                 });
                 // Images are loaded only after the update that creates the cells. Before it,
                 // cells() has nothing to fill.
                 for (LogoCell* cell : view->cells())
                     cell->setImage(QImage(QDir(dir).filePath(cell->result().file)));
                 pumpFor(100);
             });
         }},
        // Generate, then another studio at once; back after the run ended: its logos.
        {u"logo-ended-while-away"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 LogoView* view = openLogo(v);
                 if (!view) return;
                 keepEngineOnline(v);
                 withStyles(view);
                 // The run is marked busy and the app then switches to photo mode, so the run ends
                 // while the logo studio is not shown.
                 view->studio().update([](LogoStudio::State& s) { s.busy = true; });
                 v.state().workspace().setAppMode(AppMode::photo);
                 pumpFor(80);
                 // The two results land and busy clears while photo mode is still active.
                 const QList<LogoResult> results = galleryLogos(2);
                 view->studio().update([&results](LogoStudio::State& s) {
                     s.busy = false;
                     s.results = results;
                 });
                 // The host has looked at the ended run before the user comes back.
                 pumpFor(600);
                 // Coming back must reach the same view that held the run. Otherwise there are no
                 // logos to show and the board stops.
                 if (openLogo(v) != view) return;
                 showImages(view);
                 pumpFor(100);
             });
         }},
        {u"logo-saved"_qs,
         [] {
             return windowShot(
                 [](ContentView& v) {
                     // The same exported state as the small boards, at 1920×1080, shows how the
                     // notice sits in a wide window.
                     afterExport(v, LogoStudio::savedText(
                                        u"/home/me/Desktop/Brand assets/S-crystal.png"_qs));
                 },
                 QSize(1920, 1080));
         }},
        {u"logo-icns-saved-small"_qs,
         [] {
             return windowShot(
                 [](ContentView& v) {
                     afterExport(v, LogoStudio::savedText(
                                        u"/home/me/Projects/nova-labs-website/assets/icons/"
                                        "AppIcon.icns"_qs));
                 },
                 QSize(1080, 720));
         }},
        {u"logo-pack-saved-small"_qs,
         [] {
             QStringList files;
             // Eight PNG sizes plus AppIcon.icns, nine files in all, are named in the pack notice.
             for (int n : {1024, 512, 256, 128, 64, 48, 32, 16})
                 files << QStringLiteral("logo-%1.png").arg(n);
             files << u"AppIcon.icns"_qs;
             return windowShot(
                 [files](ContentView& v) {
                     afterExport(v,
                                 LogoStudio::packSavedText(
                                     u"/home/me/Projects/nova-labs-website/icon-pack"_qs, files));
                 },
                 QSize(1080, 720));
         }},
        {u"logo-small"_qs,
         [] {
             return windowShot(
                 [](ContentView& v) {
                     if (LogoView* view = openLogo(v)) withStyles(view);
                     pumpFor(100);
                 },
                 QSize(1080, 720));
         }},
        // Quitting while logos are being made asks first.
        {u"logo-quit-while-making"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 LogoView* view = openLogo(v);
                 if (!view) return;
                 withStyles(view);
                 // The engine making the logos keeps answering.
                 keepEngineOnline(v);
                 // Busy is set and given time to show before close, so the close meets a run in
                 // progress and the question is asked.
                 view->studio().update([](LogoStudio::State& s) { s.busy = true; });
                 pumpFor(150);
                 // Closing the window is what raises the question. The wait afterwards gives it
                 // time to appear before the shot.
                 v.window()->close();
                 pumpFor(100);
             });
         }},
    };
}

}  // namespace kelmora::gallery
