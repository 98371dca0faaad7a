// The projects, Private Mode and API keys panels in the whole window, at the smallest window
// size the layout must hold.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include "Boards.h"
#include "CannedEngine.h"
#include "WindowShot.h"
#include "app/home/QuickStartTiles.h"
#include "app/home/QuickStartTilesRules.h"
#include "app/library/NsfwMarks.h"
#include "app/prefs/PrefsActions.h"
#include "app/root/ContentView.h"
#include "app/window/LeftModule.h"
#include "app/window/LeftPanelHost.h"
#include "kit/AppPaths.h"
#include "kit/KeychainKeyStore.h"
#include "kit/http/NetworkHTTPClient.h"
#include "kit/providers/Providers.h"

namespace kelmora::gallery {

namespace {

// The smallest window size the layout must hold; every board in this file uses it except the
// 1920×1080 preferences boards.
const QSize smallWindow{1080, 720};

// Three checkpoints: two downloaded with sizes, one not downloaded and with no size_mb.
const QByteArray kModels = R"([
 {"ckpt":"z_image_turbo_1.0_q6p.ckpt","label":"Z-Image Turbo 1.0","family":"Z-Image","downloaded":true,"size_mb":6200},
 {"ckpt":"anime_dream_v3.ckpt","label":"Anime Dream v3","family":"Community","downloaded":true,"size_mb":2048},
 {"ckpt":"flux_1_dev_q8p.ckpt","label":"FLUX.1 [dev]","family":"FLUX.1","downloaded":false}
])";
const QByteArray kLoras = R"([
 {"file":"film_grain_v12.safetensors","size_mb":218},
 {"file":"boudoir_light.safetensors","size_mb":144}
])";

// mkpath also succeeds when a folder is already there, so running this twice is harmless. The
// selected project must be one of the names created here.
void makeProjects(ContentView& v) {
    for (const char* name : {"Genel", "Brand shoot", "Diary", "Holiday 2026", "Client — Mira"})
        QDir(AppPaths::projectsRoot()).mkpath(QString::fromUtf8(name));
    v.model().setSelectedProject(QStringLiteral("Holiday 2026"));
    v.model().refresh();
    pumpFor(300);
}

// Unlike the model tools helper, this leaves the app mode alone; it processes pending events and
// settles the panel host before the extra wait, so the panel has finished changing when the shot
// is taken.
void openPanel(ContentView& v, LeftPanel panel) {
    WorkspaceState& ws = v.state().workspace();
    ws.setShowHome(false);
    ws.setShowLeftPanel(true);
    ws.setLeftPanel(panel);
    QCoreApplication::processEvents();
    v.leftModule()->panelHost()->settle();
    pumpFor(300);
}

PrefsActions& prefs(ContentView& v) {
    return *v.findChild<PrefsActions*>();
}

