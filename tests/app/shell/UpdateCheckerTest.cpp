// The update check: only an HTTPS feed, a newer version reaches the update state, and its
// install action opens the release page; nothing is downloaded.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <QSettings>
#include <memory>

#include <qcoro/qcorofuture.h>

#include "Coro.h"
#include "app/shell/UpdateChecker.h"
#include "app/shell/UpdaterState.h"
#include "tests/kit/FakeHTTPClient.h"

namespace kelmora {
namespace {

using Outcome = UpdateChecker::Outcome;

// Each test drives one checker that shares `state` and the fake client; its own version 0.1.0 is
// what feed versions are compared with.
class UpdateCheckerTest : public ::testing::Test {
protected:
    // Feed settings persist across tests, so each starts with no feed configured.
    void SetUp() override { QSettings().remove(UpdateChecker::feedKey); }
    void setFeed(const QString& url) { QSettings().setValue(UpdateChecker::feedKey, url); }

    // Runs the check to completion, then handles posted events so anything the check queued
    // reaches `state` before the test reads it.
    UpdateChecker::Result check() {
        auto result = test::run(checker.check());
        QCoreApplication::processEvents();
        return result;
    }

    UpdaterState state;
    std::shared_ptr<test::FakeHTTPClient> http = std::make_shared<test::FakeHTTPClient>();
    UpdateChecker checker{state, http, QStringLiteral("0.1.0")};
};

TEST_F(UpdateCheckerTest, NoFeedMeansNoCheck) {
    const auto result = check();
    EXPECT_EQ(result.outcome, Outcome::disabled);
    EXPECT_TRUE(http->sent().isEmpty());
}

TEST_F(UpdateCheckerTest, FeedThatIsNotHttpsIsNeverFetched) {
    for (const char* feed : {"http://updates.example.com/feed.json", "file:///etc/passwd",
                             "ftp://example.com/x", "not a url", "https://"}) {
        setFeed(QString::fromLatin1(feed));
        EXPECT_EQ(check().outcome, Outcome::failed) << feed;
    }
    EXPECT_TRUE(http->sent().isEmpty());
}

TEST_F(UpdateCheckerTest, NewerVersionReachesTheStateAndOpensTheReleasePage) {
    setFeed("https://updates.example.com/feed.json");
    // The notes come back with tags removed and whitespace runs collapsed: "<p>Faster
    // <b>export</b></p>" becomes "Faster export".
    http->enqueue(200, R"({"version": "0.2.0", "notes": "<p>Faster   <b>export</b></p>",
                           "url": "https://example.com/releases/0.2.0"})");
    QList<QUrl> opened;
    // Replaces the opener so the test records the URL instead of opening a browser.
    checker.openUrl = [&](const QUrl& url) { opened << url; };

    const auto result = check();
    EXPECT_EQ(result.outcome, Outcome::updateAvailable);
    EXPECT_EQ(result.version, "0.2.0");
    EXPECT_EQ(result.notes, QStringLiteral("Faster export"));
    ASSERT_EQ(http->sent().size(), 1);
    EXPECT_EQ(http->sent().at(0).method, "GET");
    EXPECT_EQ(http->sent().at(0).url, QUrl("https://updates.example.com/feed.json"));

    EXPECT_EQ(state.pendingVersion(), QStringLiteral("0.2.0"));
    EXPECT_EQ(state.pendingNotes(), QStringLiteral("Faster export"));
    // The check alone opens nothing; only install opens the release page.
    EXPECT_TRUE(opened.isEmpty());
    state.install();
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://example.com/releases/0.2.0")});
}

TEST_F(UpdateCheckerTest, SameOrOlderVersionIsUpToDate) {
    setFeed("https://updates.example.com/feed.json");
    // "0.1" against 0.1.0 is reported up to date, so a shorter version string is not counted as
    // newer.
    for (const char* version : {"0.1.0", "0.1", "0.0.9"}) {
        http->enqueue(200, QStringLiteral(R"({"version": "%1", "url": "https://example.com/r"})")
                               .arg(QLatin1String(version))
                               .toUtf8());
        const auto result = check();
        EXPECT_EQ(result.outcome, Outcome::upToDate) << version;
    }
    EXPECT_FALSE(state.pendingVersion());
}

TEST_F(UpdateCheckerTest, BadAnswersFailWithoutReporting) {
    setFeed("https://updates.example.com/feed.json");
    struct Case {
        const char* name;
        test::FakeHTTPClient::Outcome reply;
        QString message;
    };
    // HTTP and connection failures get messages of their own; every unreadable feed, including a
    // release page that is not HTTPS, shares one message.
    const Case cases[] = {
        {"server error", HTTPResponse{503, {}, "down"}, "Couldn't check for updates (HTTP 503)."},
        {"no connection", ProviderError::network("refused"),
         "Couldn't check for updates (connection)."},
        {"not JSON", HTTPResponse{200, {}, "<html>"}, "The update feed could not be read."},
        {"missing version", HTTPResponse{200, {}, R"({"url": "https://example.com/r"})"},
         "The update feed could not be read."},
        {"release page not https",
         HTTPResponse{200, {}, R"({"version": "9.0", "url": "http://example.com/r"})"},
         "The update feed could not be read."},
    };
    for (const auto& c : cases) {
        http->enqueue(c.reply);
        const auto result = check();
        EXPECT_EQ(result.outcome, Outcome::failed) << c.name;
        EXPECT_EQ(result.message, c.message) << c.name;
    }
    EXPECT_FALSE(state.pendingVersion());
}

// Answers only once the test opens the gate: the checker can be gone by then.
class HeldHTTPClient : public HTTPClient {
public:
    // Started here so the future stays pending until the test calls finish.
    HeldHTTPClient() { gate.start(); }
    QCoro::Task<HTTPResponse> send(QString, QUrl, HTTPHeaders, std::optional<QByteArray>,
                                   qint64) override {
        QFuture<void> opened = gate.future();
        // The request stays suspended here until the gate is finished.
        co_await opened;
        co_return HTTPResponse{200, {}, R"({"version": "9.0", "url": "https://example.com/r"})"};
    }
    QPromise<void> gate;
};

TEST_F(UpdateCheckerTest, CheckerGoneWhileTheFeedIsOnItsWayReportsNothing) {
    setFeed("https://updates.example.com/feed.json");
    auto held = std::make_shared<HeldHTTPClient>();
    auto doomed = std::make_unique<UpdateChecker>(state, held, QStringLiteral("0.1.0"));
    QCoro::Task<UpdateChecker::Result> pending = doomed->check();
    // The checker is destroyed while its request is suspended; the pending task still holds the
    // coroutine.
    doomed.reset();
    held->gate.finish();
    const auto result = test::run(std::move(pending));
    // Even though the held reply offers a newer 9.0, the result is failed and the state gets no
    // pending version.
    EXPECT_EQ(result.outcome, Outcome::failed);
    EXPECT_FALSE(state.pendingVersion());
}

}  // namespace
}  // namespace kelmora
