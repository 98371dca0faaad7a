// The application: its window and what its start loads, the start-up refresh against the engine,
// the engine learning the projects root whenever it connects, and the rebuild of the model when
// the output folder changes (its reset to the default included).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenuBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>

#include "Coro.h"
#include "LoopbackServer.h"
#include "StandinEngine.h"
#include "app/design/DT.h"
#include "app/design/Theme.h"
#include "app/root/ContentView.h"
#include "app/shell/AppContext.h"
#include "app/shell/KelmoraApp.h"
#include "app/shell/StudioWindow.h"
#include "kit/AppPaths.h"
#include "kit/ProjectName.h"

namespace kelmora {
namespace {

using test::LoopbackServer;
using test::run;
using test::ScriptedReply;
using test::StandinEngine;

// Nothing listens on the first port: every engine call is refused at once.
const QUrl kEngineDown(QStringLiteral("http://127.0.0.1:1"));

KelmoraApp::Options on(const QUrl& base) {
    KelmoraApp::Options o;
    o.engineBase = base;
    o.version = QStringLiteral("0.1.0");
    return o;
}

// The requests the engine got, as "METHOD /path", leaving out the list of projects it must
// hide from assistants, which the studio sends on every connection too.
QStringList paths(const LoopbackServer& server) {
    QStringList out;
    for (const auto& r : server.requests())
        if (r.path != QLatin1String("/api/config/hidden-projects"))
            out << r.method + QLatin1Char(' ') + r.path;
    return out;
}

QString sentRoot(const test::RecordedRequest& request) {
    return QJsonDocument::fromJson(request.body).object().value("path").toString();
}

// One manifest entry in the default project of the current projects root.
void seedHistory(const QString& prompt) {
    StoredGeneration g;
    g.id = "seed-" + prompt;
    g.file = "seed.png";
    g.project = ProjectName::defaultName;
    g.prompt = prompt;
    g.width = g.height = 64;
    g.modelID = "z-image-turbo";
    g.providerID = "local";
    g.createdAt = QDateTime::fromSecsSinceEpoch(1'750'000'000, Qt::UTC);
    const QDir dir(QDir(AppPaths::projectsRoot()).filePath(ProjectName::defaultName));
    QDir().mkpath(dir.path());
    QFile f(dir.filePath("manifest.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(json::prettyBytes(json::encode(QList<StoredGeneration>{g})));
}

class KelmoraAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings().remove(AppPaths::outputRootKey);
        // Every case starts on an empty default projects root, even when all run in one process.
        QDir(AppPaths::projectsRoot()).removeRecursively();
    }
    void TearDown() override { QSettings().remove(AppPaths::outputRootKey); }
};

TEST_F(KelmoraAppTest, WindowIsTheDarkStudioWindowWithItsMenus) {
    KelmoraApp app(on(kEngineDown));
    StudioWindow& w = app.window();
    EXPECT_EQ(w.windowTitle(), "Kelmora Studio");
    EXPECT_EQ(w.minimumSize(), QSize(1080, 720));
    EXPECT_EQ(w.palette().color(QPalette::Window), DT::bg);
    EXPECT_EQ(DT::bg, QColor::fromRgbF(0.043f, 0.041f, 0.053f));
    QStringList menus;
    for (QAction* a : w.menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&View", "&Help"}));
    EXPECT_EQ(&w.contentView().context(), &app.context());
}

// FFmpeg's libraries (video frames), OpenCV with the vision module that uses it, and Qt
// Multimedia with the media module are loaded when a feature first needs them, never by showing
// the window (every area, empty history, the engine down). Nor does the window read a picture
// through Qt's image readers before the first one is wanted: the first PNG read loads every
// image-format plugin (TIFF's among them); other windows of this program, made without the
// studio's style, may have read one already, which only a test of its own process can tell.
TEST_F(KelmoraAppTest, ShowingTheWindowLoadsNoneOfTheLibrariesLoadedOnFirstUse) {
    const auto loaded = [] {
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.open(QIODevice::ReadOnly)) return QStringList{QStringLiteral("(unreadable)")};
        QStringList found;
        for (const QByteArray& line : maps.readAll().split('\n'))
            for (const char* lib :
                 {"/libavformat.so", "/libavcodec.so", "/libavutil.so", "/libswscale.so",
                  "/kelmora_vision.so", "/libopencv_core.so", "/libopencv_imgproc.so",
                  "/kelmora_media.so", "/libQt6Multimedia.so", "/libpulse.so", "/libqtiff.so"})
                if (line.contains(lib) && !found.contains(QLatin1String(lib)))
                    found << QLatin1String(lib);
        return found;
    };
    const QStringList before = loaded();
    ASSERT_TRUE(before.isEmpty() || before == QStringList{QStringLiteral("/libqtiff.so")})
        << before.join(' ').toStdString();
    Theme::apply(*qApp);  // the program's style, as its start applies it
    KelmoraApp app(on(kEngineDown));
    app.show();
    QTest::qWait(200);
    EXPECT_EQ(loaded(), before);
}

TEST_F(KelmoraAppTest, BuildModelSitsOnTheProjectsRootResolvedNow) {
    QTemporaryDir chosen;
    const auto first = KelmoraApp::buildModel();
    EXPECT_EQ(first->service().store().root(), AppPaths::projectsRoot());
    QSettings().setValue(AppPaths::outputRootKey, chosen.path());
    const auto second = KelmoraApp::buildModel();
    EXPECT_EQ(second->service().store().root(), chosen.path());
    EXPECT_NE(first.get(), second.get());
    // The catalogue comes from the cloud providers; a local model is chosen when there is one.
    EXPECT_FALSE(second->catalog().models().isEmpty());
}

TEST_F(KelmoraAppTest, StartUpCallsTheEngineInOrder) {
    LoopbackServer server;
    server.reply("POST", "/api/config/output", {.body = R"({"path": "x"})"});
    server.reply("GET", "/api/config",
                 {.body = R"({"models": [{"id": "juggernaut_xl.ckpt", "label": "Juggernaut XL",
                                           "negative": true, "use_guidance": true}]})"});
    server.reply("GET", "/api/dt/models", {.body = "[]"});
    server.reply("GET", "/api/dt/loras", {.body = "[]"});
    seedHistory("harbour");

