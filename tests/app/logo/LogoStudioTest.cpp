// The logo studio's requests and the engine's answers, against a scripted server: what each
// setting sends, how replies and failures land in the state, and the style and font lists.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <utility>

#include "Coro.h"
#include "LoopbackServer.h"
#include "app/logo/LogoStudio.h"
#include "app/product/FilePanels.h"
#include "engine/core/EngineClient.h"
#include "kit/AppPaths.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// A scripted server, an engine client aimed at its root, and a studio on that client.
// server.url("/") loses its trailing slash through chopped(1), so request paths join without a
// double slash. The client is marked online before any test runs.
struct LogoStudioTest : ::testing::Test {
    LoopbackServer server;
    EngineClient engine{QUrl(server.url("/").toString().chopped(1))};
    LogoStudio studio{engine};

    LogoStudioTest() { engine.setOnline(true); }

    // Parses the body of the i-th recorded request as a JSON object. A body that is not JSON gives
    // an empty object.
    QJsonObject sent(int i = 0) {
        return QJsonDocument::fromJson(server.requests().at(i).body).object();
    }
    // Scripts the generate endpoint's reply. The content type defaults to JSON so error cases can
    // send HTML instead.
    void answer(int status, QByteArray body, QByteArray type = "application/json") {
        server.reply("POST", "/api/logo/generate",
                     {.status = status, .body = std::move(body), .contentType = std::move(type)});
    }
    // Builds a results reply with one entry per file, each seeded by its index. For example,
    // {"a.png","b.png"} gives two Logos entries with seeds 0 and 1 and URLs
    // "/api/image/Logos/a.png" and "/api/image/Logos/b.png"; an empty list gives {"results":[]}.
    static QByteArray logos(const QStringList& files) {
        QByteArray out = "{\"results\":[";
        for (int i = 0; i < files.size(); ++i) {
            if (i) out += ",";
            out += QStringLiteral(R"({"file":"%1","project":"Logos","url":"/api/image/Logos/%1",)"
                                  R"("seed":%2})")
                       .arg(files[i])
                       .arg(i)
                       .toUtf8();
        }
        return out + "]}";
    }
};

}  // namespace

TEST_F(LogoStudioTest, TheRequestFollowsTheKindAndTheSettings) {
    using S = LogoStudio::State;
    // The reference is a picture on disk (one that is not there is refused before sending), in
    // a project, which the engine reads as it is.
    const QString ref = QDir(AppPaths::projectsRoot()).filePath("Logos/ref.png");
    // The reference picture is created under the projects root so the lettermark case passes the
    // existence check before sending.
    QDir().mkpath(QFileInfo(ref).path());
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(ref));
    struct Case {
        const char* name;
        std::function<void(S&)> set;
        QJsonObject body;
    };
    // The exact body an untouched state sends.
    const QJsonObject defaults{{"text", "S"},         {"kind", "lettermark"},
                               {"style", "crystal"},  {"color", "violet"},
                               {"count", 2},          {"transparent", false},
                               {"project", "Logos"},  {"model", "z-image-turbo"}};
    // Copies the defaults, inserts or overrides each change, then removes the dropped keys. For
    // example, with({}, {"model"}) is the defaults without "model".
    auto with = [&defaults](std::initializer_list<std::pair<QString, QJsonValue>> changes,
                            QStringList drop = {}) {
        QJsonObject o = defaults;
        for (const auto& [k, v] : changes) o.insert(k, v);
        for (const QString& k : drop) o.remove(k);
        return o;
    };
    const QList<Case> cases = {
        {"defaults", [](S&) {}, defaults},
        {"wordmark sends one image and its font",
         [](S& s) {
             // The count of 4 is overridden to 1 in the sent body.
             s.kind = "wordmark";
             s.count = 4;
             s.font = "inter-bold";
         },
         with({{"kind", "wordmark"}, {"count", 1}, {"font", "inter-bold"}})},
        {"symbol drops the reference, keeps the font",
         [](S& s) {
             s.kind = "symbol";
             s.text = "an owl";
             // A path is set but is absent from the expected body, so a symbol never sends a
             // reference.
             s.referencePath = "/tmp/ref.png";
             s.font = "serif";
         },
         with({{"kind", "symbol"}, {"text", "an owl"}, {"font", "serif"}})},
        {"lettermark sends the reference and its strength",
         [ref](S& s) {
             s.referencePath = ref;
             s.referenceStrength = 0.3;
         },
         with({{"reference", ref}, {"reference_strength", 0.3}})},
        {"Auto drops the model", [](S& s) { s.modelID.reset(); }, with({}, {"model"})},
        {"empty colour is violet", [](S& s) { s.color = ""; }, defaults},
        {"a space is kept", [](S& s) { s.color = " "; }, with({{"color", " "}})},
        {"text trimmed of spaces and tabs, line breaks kept", [](S& s) { s.text = " \tAB\nC \t"; },
         with({{"text", "AB\nC"}})},
        {"transparent and more variations",
         [](S& s) {
             s.transparent = true;
             s.count = 6;
             s.style = "gold";
         },
         with({{"transparent", true}, {"count", 6}, {"style", "gold"}})},
    };
    // Scripted once and answered for every case, so each fresh studio's request gets a reply.
    answer(200, logos({}));
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        LogoStudio fresh(engine);
        fresh.update(cases[i].set);
        run(fresh.generateTask());
        // Requests accumulate across cases, so case i's body is request i, checked after exactly
        // one new request.
        ASSERT_EQ(server.requests().size(), i + 1);
        EXPECT_EQ(sent(i), cases[i].body);
        // No case sends a seed, including when results from earlier runs exist.
        EXPECT_FALSE(sent(i).contains("seed"));
        EXPECT_EQ(server.requests().at(i).path, "/api/logo/generate");
    }
}