// The lock with a password set; `open` leaves it unlocked. The password is set through the
// lock itself and waited for (its verifier is made off the window's thread).
void setPassword(ContentView& v, bool open) {
    // The lock becomes unlocked once the passcode is in place; events are processed in 10 ms
    // slices for up to 5000 ms, and after that the function goes on whether or not the lock
    // opened.
    prefs(v).lock().setPasscode(QStringLiteral("gallery pass"));
    QElapsedTimer t;
    t.start();
    while (!v.state().privacy().unlocked() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Closing happens only after the wait, so the lock goes from set and open to locked.
    if (!open) prefs(v).lock().lock();
}

QWidget* projectsBoard() {
    return windowShot(
        [](ContentView& v) {
            makeProjects(v);
            // Diary is marked private, and the new-project field holds unsaved text.
            prefs(v).lock().setPrivate(QStringLiteral("Diary"), true);
            prefs(v).state().setNewProject(QStringLiteral("Spring campaign"));
            openPanel(v, LeftPanel::projects);
        },
        smallWindow);
}

// Projects whose names are longer than the panel is wide, at the smallest window.
void makeLongProjects(ContentView& v) {
    // Project names longer than the panel is wide, one of them with non-ASCII letters.
    for (const char* name : {"Genel", "Çok uzun bir proje adı gerçekten çok uzun",
                             "Second very long project name that keeps going and going"})
        QDir(AppPaths::projectsRoot()).mkpath(QString::fromUtf8(name));
    v.model().refresh();
    pumpFor(300);
}

QWidget* longNamesBoard(LeftPanel panel) {
    return windowShot(
        [panel](ContentView& v) {
            makeLongProjects(v);
            openPanel(v, panel);
        },
        smallWindow);
}

QWidget* privateLockedBoard() {
    return windowShot(
        [](ContentView& v) {
            makeProjects(v);
            setPassword(v, false);
            // The lock is closed and the password field shows a wrong entry with its error.
            v.state().privacy().setPassInput(QStringLiteral("guess"));
            v.state().privacy().setPassError(QStringLiteral("Wrong password"));
            openPanel(v, LeftPanel::privacy);
        },
        smallWindow);
}

QWidget* privateOpenBoard() {
    // The canned engine serves the checkpoints and LoRAs, so the NSFW marks below apply to entries
    // the panel can actually list.
    CannedEngine engine(
        {{QStringLiteral("/api/dt/models"), kModels}, {QStringLiteral("/api/dt/loras"), kLoras}});
    return windowShot(
        [](ContentView& v) {
            makeProjects(v);
            v.engine().refreshDTModels();
            v.engine().refreshLoras();
            // One checkpoint and one LoRA, both present in kModels and kLoras, are marked NSFW.
            v.state().library().setNsfwModels({QStringLiteral("anime_dream_v3.ckpt"),
                                               QStringLiteral("boudoir_light.safetensors")});
            setPassword(v, true);
            prefs(v).lock().setPrivate(QStringLiteral("Diary"), true);
            openPanel(v, LeftPanel::privacy);
        },
        smallWindow, engine.baseUrl());
}

QWidget* privateNoPasswordBoard() {
    return windowShot(
        [](ContentView& v) {
            makeProjects(v);
            // Three characters typed into the set-password field, shown with the four-character
            // minimum error.
            v.state().privacy().setPassSetInput(QStringLiteral("abc"));
            v.state().privacy().setPassError(QStringLiteral("At least 4 characters"));
            openPanel(v, LeftPanel::privacy);
        },
        smallWindow);
}

QWidget* keysBoard() {
    return windowShot(
        [](ContentView& v) {
            // A typed key draft for one provider, not saved.
            prefs(v).state().setKeyDraft(QStringLiteral("openai"), QStringLiteral("sk-typing"));
            openPanel(v, LeftPanel::keys);
        },
        smallWindow);
}

// The studio model over a keyring that cannot be read (no keyring service answers), with no
// key saved.
void useUnreadableKeyring(ContentView& v) {
    // A key store named for the gallery whose keyring state is given its own gallery name; the
    // registry and the new studio model share this one store, so both see the same keys.
    auto keys = std::make_shared<KeychainKeyStore>(
        QStringLiteral("kelmora-gallery-keys"), KeychainKeyStore::defaultJobTimeout,
        KeyringState(QStringLiteral("org.kelmora.gallery.nokeyring")));
    auto registry = Providers::makeRegistry(keys, NetworkHTTPClient::makeDefault());
    // Replaces the app's model; the callers do this before opening any panel, so the panel reads
    // from the new model.
    v.windowContext().app.setModel(std::make_shared<StudioModel>(
        GenerationService(registry, GenerationStore(AppPaths::projectsRoot())), keys));
}

QWidget* keysLockedBoard() {
    return windowShot(
        [](ContentView& v) {
            useUnreadableKeyring(v);
            openPanel(v, LeftPanel::keys);
            // A further 500 after the panel opens, before the shot.
            pumpFor(500);
        },
        smallWindow);
}

// The items add up to 31,493,000,000 bytes; total_bytes is given on its own as 31,500,000,000.
const QByteArray kStorage = R"({"total_bytes": 31500000000, "items": [
 {"label":"z_image_turbo_1.0_q6p.ckpt","bytes":6200000000,"path":"/e/ckpt/z.ckpt","category":"image","usage":"Image generation","in_use":true},
 {"label":"flux_1_schnell_q8p.ckpt","bytes":12000000000,"path":"/e/ckpt/f.ckpt","category":"image","usage":"Not used by any feature","in_use":false},
 {"label":"wan_v2.1_1.3b_480p_q8p.ckpt","bytes":1450000000,"path":"/e/ckpt/w.ckpt","category":"video","usage":"Video generation","in_use":true},
 {"label":"en_US-lessac-medium","bytes":63000000,"path":"/e/voices/l","category":"voice","usage":"Narration","in_use":true},
 {"label":"whisper-large-v3-turbo","bytes":1600000000,"path":"/e/audio/w","category":"audio_ai","usage":"Transcription","in_use":false},
 {"label":"birefnet-general","bytes":880000000,"path":"/e/tools/b","category":"tools","usage":"Background removal","in_use":true},
 {"label":"hf-cache","bytes":9300000000,"path":"/e/other/hf","category":"other","usage":"Downloads in progress","in_use":false}
]})";

