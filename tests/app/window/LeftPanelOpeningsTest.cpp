// What the left column's panels ask of the engine when they appear, counted at a scripted engine
// in the real window. The column shows a panel for a moment while it slides in or out, to take
// its picture; those passing shows must not ask again: each opening asks once, and a panel that
// is not on screen never asks.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHash>
#include <QSettings>
#include <condition_variable>
#include <mutex>

#include "LoopbackServer.h"
#include "TestEnv.h"
#include "app/window/LeftModule.h"
#include "app/window/LeftPanelHost.h"
#include "app/window/WorkspaceState.h"
#include "kit/AppPaths.h"
#include "kit/InMemoryKeyStore.h"
#include "kit/http/NetworkHTTPClient.h"
#include "kit/providers/Providers.h"
#include "tests/app/homepage/HomeFixture.h"
#include "tests/app/window/WindowFixture.h"

using namespace kelmora;

namespace {

// The engine's answers to the paths a case counts; `hold` keeps them waiting until `release()`.
// Every other path answers 404 at once.
class HeldAnswers {
public:
    explicit HeldAnswers(test::LoopbackServer& server) : m_server(server) {}
    ~HeldAnswers() { release(); }

    void script(const QString& path, QByteArray body, int status = 200) {
        m_server.handle("GET", path, [this, body, status](const test::RecordedRequest&) {
            std::unique_lock lock(m_mutex);
            m_released.wait_for(lock, std::chrono::seconds(20), [this] { return !m_holding; });
            return test::ScriptedReply{.status = status, .body = body};
        });
    }
    void hold() {
        std::lock_guard lock(m_mutex);
        m_holding = true;
    }
    void release() {
        {
            std::lock_guard lock(m_mutex);
            m_holding = false;
        }
        m_released.notify_all();
    }

private:
    test::LoopbackServer& m_server;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_holding = false;
};

// Every window starts from empty settings, also when the whole program runs in one process.
struct FreshSettings {
    FreshSettings() { QSettings().clear(); }
};

// The whole window on the scripted engine, with a key store of its own.
struct ScriptedWindow {
    FreshSettings settings;
    test::LoopbackServer server;
    HeldAnswers answers{server};
    test::HomeFixture f{QUrl(server.baseUrl())};