TEST_F(LogoStudioTest, AWordmarkWithoutAFontSendsNothing) {
    // The wordmark is refused before any request is sent.
    studio.update([](LogoStudio::State& s) { s.kind = "wordmark"; });
    run(studio.generateTask());
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(studio.state().error, "Pick a font for the wordmark.");
    EXPECT_FALSE(studio.state().busy);
}

// A lettermark's reference moved or deleted since it was chosen: nothing is sent, the line names
// the file, and it goes once the reference is removed. A symbol, which sends no reference, is
// not held up by it.
TEST_F(LogoStudioTest, AReferenceGoneSinceItWasChosenSendsNothingAndSaysWhich) {
    // The temporary folder is empty, so mark.png never exists.
    QTemporaryDir pictures;
    const QString ref = pictures.filePath("mark.png");
    studio.update([&ref](LogoStudio::State& s) { s.referencePath = ref; });
    run(studio.generateTask());
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(studio.state().busy);
    EXPECT_EQ(studio.state().error,
              "The reference \"mark.png\" is no longer there (moved or deleted?) — choose it "
              "again.");
    // Clearing the reference through update also clears the error line.
    studio.update([](LogoStudio::State& s) { s.referencePath.reset(); });
    EXPECT_EQ(studio.state().error, std::nullopt);

    answer(200, logos({"a.png"}));
    // The same missing path with kind symbol still sends, because a symbol's body carries no
    // reference.
    studio.update([&ref](LogoStudio::State& s) {
        s.referencePath = ref;
        s.kind = "symbol";
    });
    run(studio.generateTask());
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(studio.state().error, std::nullopt);
}

