// The starter model: the check against scripted catalogues, and the download against the
// stand-in engine (its megabytes arrive a third at a time) and scripted servers for the ways a
// download ends: done, "error", a refused start, a status that never moves, a failed model list.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>

#include "Coro.h"
#include "HomeFixture.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/home/BannerButton.h"
#include "app/home/HomeBanners.h"
#include "app/home/StarterModelBanner.h"

using namespace kelmora;
using namespace kelmora::test;
using namespace std::chrono_literals;

namespace {

QByteArray catalog(const QList<bool>& downloaded) {
    QByteArray rows;
    for (qsizetype i = 0; i < downloaded.size(); ++i) {
        if (i) rows += ",";
        rows += QByteArray(R"({"id":"m)") + QByteArray::number(i) +
                R"(","label":"M","gb":6,"downloaded":)" + (downloaded[i] ? "true" : "false") + "}";
    }
    return R"({"models":[)" + rows + "]}";
}

ScriptedReply answer(const QByteArray& body, int status = 200) {
    return ScriptedReply{.status = status, .body = body};
}

ScriptedReply status(const char* value, int mb = -1) {
    QByteArray body = QByteArray(R"({"status":")") + value + "\"";
    if (mb >= 0) body += R"(,"mb":)" + QByteArray::number(mb);
    return answer(body + "}");
}

// A scripted engine whose model list names one model other than the starter.
void scriptOtherModelList(LoopbackServer& server) {
    server.reply("GET", "/api/config",
                 answer(R"({"models":[{"id":"other-model","label":"Other","negative":true,)"
                        R"("use_guidance":true}]})"));
}

}  // namespace

TEST(HomeStarter, TheCheckDecidesFromTheCatalogueAndTreatsEveryFailureAsEmpty) {
    struct Case {
        const char* name;
        ScriptedReply reply;
        bool needed;
    };
    const QList<Case> cases{
        {"one of two downloaded", answer(catalog({false, true})), false},
        {"none of two downloaded", answer(catalog({false, false})), true},
        {"empty catalogue", answer(catalog({})), false},
        {"server error", answer(R"({"detail":"boom"})", 500), false},
        {"undecodable reply", answer("not json"), false},
    };
    for (const Case& c : cases) {
        LoopbackServer server;
        server.reply("GET", "/api/model/catalog", c.reply);
        HomeFixture f(server.baseUrl());
        HomeStarter starter(f.app->context(), f.home());
        // A check that finds nothing needed also hides a banner an earlier check showed.
        f.home().setStarterNeeded(!c.needed);
        run(starter.runCheck());
        EXPECT_EQ(f.home().starterNeeded(), c.needed) << c.name;
    }
    HomeFixture offline(closedPortBase());
    HomeStarter starter(offline.app->context(), offline.home());
    offline.home().setStarterNeeded(true);
    run(starter.runCheck());
    EXPECT_FALSE(offline.home().starterNeeded()) << "unreachable engine";
}

TEST(HomeStarter, TheDownloadFollowsTheStandinEngineAndSelectsTheStarter) {
    StandinEngine engine;
    HomeFixture f(engine.baseUrl());
    HomeState& home = f.home();
    home.setStarterNeeded(true);
    // A cloud model stays selected when the engine's list arrives: the starter must still win.
    const QString cloud = f.model().catalog().models().at(0).id;
    ASSERT_EQ(f.model().catalog().models().at(0).kind, ModelKind::cloud);
    f.model().setSelectedModelID(cloud);
    QStringList selections;
    QObject::connect(&f.model(), &StudioModel::selectedModelIDChanged,
                     [&] { selections << f.model().selectedModelID(); });

    // What the banner says at each wait between two status requests.
    auto* banner = new StarterModelBanner(home, *f.starter(), nullptr, quint64(16) << 30);
    std::unique_ptr<StarterModelBanner> owner(banner);
    QStringList shown;
    f.clock->onSleep = [&](std::chrono::milliseconds d) {
        if (d == HomeStarter::pollInterval) shown << banner->detail()->text();
    };

    banner->downloadButton()->click();
    // The banner switches before the engine has answered anything.
    EXPECT_TRUE(home.starterDownloading());
    EXPECT_EQ(banner->detail()->text(), "Downloading Z-Image Turbo… starting");
    EXPECT_TRUE(banner->downloadButton()->isHidden());
    EXPECT_FALSE(banner->spinner()->isHidden());

    ASSERT_TRUE(waitUntil([&] { return !home.starterDownloading(); }));
    EXPECT_EQ(shown, (QStringList{"Downloading Z-Image Turbo… starting",
                                  "Downloading Z-Image Turbo… 2048 MB",
                                  "Downloading Z-Image Turbo… 4096 MB"}));
    EXPECT_EQ(home.starterMB(), 6144);
    EXPECT_FALSE(home.starterNeeded());
    // The starter's own checkpoint, now on disk, is the starter's one row in the pickers (the
    // engine also names it "z-image-turbo"), and it is selected.
    EXPECT_EQ(f.model().selectedModelID(), "z_image_turbo_1.0_q6p.ckpt");
    EXPECT_EQ(f.model().selectedModel()->displayName, "Z-Image Turbo 1.0");
    EXPECT_EQ(f.model().engineModels().size(), 5);
    EXPECT_EQ(selections.last(), "z_image_turbo_1.0_q6p.ckpt");
    // The model library's list shows it downloaded without a refresh of its own.
    const QList<DTModel> rows = f.engine().dtModels();
    const auto row = std::find_if(rows.begin(), rows.end(), [](const DTModel& m) {
        return m.ckpt == u"z_image_turbo_1.0_q6p.ckpt"_qs;
    });
    ASSERT_NE(row, rows.end());
    EXPECT_TRUE(row->downloaded);
    for (auto d : f.clock->sleeps())
        if (d != HomeStarter::pollInterval) ADD_FAILURE() << "unexpected wait " << d.count();

    // The engine now lists the starter as downloaded: no banner any more.
    run(f.starter()->runCheck());
    EXPECT_FALSE(home.starterNeeded());
}