    ScriptedWindow() {
        answers.script(u"/api/status"_qs, R"({"status":"ok"})");
        auto keys = std::make_shared<InMemoryKeyStore>();
        Providers::Options options;
        options.engineBaseURL = QUrl(server.baseUrl());
        options.clock = f.clock;
        auto registry = Providers::makeRegistry(keys, NetworkHTTPClient::makeDefault(), options);
        f.app->context().setModel(std::make_shared<StudioModel>(
            GenerationService(registry, GenerationStore(AppPaths::projectsRoot())), keys, f.clock));
        f.show(QSize(1080, 720));
    }
    WorkspaceState& workspace() { return f.state().workspace(); }
    LeftPanelHost* host() { return f.view().leftModule()->panelHost(); }
    // Waits until the engine has had no new request for half a second (at most 10 s).
    void waitForQuiet() const {
        qsizetype seen = -1;
        for (int round = 0; round < 20; ++round) {
            const qsizetype now = server.requests().size();
            if (now == seen) return;
            seen = now;
            test::waitUntil([] { return false; }, 500);
        }
    }
    // The GET requests for `path` so far.
    int asked(const QString& path) const {
        int n = 0;
        for (const auto& r : server.requests())
            if (r.method == u"GET"_qs && r.path == path) ++n;
        return n;
    }
};

struct PanelCase {
    const char* what;
    LeftPanel panel;
    AppMode mode;
    // What the panel asks each time it appears (each once, while its answer is not yet had),
    // the first asked first: the others may wait for its answer.
    QStringList paths;
};

enum class Step {
    // The panel chosen, in the column as it is (open: a cross-fade; shut: nothing shows).
    choose,
    // Another panel chosen in its place.
    chooseOther,
    slideIn,
    slideOut,
    // Its answers held from here, and let go.
    holdAnswers,
    releaseAnswers,
};

struct StepCase {
    Step step;
    // How many more openings ask the engine.
    int asks;
};

struct Route {
    const char* what;
    bool columnOpen;
    QList<StepCase> steps;
};

const char* stepName(Step s) {
    switch (s) {
        case Step::choose:
            return "choose";
        case Step::chooseOther:
            return "choose another";
        case Step::slideIn:
            return "slide in";
        case Step::slideOut:
            return "slide out";
        case Step::holdAnswers:
            return "hold answers";
        case Step::releaseAnswers:
            return "release answers";
    }
    return "";
}

// Opens and closes the panel in each route, counting what it asks at each step.
void expectEachOpeningAsksOnce(const PanelCase& p) {
    const Route routes[] = {
        {"first opening in the open column, away and back, closed and reopened",
         true,
         {{Step::choose, 1},
          {Step::chooseOther, 0},
          {Step::choose, 1},
          {Step::slideOut, 0},
          {Step::slideIn, 1}}},
        {"first opening from a closed column, closed and reopened",
         false,
         {{Step::choose, 0},
          {Step::slideIn, 1},
          {Step::slideOut, 0},
          {Step::slideIn, 1},
          {Step::slideOut, 0}}},
        {"answers arriving after the column closed",
         false,
         {{Step::choose, 0},
          {Step::holdAnswers, 0},
          {Step::slideIn, 1},
          {Step::slideOut, 0},
          {Step::releaseAnswers, 0},
          {Step::slideIn, 1}}},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(std::string(p.what) + ": " + route.what);
        ScriptedWindow w;
        // Answers that leave nothing to keep, so every opening has reason to ask again.
        for (const QString& path : p.paths)
            if (path != u"/api/status"_qs) w.answers.script(path, R"({"detail":"none"})", 404);
        // Models are listed only from an engine that answers.
        w.f.engine().ping();
        ASSERT_TRUE(test::waitUntil([&] { return w.f.engine().online(); }));
        w.workspace().setShowHome(false);
        w.workspace().setAppMode(p.mode);
        ASSERT_TRUE(test::waitForStudio(w.f.view()));
        w.host()->settle();
        w.workspace().setShowLeftPanel(route.columnOpen);
        ASSERT_TRUE(test::waitUntil([&] { return !w.host()->isAnimating(); }));
        ASSERT_EQ(w.host()->isOpen(), route.columnOpen);
        // What the studio asked on its way in is done with: nothing new has come for a while
        // (on a busy machine its model list can come well after the studio is shown).
        w.waitForQuiet();

        QHash<QString, int> atStart;
        for (const QString& path : p.paths) atStart[path] = w.asked(path);
        int openings = 0;
        for (const StepCase& s : route.steps) {
            SCOPED_TRACE(stepName(s.step));
            const int before = w.asked(p.paths.first());
            switch (s.step) {
                case Step::choose:
                    w.workspace().setLeftPanel(p.panel);
                    break;
                case Step::chooseOther:
                    w.workspace().setLeftPanel(LeftPanel::projects);
                    break;
                case Step::slideIn:
                case Step::slideOut:
                    w.workspace().setShowLeftPanel(s.step == Step::slideIn);
                    // The column slides as on screen, showing a picture of the panel.
                    EXPECT_TRUE(w.host()->isAnimating());
                    break;
                case Step::holdAnswers:
                    w.answers.hold();
                    break;
                case Step::releaseAnswers:
                    w.answers.release();
                    break;
            }
            ASSERT_TRUE(test::waitUntil([&] { return !w.host()->isAnimating(); }));
            openings += s.asks;
            EXPECT_TRUE(
                test::waitUntil([&] { return w.asked(p.paths.first()) >= before + s.asks; }, 5000));
            // A second question comes with the first, or as the slide ends.
            test::waitUntil([] { return false; }, 100);
            EXPECT_EQ(w.asked(p.paths.first()) - before, s.asks);
        }
        // Once everything is answered, each opening asked each path once.
        w.answers.release();
        for (const QString& path : p.paths)
            EXPECT_TRUE(
                test::waitUntil([&] { return w.asked(path) - atStart[path] >= openings; }, 5000));
        test::waitUntil([] { return false; }, 100);
        for (const QString& path : p.paths)
            EXPECT_EQ(w.asked(path) - atStart[path], openings) << path.toStdString();
    }
}

}  // namespace

TEST(LeftPanelOpenings, PreferencesAskTheEngineOncePerOpening) {
    expectEachOpeningAsksOnce(
        {"Preferences",
         LeftPanel::prefs,
         AppMode::photo,
         {u"/api/status"_qs, u"/api/config/keys"_qs, u"/api/config/models-dir"_qs}});
}

TEST(LeftPanelOpenings, StorageAsksForItsReportOncePerOpening) {
    expectEachOpeningAsksOnce(
        {"Storage", LeftPanel::storage, AppMode::photo, {u"/api/storage"_qs}});
}

TEST(LeftPanelOpenings, CivitaiAsksForTheTokenOncePerOpening) {
    expectEachOpeningAsksOnce(
        {"Civitai", LeftPanel::civitai, AppMode::photo, {u"/api/civitai/token"_qs}});
}

TEST(LeftPanelOpenings, TrainingAsksForTheStatusOncePerOpening) {
    expectEachOpeningAsksOnce(
        {"Training", LeftPanel::training, AppMode::photo, {u"/api/dt/train/status"_qs}});
}

TEST(LeftPanelOpenings, ModelsAskForTheListOncePerOpening) {
    expectEachOpeningAsksOnce(
        {"Models", LeftPanel::models, AppMode::photo, {u"/api/dt/models"_qs}});
}

TEST(LeftPanelOpenings, AudioModelsAskForVoicesAndKeysOncePerOpening) {
    expectEachOpeningAsksOnce({"Audio models",
                               LeftPanel::models,
                               AppMode::audio,
                               {u"/api/audio/piper/catalog"_qs, u"/api/config/keys"_qs}});
}
