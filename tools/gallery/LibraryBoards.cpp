// The model library: the picker popover, and the models panels in the whole window, online with
// rows in every state (on a scripted engine) and offline.
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>

#include "Boards.h"
#include "CannedEngine.h"
#include "WindowShot.h"
#include "app/design/Popover.h"
#include "app/library/ModelListView.h"
#include "app/library/ModelPickerPopover.h"
#include "app/root/ContentView.h"
#include "app/window/LeftModule.h"
#include "app/window/LeftPanelHost.h"
#include "app/window/WorkspaceArea.h"
#include "engine/core/EngineClient.h"

namespace kelmora::gallery {

namespace {

// One checkpoint of each kind the library shows: on disk (one marked NSFW), downloading in
// parts, downloading without a size yet, failed, restricted, too heavy, light and unknown.
const QByteArray kRows = R"([
 {"ckpt":"z_image_turbo_1.0_q6p.ckpt","label":"Z-Image Turbo 1.0","family":"Z-Image","downloaded":true,"size_mb":6200},
 {"ckpt":"flux_2_klein_4b_q6p.ckpt","label":"FLUX.2 Klein 4B","family":"FLUX.2","downloaded":false,"status":"downloading","size_mb":3277,"total_mb":7987,"pct":41,"file":"2/3"},
 {"ckpt":"flux_1_dev_q8p.ckpt","label":"FLUX.1 [dev]","family":"FLUX.1","downloaded":false},
 {"ckpt":"flux_1_schnell_q8p.ckpt","label":"FLUX.1 schnell","family":"FLUX.1","downloaded":true,"size_mb":12000},
 {"ckpt":"qwen_image_edit_2511_q6p.ckpt","label":"Qwen-Image-Edit 2511","family":"Qwen","downloaded":false,"status":"error","error":"Checksum mismatch: the download was corrupted."},
 {"ckpt":"sd_xl_base_1.0_q8p.ckpt","label":"SDXL Base 1.0","family":"SDXL","downloaded":false},
 {"ckpt":"juggernaut_xl_ragnarok_q6p_q8p.ckpt","label":"Juggernaut XL Ragnarok","family":"SDXL","downloaded":false,"status":"downloading"},
 {"ckpt":"wan_v2.1_1.3b_480p_q8p.ckpt","label":"Wan 2.1 T2V 1.3B 480p","family":"Official","downloaded":true,"size_mb":1450},
 {"ckpt":"ltx_2_19b_distilled_q6p.ckpt","label":"LTX-2 19B Distilled","family":"Official","downloaded":false},
 {"ckpt":"wan_v2.1_14b_720p_q6p_svd.ckpt","label":"Wan 2.1 14B 720p","family":"Official","downloaded":false},
 {"ckpt":"anime_dream_v3.ckpt","label":"Anime Dream v3","family":"Community","downloaded":true,"size_mb":2048}
])";

// Sets the mode, hides home, picks the models panel and shows the left panel. processEvents then
// lets those state changes reach the widgets before the panel host is settled.
void openModels(ContentView& v, AppMode mode) {
    WorkspaceState& workspace = v.state().workspace();
    workspace.setAppMode(mode);
    workspace.setShowHome(false);
    workspace.setLeftPanel(LeftPanel::models);
    workspace.setShowLeftPanel(true);
    QCoreApplication::processEvents();
    v.leftModule()->panelHost()->settle();
}

QWidget* onlineShot(AppMode mode) {
    // The canned engine answers /api/dt/models with kRows. It lives until onlineShot returns,
    // which covers the whole windowShot call that is given its baseUrl.
    CannedEngine engine({{QStringLiteral("/api/dt/models"), kRows}});
    return windowShot(
        [mode](ContentView& v) {
            // The NSFW set is filled before the panel opens, so the two rows named here carry the
            // mark when first shown.
            v.state().library().setNsfwModels({QStringLiteral("anime_dream_v3.ckpt"),
                                               QStringLiteral("z_image_turbo_1.0_q6p.ckpt")});
            openModels(v, mode);
        },
        windowSize, engine.baseUrl());
}