TEST(HomeStarter, TheOfferGoesWhenAKitOrTheLibraryDownloadsTheStarterModel) {
    StandinEngine engine;
    HomeFixture f(engine.baseUrl());
    f.show();
    ASSERT_TRUE(waitUntil([&] { return f.engine().online() && f.home().starterNeeded(); }));
    ASSERT_FALSE(f.page()->starterBanner()->isHidden());
    // A download of another model leaves the offer as it is.
    ASSERT_FALSE(run(f.engine().downloadDTModel("sd_v1.5_f16.ckpt")));
    run(f.engine().pollWhileDownloading());
    waitUntil([] { return false; }, 100);
    EXPECT_TRUE(f.home().starterNeeded());
    // The starter's own checkpoint, as the "Rush drafts" kit fetches it.
    ASSERT_FALSE(run(f.engine().downloadDTModel("z_image_turbo_1.0_q6p.ckpt")));
    run(f.engine().pollWhileDownloading());
    EXPECT_TRUE(waitUntil([&] { return !f.home().starterNeeded(); }));
    EXPECT_TRUE(f.page()->starterBanner()->isHidden());
}

TEST(HomeStarter, TheStarterWinsOverTheModelTheRefreshedListSelected) {
    LoopbackServer server;
    server.reply("POST", "/api/model/download", answer(R"({"status":"downloading"})"));
    server.replies("GET", "/api/model/download/status",
                   {status("downloading", 700), status("done", 6144)});
    scriptOtherModelList(server);
    HomeFixture f(server.baseUrl());
    f.home().setStarterNeeded(true);
    f.model().setSelectedModelID(QStringLiteral("no-longer-offered"));
    QStringList selections;
    QObject::connect(&f.model(), &StudioModel::selectedModelIDChanged,
                     [&] { selections << f.model().selectedModelID(); });
    f.starter()->downloadStarterModel();
    ASSERT_TRUE(waitUntil([&] { return !f.home().starterDownloading(); }));
    EXPECT_EQ(selections, (QStringList{"other-model", "z-image-turbo"}));
    EXPECT_FALSE(f.home().starterNeeded());
    // The start request asked for the starter by its id.
    const auto requests = server.requests();
    const auto start = std::find_if(requests.begin(), requests.end(),
                                    [](const auto& r) { return r.method == "POST"; });
    ASSERT_NE(start, requests.end());
    EXPECT_EQ(start->body, R"({"model":"z-image-turbo"})");
}

TEST(HomeStarter, AnErrorStatusBringsTheOfferBack) {
    LoopbackServer server;
    server.reply("POST", "/api/model/download", answer(R"({"status":"downloading"})"));
    server.replies("GET", "/api/model/download/status",
                   {status("downloading", 512), status("error", 512)});
    HomeFixture f(server.baseUrl());
    HomeState& home = f.home();
    home.setStarterNeeded(true);
    const QString selected = f.model().selectedModelID();
    StarterModelBanner banner(home, *f.starter(), nullptr, quint64(8) << 30);
    banner.downloadButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !home.starterDownloading(); }));
    EXPECT_TRUE(home.starterNeeded());
    EXPECT_EQ(banner.detail()->text(), homebanners::starterOffer(quint64(8) << 30));
    EXPECT_FALSE(banner.downloadButton()->isHidden());
    EXPECT_TRUE(banner.spinner()->isHidden());
    EXPECT_EQ(f.model().selectedModelID(), selected);
    EXPECT_EQ(f.clock->sleeps().size(), 2);
}

