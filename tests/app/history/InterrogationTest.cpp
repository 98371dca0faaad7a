// Interrogation: the engine's description becomes the prompt, quoted in the toast; any
// failure leaves the prompt as it was.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "HistoryFixture.h"
#include "LoopbackServer.h"
#include "StandinEngine.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// Builds the engine's reply body: a compact JSON object holding a single "prompt" string.
QByteArray promptReply(const QString& prompt) {
    return QJsonDocument(QJsonObject{{"prompt", prompt}}).toJson(QJsonDocument::Compact);
}

}  // namespace

TEST(Interrogation, TheDescriptionBecomesThePromptAndTheToastQuotesFortyCharacters) {
    const QString description =
        QStringLiteral("a lighthouse on a cliff at dusk, waves breaking below, 35 mm");
    // Sixty characters is over the toast's limit, so the toast must quote only the first forty,
    // followed by an ellipsis.
    ASSERT_EQ(description.size(), 60);
    LoopbackServer server;
    server.reply("POST", "/api/interrogate", {.body = promptReply(description)});
    HistoryFixture f(QUrl(server.baseUrl()));
    f.seed({f.image("old prompt")});
    f.model().setPrompt(QStringLiteral("typed"));

    bool sawRunning = false;
    // The flag is false again once the run is over. The connection records whether it was ever
    // true along the way; f.app is the context object that owns the connection.
    QObject::connect(&f.state.tools(), &ToolsState::interrogatingChanged, &f.app,
                     [&] { sawRunning |= f.state.tools().interrogating(); });
    run(f.interrogation->interrogateTask(f.model().history().first()));
    EXPECT_TRUE(sawRunning);
    EXPECT_FALSE(f.state.tools().interrogating());
    EXPECT_EQ(f.model().prompt(), description);
    EXPECT_EQ(f.toasts.shown, QStringList({QStringLiteral("✓ Prompt generated: ") +
                                           description.left(40) + QStringLiteral("…")}));

    // The image's project and file go to the engine.
    ASSERT_EQ(server.requestCount(), 1);
    // The single request's JSON body must name the image's project and file.
    const QJsonObject body = QJsonDocument::fromJson(server.requests().first().body).object();
    EXPECT_EQ(body.value("project").toString(), f.model().history().first().project);
    EXPECT_EQ(body.value("file").toString(), f.model().history().first().file);
}

TEST(Interrogation, ToastQuotesWholeCharactersAndAlwaysEndsInAnEllipsis) {
    // The ellipsis is appended even when the whole short text fits, as with "a red fox".
    EXPECT_EQ(Interrogation::successToast(QStringLiteral("a red fox")),
              QStringLiteral("✓ Prompt generated: a red fox…"));
    EXPECT_EQ(Interrogation::successToast(QString(10, QLatin1Char('x'))),
              QStringLiteral("✓ Prompt generated: xxxxxxxxxx…"));
    // An emoji (two code units) or a letter with a combining accent is one character.
    const QString fox = QStringLiteral("🦊");
    const QString e = QStringLiteral("e\u0301");
    // Forty-five foxes are ninety code units, but the toast counts characters: it keeps forty
    // whole foxes and never splits a surrogate pair.
    EXPECT_EQ(Interrogation::successToast(fox.repeated(45)),
              QStringLiteral("✓ Prompt generated: ") + fox.repeated(40) + QStringLiteral("…"));
    // Each "e" plus combining accent counts as one character, so forty-one of them give forty,
    // each with its accent intact.
    EXPECT_EQ(Interrogation::successToast(e.repeated(41)),
              QStringLiteral("✓ Prompt generated: ") + e.repeated(40) + QStringLiteral("…"));
}

// Each failure shape gets a fresh server and fixture, so the toast list holds only that case's
// toast. Every case must leave the typed prompt in place, clear the flag, and show the one failure
// toast.
TEST(Interrogation, EveryFailureLeavesThePromptAndSaysSo) {
    struct Case {
        const char* what;
        ScriptedReply reply;
    } cases[] = {
        {"an empty description", {.body = promptReply(QString())}},
        {"no description", {.body = "{}"}},
        {"an error reply", {.status = 500, .body = R"({"detail": "BLIP failed"})"}},
        {"not JSON", {.body = "<html>"}},
    };
    for (const auto& c : cases) {
        LoopbackServer server;
        server.reply("POST", "/api/interrogate", c.reply);
        HistoryFixture f(QUrl(server.baseUrl()));
        f.seed({f.image("old")});
        f.model().setPrompt(QStringLiteral("typed"));
        run(f.interrogation->interrogateTask(f.model().history().first()));
        EXPECT_EQ(f.model().prompt(), QStringLiteral("typed")) << c.what;
        EXPECT_FALSE(f.state.tools().interrogating()) << c.what;
        EXPECT_EQ(f.toasts.shown,
                  QStringList({QStringLiteral("Interrogation failed (check the engine/log).")}))
            << c.what;
    }
}

TEST(Interrogation, AnEngineThatIsNotRunningFailsWithoutATestFirst) {
    // A closed port gives the same failure toast as a bad reply, and the prompt stays as typed.
    HistoryFixture f(closedPortBase());
    f.seed({f.image("old")});
    f.model().setPrompt(QStringLiteral("typed"));
    run(f.interrogation->interrogateTask(f.model().history().first()));
    EXPECT_EQ(f.model().prompt(), QStringLiteral("typed"));
    EXPECT_EQ(f.toasts.shown,
              QStringList({QStringLiteral("Interrogation failed (check the engine/log).")}));
}

TEST(Interrogation, WaitsAsLongAsTheLongEngineSessionAllows) {
    // The first call may download the captioning model: a reply after the quick session's
    // limit still counts.
    LoopbackServer server;
    server.reply("POST", "/api/interrogate",
                 {.body = promptReply(QStringLiteral("slow but fine")),
                  .delay = std::chrono::milliseconds(600)});
    HistoryFixture f(QUrl(server.baseUrl()));
    // The quick session's limits are cut to 200 ms while the reply takes 600 ms. The prompt still
    // arrives, so interrogation does not run under these limits.
    f.app.engine().session().setLimits(
        {std::chrono::milliseconds(200), std::chrono::milliseconds(200), std::nullopt});
    f.seed({f.image("old")});
    run(f.interrogation->interrogateTask(f.model().history().first()));
    EXPECT_EQ(f.model().prompt(), QStringLiteral("slow but fine"));
}

TEST(Interrogation, AgainstTheStandinEngine) {
    StandinEngine engine;
    HistoryFixture f(QUrl(engine.baseUrl()));
    f.seed({f.image("old")});
    f.connect();
    f.interrogation->interrogate();  // the featured image: the newest
    ASSERT_TRUE(waitUntil([&] { return !f.state.tools().interrogating(); }));
    EXPECT_NE(f.model().prompt(), QString());
    ASSERT_EQ(f.toasts.shown.size(), 1);
    EXPECT_TRUE(f.toasts.shown.first().startsWith(QStringLiteral("✓ Prompt generated: ")));

    f.toasts.shown.clear();
    HistoryFixture empty(QUrl(engine.baseUrl()));
    empty.interrogation->interrogate();  // no image: nothing at all
    // With no image seeded, interrogate neither sets the flag nor shows a toast.
    EXPECT_FALSE(empty.state.tools().interrogating());
    EXPECT_TRUE(empty.toasts.shown.isEmpty());
}