    KelmoraApp app(on(QUrl(server.baseUrl())));
    StudioModel& model = *app.context().model();
    ASSERT_TRUE(model.history().isEmpty());
    int requestsAtRefresh = -1;
    QObject::connect(&model, &StudioModel::historyChanged,
                     [&] { requestsAtRefresh = server.requestCount(); });

    run(app.startUp());

    EXPECT_EQ(paths(server), (QStringList{"POST /api/config/output", "GET /api/config",
                                          "GET /api/dt/models", "GET /api/dt/loras"}));
    EXPECT_EQ(sentRoot(server.requests().at(0)), AppPaths::projectsRoot());
    // The history was read after the engine was told the folder and before the model list.
    EXPECT_EQ(requestsAtRefresh, 1);
    ASSERT_EQ(model.history().size(), 1);
    EXPECT_EQ(model.history().first().prompt, "harbour");
    ASSERT_EQ(model.engineModels().size(), 1);
    EXPECT_TRUE(model.effectiveCatalog().model("juggernaut_xl.ckpt"));
}

TEST_F(KelmoraAppTest, StartUpWithTheEngineDownKeepsTheStaticCatalogue) {
    KelmoraApp app(on(kEngineDown));
    const ModelCatalog before = app.context().model()->catalog();
    EXPECT_NO_THROW(run(app.startUp()));
    StudioModel& model = *app.context().model();
    EXPECT_TRUE(model.engineModels().isEmpty());
    EXPECT_EQ(model.effectiveCatalog().models(), before.models());
    EXPECT_FALSE(model.effectiveCatalog().models().isEmpty());
    EXPECT_TRUE(model.selectedModel());
    EXPECT_TRUE(app.context().engine().lastError());
    EXPECT_TRUE(app.context().engine().loras().isEmpty());
}

TEST_F(KelmoraAppTest, StartUpAgainstTheStandinLoadsItsModelsAndItWritesWhereWeRead) {
    StandinEngine engine({.withOutput = false});
    KelmoraApp app(on(QUrl(engine.baseUrl())));
    run(app.startUp());

    StudioModel& model = *app.context().model();
    EXPECT_FALSE(model.engineModels().isEmpty());
    EXPECT_FALSE(app.context().engine().dtModels().isEmpty());
    ASSERT_TRUE(model.selectedModel());
    EXPECT_EQ(model.selectedModel()->kind, ModelKind::local);

    model.setWidth(96);
    model.setHeight(64);
    model.setPrompt("a lighthouse");
    run(model.generate());
    EXPECT_EQ(model.lastError(), std::nullopt);
    ASSERT_EQ(model.history().size(), 1);
    EXPECT_TRUE(QFile::exists(*model.imageURL(model.history().first())));
    EXPECT_TRUE(model.imageURL(model.history().first())->startsWith(AppPaths::projectsRoot()));
}

TEST_F(KelmoraAppTest, EngineThatConnectsLaterIsToldTheProjectsRoot) {
    LoopbackServer server;
    server.reply("GET", "/api/status", {.body = R"({"status": "ok"})"});
    server.reply("POST", "/api/config/output", {.body = R"({"path": "x"})"});
    KelmoraApp app(on(QUrl(server.baseUrl())));
    QSignalSpy sent(&app, &KelmoraApp::engineOutputRootSent);

    EXPECT_TRUE(run(app.context().engine().ping()));
    ASSERT_TRUE(sent.wait(5000));
    ASSERT_EQ(paths(server), (QStringList{"GET /api/status", "POST /api/config/output"}));
    for (const auto& r : server.requests()) {
        if (r.path == QLatin1String("/api/config/output")) {
            EXPECT_EQ(sentRoot(r), AppPaths::projectsRoot());
        }
    }

    // Still online: no news, nothing sent again.
    run(app.context().engine().ping());
    QTest::qWait(50);
    EXPECT_EQ(paths(server), (QStringList{"GET /api/status", "POST /api/config/output",
                                          "GET /api/status"}));
}

TEST_F(KelmoraAppTest, OverlappingTellsEndOnTheLatestFolder) {
    LoopbackServer server;
    std::atomic<int> inFlight{0}, maxInFlight{0};
    server.handle("POST", "/api/config/output", [&](const test::RecordedRequest&) {
        const int now = ++inFlight;
        maxInFlight = std::max(maxInFlight.load(), now);
        QThread::msleep(150);
        --inFlight;
        return ScriptedReply{.body = R"({"path": "x"})"};
    });
    QTemporaryDir chosen;
    KelmoraApp app(on(QUrl(server.baseUrl())));

    auto first = app.tellEngineOutputRoot();
    QSettings().setValue(AppPaths::outputRootKey, chosen.path());
    auto second = app.tellEngineOutputRoot();
    auto third = app.tellEngineOutputRoot();
    run(std::move(first));
    run(std::move(second));
    run(std::move(third));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_NE(sentRoot(requests.at(0)), chosen.path());
    EXPECT_EQ(sentRoot(requests.at(1)), chosen.path());
    EXPECT_EQ(maxInFlight.load(), 1);
}

TEST_F(KelmoraAppTest, OutputFolderChangeAndResetRebuildTheModelAndTellTheEngine) {
    StandinEngine engine({.withOutput = false});
    KelmoraApp app(on(QUrl(engine.baseUrl())));
    run(app.startUp());
    const QString defaultRoot = AppPaths::projectsRoot();
    AppContext& ctx = app.context();
    QSignalSpy modelChanges(&ctx, &AppContext::modelChanged);

    auto generateOne = [&](const QString& prompt) {
        auto model = ctx.model();
        model->setWidth(96);
        model->setHeight(64);
        model->setPrompt(prompt);
        run(model->generate());
        EXPECT_EQ(model->lastError(), std::nullopt) << prompt.toStdString();
    };
    auto waitForModelOn = [&](const QString& root) {
        return QTest::qWaitFor(
            [&] {
                return ctx.model()->service().store().root() == root &&
                       !ctx.model()->engineModels().isEmpty();
            },
            10000);
    };

    // A chosen folder: a new model reads it, and the engine writes into it. The settings on
    // screen, a prompt being written among them, carry over.
    {
        auto before = ctx.model();
        before->setPrompt(u"a half-written prompt\nwith a second line"_qs);
        before->setNegativePrompt(u"blur"_qs);
        before->setWidth(640);
        before->setHeight(384);
        before->setSeedText(u"42"_qs);
        before->setSteps(7);
        before->setGuidance(3.5);
    }
    const QString selected = ctx.model()->selectedModelID();
    ASSERT_FALSE(selected.isEmpty());
    QTemporaryDir chosen;
    ctx.setOutputRoot(chosen.path());
    ASSERT_TRUE(waitForModelOn(chosen.path()));
    EXPECT_EQ(modelChanges.count(), 1);
    {
        auto after = ctx.model();
        EXPECT_EQ(after->prompt(), u"a half-written prompt\nwith a second line"_qs);
        EXPECT_EQ(after->negativePrompt(), u"blur"_qs);
        EXPECT_EQ(QSize(after->width(), after->height()), QSize(640, 384));
        EXPECT_EQ(after->seedText(), u"42"_qs);
        EXPECT_EQ(after->steps(), 7);
        EXPECT_EQ(after->guidance(), 3.5);
        EXPECT_EQ(after->selectedModelID(), selected);
    }
    generateOne("in the chosen folder");
    ASSERT_EQ(ctx.model()->history().size(), 1);
    EXPECT_TRUE(ctx.model()->imageURL(ctx.model()->history().first())->startsWith(chosen.path()));

    // Back to the default: the engine must follow, or its images land in the chosen folder.
    ctx.setOutputRoot(QString());
    ASSERT_TRUE(waitForModelOn(defaultRoot));
    EXPECT_EQ(modelChanges.count(), 2);
    EXPECT_TRUE(ctx.model()->history().isEmpty());
    generateOne("back home");
    ASSERT_EQ(ctx.model()->history().size(), 1);
    EXPECT_EQ(ctx.model()->history().first().prompt, "back home");
    EXPECT_TRUE(ctx.model()->imageURL(ctx.model()->history().first())->startsWith(defaultRoot));
    EXPECT_EQ(GenerationStore(chosen.path()).readManifest(ProjectName::defaultName).size(), 1);

    // Setting the same folder again is no change.
    ctx.setOutputRoot(QString());
    QTest::qWait(50);
    EXPECT_EQ(modelChanges.count(), 2);
}

TEST_F(KelmoraAppTest, OutputFolderChangeDoesNotReloadCheckpointsOrLoras) {
    LoopbackServer server;
    server.reply("POST", "/api/config/output", {.body = R"({"path": "x"})"});
    server.reply("GET", "/api/config", {.body = R"({"models": []})"});
    KelmoraApp app(on(QUrl(server.baseUrl())));
    QTemporaryDir chosen;
    QSettings().setValue(AppPaths::outputRootKey, chosen.path());
    run(app.applyOutputRoot());
    EXPECT_EQ(paths(server), (QStringList{"POST /api/config/output", "GET /api/config"}));
    EXPECT_EQ(sentRoot(server.requests().at(0)), chosen.path());
    EXPECT_EQ(app.context().model()->service().store().root(), chosen.path());
}

TEST_F(KelmoraAppTest, ContentViewFollowsTheReplacedModel) {
    KelmoraApp app(on(kEngineDown));
    ContentView& view = app.window().contentView();
    // The image commands act on the canvas, which takes the home page's place.
    view.state().workspace().setShowHome(false);
    QSignalSpy menus(&view, &ContentView::menuActionsChanged);
    EXPECT_FALSE(view.menuActions().hasImage);

    QTemporaryDir chosen;
    QSettings().setValue(AppPaths::outputRootKey, chosen.path());
    seedHistory("on the new root");
    run(app.applyOutputRoot());
    EXPECT_EQ(&view.model(), app.context().model().get());
    EXPECT_TRUE(view.menuActions().hasImage);
    EXPECT_GE(menus.count(), 1);
}

}  // namespace
}  // namespace kelmora