TEST(HomeStarter, ADownloadThatNeverMovesEndsInTheOfferInsteadOfHanging) {
    struct Case {
        const char* name;
        std::function<void(LoopbackServer&)> script;
        qsizetype polls;
    };
    const QList<Case> cases{
        {"refused start",
         [](LoopbackServer& s) {
             s.reply("POST", "/api/model/download", answer(R"({"detail":"Unknown model"})", 404));
             s.reply("GET", "/api/model/download/status", status("downloading", 1));
         },
         0},
        {"status stays idle",
         [](LoopbackServer& s) {
             s.reply("POST", "/api/model/download", answer("{}"));
             s.reply("GET", "/api/model/download/status", status("idle"));
         },
         HomeStarter::stallLimit},
    };
    for (const Case& c : cases) {
        LoopbackServer server;
        c.script(server);
        HomeFixture f(server.baseUrl());
        f.home().setStarterNeeded(true);
        run(f.starter()->runDownload());
        EXPECT_FALSE(f.home().starterDownloading()) << c.name;
        EXPECT_TRUE(f.home().starterNeeded()) << c.name;
        EXPECT_EQ(f.clock->sleeps().size(), c.polls) << c.name;
    }
}

TEST(HomeStarter, ProgressBetweenQuietPollsKeepsTheDownloadGoing) {
    LoopbackServer server;
    server.reply("POST", "/api/model/download", answer("{}"));
    QList<ScriptedReply> sequence;
    for (int i = 1; i < HomeStarter::stallLimit; ++i) sequence << status("idle");
    sequence << status("verifying", 3000);
    for (int i = 1; i < HomeStarter::stallLimit; ++i) sequence << answer("", 503);
    sequence << status("done", 6144);
    server.replies("GET", "/api/model/download/status", sequence);
    scriptOtherModelList(server);
    HomeFixture f(server.baseUrl());
    f.home().setStarterNeeded(true);
    run(f.starter()->runDownload());
    EXPECT_FALSE(f.home().starterNeeded());
    EXPECT_EQ(f.model().selectedModelID(), "z-image-turbo");
    EXPECT_EQ(f.clock->sleeps().size(), 2 * HomeStarter::stallLimit);
}

TEST(HomeStarter, ASilentEngineIsWaitedForWithoutALimit) {
    // Many times the idle limit of polls with no usable answer, then the engine is back.
    const QList<ScriptedReply> silences{answer("", 503), answer("not json"),
                                        answer(R"({"detail":"restarting"})", 500)};
    for (const ScriptedReply& silence : silences) {
        LoopbackServer server;
        server.reply("POST", "/api/model/download", answer("{}"));
        QList<ScriptedReply> sequence;
        for (int i = 0; i < 4 * HomeStarter::stallLimit; ++i) sequence << silence;
        sequence << status("done", 6144);
        server.replies("GET", "/api/model/download/status", sequence);
        scriptOtherModelList(server);
        HomeFixture f(server.baseUrl());
        f.home().setStarterNeeded(true);
        run(f.starter()->runDownload());
        EXPECT_FALSE(f.home().starterNeeded()) << silence.body.constData();
        EXPECT_EQ(f.model().selectedModelID(), "z-image-turbo") << silence.body.constData();
        EXPECT_EQ(f.clock->sleeps().size(), 4 * HomeStarter::stallLimit + 1);
    }
}

TEST(HomeStarter, AFailedModelListKeepsTheModelsTheStudioHas) {
    LoopbackServer server;
    server.reply("POST", "/api/model/download", answer("{}"));
    server.reply("GET", "/api/model/download/status", status("done", 6144));
    server.reply("GET", "/api/config", answer(R"({"detail":"busy"})", 500));
    HomeFixture f(server.baseUrl());
    ModelInfo kept;
    kept.id = QStringLiteral("kept-model");
    kept.providerID = QStringLiteral("local");
    kept.displayName = QStringLiteral("Kept");
    kept.kind = ModelKind::local;
    f.model().setEngineModels({kept});
    f.home().setStarterNeeded(true);
    run(f.starter()->runDownload());
    ASSERT_EQ(f.model().engineModels().size(), 1);
    EXPECT_EQ(f.model().engineModels().at(0).id, "kept-model");
    EXPECT_EQ(f.model().selectedModelID(), "z-image-turbo");
    EXPECT_FALSE(f.home().starterNeeded());
}

// The engine went away and came back while the check before was still on its way: the answer
// to that older check, arriving last, says a model is missing that the newer one found.
TEST(HomeStarter, AnOlderCheckAnsweringLastDoesNotBringTheOfferBack) {
    LoopbackServer server;
    ScriptedReply older = answer(catalog({false}));
    older.delay = 600ms;
    server.replies("GET", "/api/model/catalog", {older, answer(catalog({true}))});
    HomeFixture f(server.baseUrl());
    HomeStarter starter(f.app->context(), f.home());
    f.home().setStarterNeeded(true);
    starter.checkStarterModel();
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    starter.checkStarterModel();
    ASSERT_TRUE(waitUntil([&] { return !f.home().starterNeeded(); }));
    // Past the older answer's delay, the newer one still stands.
    EXPECT_FALSE(waitUntil([&] { return f.home().starterNeeded(); }, 2000));
    EXPECT_EQ(server.requests().size(), 2);
}