// The panel scrolled so that the card named `at` starts at the top (none: not scrolled; "end":
// to the bottom).
QWidget* preferencesBoard(const QString& at, QSize size = smallWindow,
                          bool unreadableKeyring = false) {
    // An empty `at` stops after opening, with no scroll. Otherwise the visible scroll area whose
    // parent is named preferencesPanel is scrolled: a child named `at` is brought to 8 px below
    // the top (a card at y 640 gives a value of 632), and a name with no match, such as "end",
    // scrolls to the maximum.
    CannedEngine engine(
        {{QStringLiteral("/api/dt/models"), kModels},
         {QStringLiteral("/api/config/keys"), R"({"fal": true, "elevenlabs": false, "hf": true})"},
         {QStringLiteral("/api/config/models-dir"), R"({"path": "/media/ssd/KelmoraWeights"})"}});
    return windowShot(
        [at, unreadableKeyring](ContentView& v) {
            // The keyring is swapped before anything is refreshed, so every later read goes
            // through the unreadable store.
            if (unreadableKeyring) useUnreadableKeyring(v);
            v.engine().refreshDTModels();
            prefs(v).state().setMcpStatus(
                QStringLiteral("✓ Cursor connected — restart it to use Kelmora."));
            openPanel(v, LeftPanel::prefs);
            pumpFor(500);
            if (at.isEmpty()) return;
            for (QScrollArea* scroll : v.findChildren<QScrollArea*>()) {
                if (!scroll->isVisible() || !scroll->parentWidget() ||
                    scroll->parentWidget()->objectName() != QStringLiteral("preferencesPanel"))
                    continue;
                QScrollBar* bar = scroll->verticalScrollBar();
                QWidget* card = scroll->widget()->findChild<QWidget*>(at);
                bar->setValue(card ? card->y() - 8 : bar->maximum());
            }
            pumpFor(100);
        },
        size, engine.baseUrl());
}

// Preferences as the home page's Cloud keys tile opens it: on its cloud video and voice keys.
QWidget* cloudKeysTileBoard() {
    CannedEngine engine(
        {{QStringLiteral("/api/dt/models"), kModels},
         {QStringLiteral("/api/config/keys"), R"({"fal": true, "elevenlabs": false, "hf": true})"},
         {QStringLiteral("/api/config/models-dir"), R"({"path": "/media/ssd/KelmoraWeights"})"}});
    return windowShot(
        [](ContentView& v) {
            pumpFor(200);
            // Runs the home page's "Cloud keys" tile action as a click would, then settles the
            // panel it opened.
            for (const quickstart::Tile& tile : quickstart::allTiles())
                if (tile.title == QStringLiteral("Cloud keys")) tile.run(v.windowContext());
            QCoreApplication::processEvents();
            v.leftModule()->panelHost()->settle();
            pumpFor(500);
        },
        smallWindow, engine.baseUrl());
}