TEST_F(LogoStudioTest, RepliesLandInTheStateNewestBatchFirst) {
    answer(200, logos({"a.png", "b.png"}));
    run(studio.generateTask());
    answer(200, logos({"c.png", "d.png"}));
    run(studio.generateTask());
    QStringList files;
    for (const LogoResult& r : studio.state().results) files << r.file;
    // The second batch is placed before the first, and each batch keeps the reply's own order.
    EXPECT_EQ(files, (QStringList{"c.png", "d.png", "a.png", "b.png"}));
    EXPECT_EQ(studio.state().error, std::nullopt);

    struct Case {
        int status;
        QByteArray body, type;
        std::optional<QString> error;
    };
    // A JSON detail becomes the error text, and a non-JSON failure reports its status. A 200 reply
    // without "results", or one whose file or project climbs out with "..", is refused. An empty
    // results list is no error and adds nothing.
    const QList<Case> cases = {
        {422, R"({"detail":"Unknown logo style: foil"})", "application/json",
         "Unknown logo style: foil"},
        {500, "<html><body>Internal error</body></html>", "text/html", "Failed (500)."},
        {200, "{\"results\":[]}", "application/json", std::nullopt},
        {200, "{\"logos\":[]}", "application/json", "Request failed (connection)."},
        // A reply naming a file outside its project folder is refused.
        {200, R"({"results":[{"file":"../x.png","project":"Logos","url":"/x"}]})",
         "application/json", "The engine's reply could not be read."},
        {200, R"({"results":[{"file":"x.png","project":"../Other","url":"/x"}]})",
         "application/json", "The engine's reply could not be read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        answer(c.status, c.body, c.type);
        run(studio.generateTask());
        EXPECT_EQ(studio.state().error, c.error);
        // After every failed or empty reply, the four logos from the two good batches remain.
        EXPECT_EQ(studio.state().results.size(), 4);  // the earlier logos stay
        EXPECT_FALSE(studio.state().busy);
    }
}

TEST_F(LogoStudioTest, AnEngineThatDoesNotAnswerIsAConnectionError) {
    // Nothing listens on port 1 locally, so the connection is refused.
    EngineClient gone(QUrl("http://127.0.0.1:1"));
    gone.setOnline(true);
    LogoStudio lonely(gone);
    run(lonely.generateTask());
    EXPECT_EQ(lonely.state().error, "Request failed (connection).");
}

TEST_F(LogoStudioTest, ARequestGivesUpAfterTheQuickCallsTimeWithoutAByte) {
    // The quick calls' limit (60 s without a byte), shortened here; the long session, which
    // would wait 35 minutes, is left as it is.
    EngineSession::Limits quick = engine.session().limits();
    // Only postIdle is shortened, to 200 ms. The reply is delayed 3 s, so the request gives up
    // long before it.
    quick.postIdle = std::chrono::milliseconds(200);
    engine.session().setLimits(quick);
    server.reply("POST", "/api/logo/generate",
                 {.status = 200, .body = logos({"late.png"}), .delay = std::chrono::seconds(3)});
    run(studio.generateTask());
    EXPECT_EQ(studio.state().error, "Request failed (connection).");
    EXPECT_TRUE(studio.state().results.isEmpty());
    EXPECT_FALSE(studio.state().busy);
}

// Fonts fail with 503 throughout, and with no built-in fonts the list stays empty. A non-empty
// style list replaces the built-ins; an empty list or a failed call falls back to the nine
// built-in ids. The selected style stays "crystal" either way.
TEST_F(LogoStudioTest, StylesFallBackToTheBuiltInsAndFontsHaveNone) {
    struct Case {
        int status;
        QByteArray styles;
        QStringList ids;
    };
    const QList<Case> cases = {
        {200, R"({"styles":[{"id":"foil","label":"Foil"}]})", {"foil"}},
        {200, R"({"styles":[]})",
         {"crystal", "amethyst", "gold", "chrome", "glass", "neon", "gradient", "matte3d",
          "emblem"}},
        {500, "{}",
         {"crystal", "amethyst", "gold", "chrome", "glass", "neon", "gradient", "matte3d",
          "emblem"}},
    };
    server.reply("GET", "/api/logo/fonts", {.status = 503});
    for (const Case& c : cases) {
        server.reply("GET", "/api/logo/styles", {.status = c.status, .body = c.styles});
        LogoStudio fresh(engine);
        run(fresh.load());
        QStringList ids;
        for (const LogoStyle& s : fresh.state().styles) ids << s.id;
        EXPECT_EQ(ids, c.ids);
        EXPECT_TRUE(fresh.state().fonts.isEmpty());
        EXPECT_EQ(fresh.state().style, "crystal");
    }
    // A later font reply loads into the fixture's studio, showing the empty list came from the
    // failure and not from load itself.
    server.reply("GET", "/api/logo/fonts", {.body = R"({"fonts":[{"id":"f1","label":"Serif"}]})"});
    run(studio.load());
    ASSERT_EQ(studio.state().fonts.size(), 1);
    EXPECT_EQ(studio.state().fonts[0].label, "Serif");
}

TEST(LogoStudioRules, SuggestedNameAndSourcePath) {
    // Port 1 is never contacted, because the name and path rules are computed locally.
    EngineClient engine(QUrl("http://127.0.0.1:1"));
    LogoStudio studio(engine);
    // The name is the trimmed text, "-", the style and ".png". The default text is "S" with style
    // "crystal".
    EXPECT_EQ(studio.suggestedName(), "S-crystal.png");
    studio.update([](LogoStudio::State& s) {
        s.text = "  Nova\t";
        s.style = "gold";
    });
    EXPECT_EQ(studio.suggestedName(), "Nova-gold.png");
    // A file name cannot hold a slash: the save panel took what stood before it for a folder
    // and offered only the rest ("7-crystal.png" for "24/7"). Letters of any script stay.
    const std::pair<QString, QString> texts[] = {{"24/7", "24-7-gold.png"},
                                                 {"AC/DC/", "AC-DC--gold.png"},
                                                 {"Şule İnce", "Şule İnce-gold.png"}};
    for (const auto& [text, name] : texts) {
        studio.update([&text](LogoStudio::State& s) { s.text = text; });
        EXPECT_EQ(studio.suggestedName(), name) << text.toStdString();
    }

    const LogoResult ok{"a.png", "Logos", "/api/image/Logos/a.png", std::nullopt};
    // The source path joins project and file under the projects folder. It is refused for a
    // project with "..", a file with "..", an empty project, or a file holding a slash.
    ASSERT_TRUE(LogoStudio::sourcePath(ok));
    EXPECT_TRUE(LogoStudio::sourcePath(ok)->endsWith("/Logos/a.png"));
    for (const LogoResult& bad :
         {LogoResult{"a.png", "../x", "/", std::nullopt}, LogoResult{"../a.png", "Logos", "/", {}},
          LogoResult{"a.png", "", "/", {}}, LogoResult{"a/b.png", "Logos", "/", {}}})
        EXPECT_FALSE(LogoStudio::sourcePath(bad)) << bad.project.toStdString() << " "
                                                  << bad.file.toStdString();
}

// The save panel the logo and product studios show writes what it asked about: a name typed
// with another extension is taken with ".png" added before the panel checks it, so an earlier
// file of that name is asked about instead of replaced in silence; a name without one gets it.
TEST(LogoSavePanel, ANameTypedWithAnotherExtensionIsTakenAsAPng) {
    QTemporaryDir dir;
    QWidget parent;
    parent.resize(800, 600);
    parent.show();
    // The panel is opened on a shown parent so its dialog can be found as a child, filled in and
    // accepted like a user would.
    const FilePanels panels = FilePanels::system();
    const QList<std::pair<QString, QString>> cases{
        {"brand.jpg", "brand.jpg.png"}, {"brand", "brand.png"}, {"Brand.PNG", "Brand.PNG"}};
    for (const auto& [typed, taken] : cases) {
        SCOPED_TRACE(typed.toStdString());
        std::optional<QString> chosen;
        panels.saveFile(&parent, "Save PNG", "S-crystal.png", "PNG image (*.png)",
                        [&](const QString& path) { chosen = path; });
        auto* dialog = parent.findChild<QFileDialog*>();
        ASSERT_TRUE(dialog);
        dialog->setDirectory(dir.path());
        // Types into the dialog's file-name field and presses Return, then waits up to 5 s for the
        // callback.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(name);
        name->setText(typed);
        QTest::keyClick(name, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.has_value(); }, 5000));
        // ".jpg" gets ".png" appended, a bare name gets ".png", and "Brand.PNG" is kept, so the
        // extension check ignores case.
        EXPECT_EQ(QFileInfo(*chosen).fileName(), taken);
        // Pending events are handled before the dialog is deleted, so the next case's findChild
        // sees only its own dialog.
        QCoreApplication::processEvents();
        delete parent.findChild<QFileDialog*>();
    }
}
