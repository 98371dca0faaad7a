// The whole window in its frame states: the empty photo workspace, the toast, each dialog.
#include <QDir>
#include <QFileInfo>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QUuid>

#include "Boards.h"
#include "WindowShot.h"
#include "app/canvas/FileReveal.h"
#include "app/prefs/PrefsActions.h"
#include "app/prefs/PrefsState.h"
#include "app/root/ContentView.h"
#include "app/shell/StudioWindow.h"
#include "app/window/EngineStopped.h"
#include "kit/StudioModel.h"

namespace kelmora::gallery {

namespace {

// A 1024×1024 record shared by the delete and upscale questions; the delete board also writes a
// real picture where the model says this record's file lives.
StoredGeneration sampleImage() {
    StoredGeneration g;
    g.id = u"sample"_qs;
    g.file = u"sample.png"_qs;
    g.project = u"default"_qs;
    g.prompt = u"a red fox at dawn"_qs;
    g.width = 1024;
    g.height = 1024;
    return g;
}

// A local run of the queue, still being made.
GenJob runningJob() {
    // Each call makes a new UUID, and the status is left at GenJob's default, so two calls give
    // two different jobs while one copied job gives two entries with the same id.
    GenJob job;
    job.id = QUuid::createUuid();
    job.label = u"a lighthouse at dusk"_qs;
    job.model = u"z-image-turbo"_qs;
    return job;
}

// A run whose engine was killed and started again, as the window shows it afterwards.
void engineRestartedJob(ContentView& v) {
    // The home page is left first, then the engine is held online, so the only trouble shown is
    // the restart text carried by the job and by the model's last error.
    v.state().workspace().setShowHome(false);
    // The engine started again keeps answering.
    keepEngineOnline(v);
    const QString said = EngineStopped::restartedText(EngineStopped::imageWork);
    GenJob job = runningJob();
    // The failed state, the 6.0 seconds and the error text together make the job read as cut short
    // by the restart.
    job.status = GenJob::Status::failed;
    job.elapsed = 6.0;
    job.error = said;
    v.state().generation().setGenQueue({job});
    v.model().setLastError(said);
}

// Only the checkpoint file and the label are filled in, enough for the licence question about a
// download.
DTModel heavyModel() {
    DTModel m;
    m.ckpt = u"flux_1_dev_q8p.ckpt"_qs;
    m.label = u"FLUX.1 [dev]"_qs;
    return m;
}

}  // namespace

// The string argument is unused; most boards first hide the home page, because windowShot opens
// the window on it.
QList<Board> windowBoards(const QString&) {
    return {
        {u"window-photo-empty"_qs,
         [] {
             return windowShot([](ContentView& v) { v.state().workspace().setShowHome(false); });
         }},
        {u"window-home-offline"_qs, [] { return windowShot({}); }},
        {u"window-toast"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 v.state().workspace().setShowHome(false);
                 // The frozen clock in windowShot never lets the toast time out, so it is still up
                 // when the picture is taken.
                 v.showToast(u"✓ Model added. Pick it from Settings → Model."_qs);
             });
         }},
        // "Show in file manager" on an image removed outside the studio, and with no file
        // manager to open, at the smallest window.
        {u"window-reveal-gone-small"_qs,
         [] {
             return windowShot(
                 [](ContentView& v) {
                     v.state().workspace().setShowHome(false);
                     // goneText builds its message from the path it is given; nothing is created
                     // at that path.
                     v.showToast(FileReveal::goneText(u"/home/me/projects/Genel/IMG_3021.png"_qs));
                 },
                 QSize(1080, 720));
         }},
        {u"window-reveal-no-file-manager-small"_qs,
         [] {
             return windowShot(
                 [](ContentView& v) {
                     v.state().workspace().setShowHome(false);
                     v.showToast(FileReveal::noFileManagerText(
                         u"/home/me/.local/share/KelmoraPhotoStudio/projects/Genel/IMG_3021.png"_qs));
                 },
                 QSize(1080, 720));
         }},
        {u"window-dialog-delete"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 v.state().workspace().setShowHome(false);
                 // The image asked about is on disk: the question shows it.
                 if (const auto path = v.model().imageURL(sampleImage())) {
                     QDir().mkpath(QFileInfo(*path).absolutePath());
                     // A vertical gradient from orange at the top to purple at the bottom, with a
                     // pale disc of radius 180 centred at (512, 560).
                     QImage picture(1024, 1024, QImage::Format_RGB32);
                     QPainter p(&picture);
                     QLinearGradient sky(0, 0, 0, 1024);
                     sky.setColorAt(0, QColor(255, 150, 90));
                     sky.setColorAt(1, QColor(70, 40, 110));
                     p.fillRect(picture.rect(), sky);
                     p.setBrush(QColor(255, 230, 170));
                     p.setPen(Qt::NoPen);
                     p.drawEllipse(QPoint(512, 560), 180, 180);
                     // Painting is ended before save so the image is complete when it is written.
                     p.end();
                     picture.save(*path);
                 }
                 // Raised only after the file is written, so the dialog finds the picture when it
                 // opens.
                 v.state().overlays().setConfirmDelete(sampleImage());
             });
         }},
        {u"window-dialog-upscale"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 v.state().workspace().setShowHome(false);
                 // The upscale tool is marked ready before the question is raised.
                 v.state().canvas().setUpscaleToolReady(true);
                 v.state().overlays().setConfirmUpscale(sampleImage());
             });
         }},
        {u"window-dialog-before-download"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 v.state().workspace().setShowHome(false);
                 // The message hook is replaced with a fixed licence line that ignores the model
                 // it is given.
                 v.actions().beforeDownloadMessage = [](const DTModel&) {
                     return u"Licence: this model forbids or restricts commercial use — use it "
                            u"for personal / non-commercial work only."_qs;
                 };
                 v.state().overlays().setConfirmNCModel(heavyModel());
             });
         }},
        {u"window-dialog-new-project"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 v.state().workspace().setShowHome(false);
                 v.state().overlays().setShowNewProjectAlert(true);
             });
         }},
        {u"window-dialog-new-project-renamed"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 v.state().workspace().setShowHome(false);
                 // Accented letters and an emoji test how the dialog lays out a name outside plain
                 // ASCII.
                 v.state().overlays().setAlertProjectName(QString::fromUtf8("Ünïcödé 🎨"));
                 v.state().overlays().setShowNewProjectAlert(true);
             });
         }},
        {u"window-dialog-new-project-too-long"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 v.state().workspace().setShowHome(false);
                 // A 300-character name shows how the dialog copes with an overlong entry.
                 v.state().overlays().setAlertProjectName(QString(300, u'a'));
                 v.state().overlays().setShowNewProjectAlert(true);
             });
         }},
        {u"window-projects-panel-renamed"_qs,
         [] {
             return windowShot(
                 [](ContentView& v) {
                     WorkspaceState& ws = v.state().workspace();
                     ws.setShowHome(false);
                     ws.setShowLeftPanel(true);
                     ws.setLeftPanel(LeftPanel::projects);
                     // findChild is dereferenced directly, so this board needs a PrefsActions
                     // under the content view; the name carries a parent-folder prefix and a
                     // colon.
                     v.findChild<PrefsActions*>()->state().setNewProject(u"../Client: Mira"_qs);
                 },
                 QSize(1080, 720));
         }},
        {u"window-dialog-quit-while-making"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 v.state().workspace().setShowHome(false);
                 const GenJob job = runningJob();
                 // Two copies of one running job, then the close request, which is what makes the
                 // window ask before quitting.
                 v.state().generation().setGenQueue({job, job});
                 v.window()->close();
             });
         }},
        // The run under the question ended while it was open: the question says so.
        {u"window-dialog-quit-nothing-left"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 v.state().workspace().setShowHome(false);
                 GenJob job = runningJob();
                 v.state().generation().setGenQueue({job});
                 // The window is closed while one job is still running; the job is then marked
                 // done and the queue replaced, so the quit question is already open when the run
                 // ends.
                 v.window()->close();
                 job.status = GenJob::Status::done;
                 job.elapsed = 4.2;
                 v.state().generation().setGenQueue({job});
                 auto* window = qobject_cast<StudioWindow*>(v.window());
                 // Waits until the open question's informative text has switched to the
                 // nothing-left wording; a failed cast leaves window null and the condition false.
                 pumpUntil([window] {
                     return window && window->quitQuestion() &&
                            window->quitQuestion()->informativeText() ==
                                StudioWindow::nothingLeftText;
                 });
             });
         }},
        // The engine was killed during a run and the studio started it again: the job and the
        // line under the canvas say so, with nothing about an offline engine.
        {u"window-engine-restarted-job"_qs,
         [] {
             // The same restarted state at full HD size; the next board shows it at the smallest
             // size.
             return windowShot([](ContentView& v) { engineRestartedJob(v); }, QSize(1920, 1080));
         }},
        {u"window-engine-restarted-job-small"_qs,
         [] {
             return windowShot([](ContentView& v) { engineRestartedJob(v); }, QSize(1080, 720));
         }},
        {u"window-palette"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 v.state().workspace().setShowHome(false);
                 v.state().workspace().setShowPalette(true);
             });
         }},
        {u"window-palette-filtered"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 v.state().workspace().setShowHome(false);
                 // The query is set before the palette opens, so it opens already filtered.
                 v.state().workspace().setPaletteQuery(u"switch"_qs);
                 v.state().workspace().setShowPalette(true);
             });
         }},
        {u"window-shortcuts"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 v.state().workspace().setShowHome(false);
                 v.state().workspace().setShowShortcuts(true);
             });
         }},
        {u"window-onboarding"_qs,
         [] {
             // windowShot marks onboarding done before it calls setUp, so turning it back off here
             // is what brings the first-run tour up.
             return windowShot([](ContentView& v) { v.state().settings().setDidOnboard(false); });
         }},
        {u"window-dialog-fast-tier"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 v.state().workspace().setShowHome(false);
                 // Asks for confirmation of the tier named fast.
                 v.state().generation().setConfirmFastTier(u"fast"_qs);
             });
         }},
    };
}

}  // namespace kelmora::gallery