QWidget* storageBoard() {
    CannedEngine engine({{QStringLiteral("/api/storage"), kStorage}});
    // Only the storage report is canned; every model in it is listed unless NSFW marks hide it.
    return windowShot([](ContentView& v) { openPanel(v, LeftPanel::storage); }, smallWindow,
                      engine.baseUrl());
}

// A password set and the lock closed: the checkpoint and LoRA marked NSFW are not listed (the
// engine's total still counts them).
QWidget* storageLockedBoard() {
    QByteArray report = kStorage;
    // Two NSFW-marked items, 2,192,000,000 bytes together, are put at the head of the list while
    // total_bytes stays unchanged.
    report.replace(R"("items": [)", R"("items": [
 {"label":"anime_dream_v3.ckpt","bytes":2048000000,"path":"/e/ckpt/anime_dream_v3.ckpt","category":"image","usage":"Image generation","in_use":false},
 {"label":"boudoir_light.safetensors","bytes":144000000,"path":"/e/loras/boudoir_light.safetensors","category":"image","usage":"LoRA","in_use":false},)");
    CannedEngine engine({{QStringLiteral("/api/storage"), report}});
    return windowShot(
        [](ContentView& v) {
            // The marks are set before the password, so the lock is closed over items already
            // marked.
            nsfwmarks::mark(v.state().library(), {QStringLiteral("anime_dream_v3.ckpt"),
                                                  QStringLiteral("boudoir_light.safetensors")});
            setPassword(v, false);
            openPanel(v, LeftPanel::storage);
        },
        smallWindow, engine.baseUrl());
}

QWidget* storageFailedBoard() {
    // No engine address is passed, unlike storageBoard, so the panel gets no canned storage
    // report.
    return windowShot(
        [](ContentView& v) {
            openPanel(v, LeftPanel::storage);
            pumpFor(500);
        },
        smallWindow);
}

}  // namespace

// Board names map to factories; the preferences variants differ only in scroll target, window size
// and keyring.
QList<Board> prefsBoards() {
    return {
        {QStringLiteral("prefs-projects"), projectsBoard},
        {QStringLiteral("prefs-private-locked"), privateLockedBoard},
        {QStringLiteral("prefs-private-open"), privateOpenBoard},
        {QStringLiteral("prefs-private-nopassword"), privateNoPasswordBoard},
        {QStringLiteral("prefs-projects-long-names"),
         [] { return longNamesBoard(LeftPanel::projects); }},
        {QStringLiteral("prefs-private-long-names"),
         [] { return longNamesBoard(LeftPanel::privacy); }},
        {QStringLiteral("prefs-keys"), keysBoard},
        {QStringLiteral("prefs-keys-keyring-locked"), keysLockedBoard},
        {QStringLiteral("prefs-preferences-1080x720"), [] { return preferencesBoard({}); }},
        {QStringLiteral("prefs-preferences-integrations-1080x720"),
         [] { return preferencesBoard(QStringLiteral("integrationsCard")); }},
        {QStringLiteral("prefs-preferences-cloud-1080x720"),
         [] { return preferencesBoard(QStringLiteral("cloudCard")); }},
        {QStringLiteral("prefs-preferences-cloud-keys-tile-1080x720"), cloudKeysTileBoard},
        {QStringLiteral("prefs-preferences-end-1080x720"),
         [] { return preferencesBoard(QStringLiteral("end")); }},
        {QStringLiteral("prefs-preferences-keyring-locked-1080x720"),
         [] { return preferencesBoard({}, smallWindow, true); }},
        {QStringLiteral("prefs-preferences-1920x1080"),
         [] { return preferencesBoard({}, QSize(1920, 1080)); }},
        {QStringLiteral("prefs-preferences-end-1920x1080"),
         [] { return preferencesBoard(QStringLiteral("end"), QSize(1920, 1080)); }},
        {QStringLiteral("prefs-storage"), storageBoard},
        {QStringLiteral("prefs-storage-locked"), storageLockedBoard},
        {QStringLiteral("prefs-storage-failed"), storageFailedBoard},
    };
}

}  // namespace kelmora::gallery