// The left module alone, cut from a window picture, to see the panel's details.
QWidget* moduleOnly(QWidget* shot) {
    // This cast requires that the shot passed in is a QLabel holding the window picture.
    auto* label = static_cast<QLabel*>(shot);
    const QPixmap whole = label->pixmap();
    const qreal dpr = whole.devicePixelRatio();
    // The pixmap is in device pixels, so the 440×600 logical cut is scaled by dpr. At dpr 2 it
    // copies 880×1200 pixels, and the copy is re-tagged with dpr so it still shows at 440×600.
    QPixmap part = whole.copy(QRect(0, 0, 440 * dpr, 600 * dpr));
    part.setDevicePixelRatio(dpr);
    auto* cut = new QLabel;
    cut->setPixmap(part);
    cut->setFixedSize(440, 600);
    // The whole-window shot is deleted here. The caller owns only the returned cut.
    delete shot;
    return cut;
}

}  // namespace

QList<Board> libraryBoards(const QString&) {
    return {
        {u"library-model-picker"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 v.state().workspace().setShowHome(false);
                 StudioModel& model = v.model();
                 model.setSelectedModelID(u"flux-2-pro"_qs);
                 // The popover is parented to the view and anchored below the workspace area. It
                 // is then moved to a fixed (120, 80), so its place does not depend on the
                 // anchor's geometry.
                 auto* popover = new Popover(&v);
                 popover->setContent(new ModelPickerPopover(model, false));
                 QWidget* anchor = v.workspaceArea();
                 popover->showFor(anchor, Popover::Edge::below);
                 popover->move(120, 80);
             });
         }},
        {u"library-model-picker-keys"_qs,
         [] {
             // Worked from the keyboard: the row below the selected one has the keys.
             return windowShot([](ContentView& v) {
                 v.state().workspace().setShowHome(false);
                 // Drawn unseen, the window is made the active one by hand so the keys reach it.
                 QApplication::setActiveWindow(v.window());
                 StudioModel& model = v.model();
                 model.setSelectedModelID(u"flux-2-pro"_qs);
                 auto* popover = new Popover(&v);
                 auto* picker = new ModelPickerPopover(model, false);
                 popover->setContent(picker);
                 // The menu keys are given the picker's current row before the popover is shown
                 // and before any key is sent.
                 popover->setMenuKeys(picker->currentRow());
                 QWidget* anchor = v.workspaceArea();
                 popover->showFor(anchor, Popover::Edge::below);
                 popover->move(120, 80);
                 // One Down press goes to whichever widget has focus. If none has focus, no key is
                 // sent and the board shows the plain picker.
                 QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
                 if (QWidget* focus = QApplication::focusWidget())
                     QApplication::sendEvent(focus, &down);
             });
         }},
        {u"library-models-online"_qs, [] { return onlineShot(AppMode::photo); }},
        {u"library-models-offline"_qs,
         [] { return windowShot([](ContentView& v) { openModels(v, AppMode::photo); }); }},
        {u"library-models-filtered"_qs,
         [] {
             // Search and category are set before the panel opens, so the first layout already
             // applies both filters.
             CannedEngine engine({{QStringLiteral("/api/dt/models"), kRows}});
             return windowShot(
                 [](ContentView& v) {
                     v.state().library().setModelSearch(u"flux"_qs);
                     v.state().library().setModelCategory(u"Photorealistic"_qs);
                     openModels(v, AppMode::photo);
                 },
                 windowSize, engine.baseUrl());
         }},
        {u"library-models-online-detail"_qs, [] { return moduleOnly(onlineShot(AppMode::photo)); }},
        {u"library-models-scrolled"_qs,
         [] {
             // The engine is a local of this lambda, so it stays alive for the whole windowShot
             // call, including the timer below.
             CannedEngine engine({{QStringLiteral("/api/dt/models"), kRows}});
             return moduleOnly(windowShot(
                 [](ContentView& v) {
                     openModels(v, AppMode::photo);
                     // Once the rows are laid out, scroll so a section header is pinned.
                     QTimer::singleShot(150, &v, [&v] {
                         if (auto* list = v.findChild<ModelListView*>())
                             list->verticalScrollBar()->setValue(list->itemRect(4).top() + 20);
                     });
                 },
                 windowSize, engine.baseUrl()));
         }},
        {u"library-models-engine-lost"_qs,
         [] {
             // The canned engine first serves kRows, so both downloading rows appear before the
             // engine is switched offline.
             CannedEngine engine({{QStringLiteral("/api/dt/models"), kRows}});
             return moduleOnly(windowShot(
                 [](ContentView& v) {
                     openModels(v, AppMode::photo);
                     // The engine stops answering with two downloads under way.
                     QTimer::singleShot(150, &v, [&v] { v.engine().setOnline(false); });
                 },
                 windowSize, engine.baseUrl()));
         }},
        {u"library-video-models"_qs, [] { return onlineShot(AppMode::video); }},
    };
}

}  // namespace kelmora::gallery
