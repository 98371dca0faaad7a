// The featured cases feed against a scripted server: the cached copy first, and the cache
// replaced byte for byte only by a 200 answer that decodes.
#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Coro.h"
#include "LoopbackServer.h"
#include "app/home/RemoteCasesFeed.h"
#include "kit/http/NetworkHTTPClient.h"

using namespace kelmora;
using namespace std::chrono_literals;

namespace {

// kCached is the compact single-element feed that the tests write as the cache and later compare
// byte for byte, so any rewrite of the cache file on a rejected answer shows up as a mismatch.
const QByteArray kCached =
    R"([{"id":"feed-1","title":"Cached","modelCkpt":"sd_v1.5_f16.ckpt","photoreal":false,)"
    R"("steps":20,"guidance":6,"template":"a harbour"}])";

// Server formatting that a re-encode would not reproduce.
const QByteArray kFresh =
    "[\n  {\"title\": \"Fresh\", \"id\": \"feed-2\", \"modelCkpt\": "
    "\"z-image-turbo\",\n   \"photoreal\": true, \"steps\": 9, "
    "\"guidance\": 0.0, \"template\": \"\\/ slash\", \"extra\": 1}\n]\n";

// Each test gets its own temporary directory and scripted server, so cache files and request
// counts never leak from one test into another.
class Feed : public ::testing::Test {
protected:
    QString cachePath() const { return dir.filePath(RemoteCasesFeed::cacheFileName); }

    // The limits are short: 300 ms idle and 500 ms whole. The 3 s delayed reply in the "time-out"
    // row below therefore ends in failure long before the server answers. Loopback http is allowed
    // because the scripted server is reached over plain http, and the feed refuses such an address
    // otherwise.
    RemoteCasesFeed::Config config(QUrl address) const {
        RemoteCasesFeed::Config c;
        c.address = std::move(address);
        c.cachePath = cachePath();
        NetworkHTTPClient::Limits limits;
        limits.idle = 300ms;
        limits.whole = 500ms;
        c.http = std::make_shared<NetworkHTTPClient>(limits);
        c.allowLoopbackHttp = true;
        return c;
    }
    RemoteCasesFeed::Config config() const { return config(server.url("/cases.json")); }

    // ASSERT_TRUE inside this void helper only returns from the helper. A failed open is recorded,
    // but the calling test carries on with whatever cache is on disk.
    void writeCache(const QByteArray& bytes) const {
        QFile f(cachePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Returns an empty QByteArray when the file cannot be opened, for example when no cache was
    // ever written.
    QByteArray cache() const {
        QFile f(cachePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Titles come out in the feed's list order, so comparisons also check the order of cases.
    static QStringList titles(const RemoteCasesFeed& feed) {
        QStringList out;
        for (const CustomCase& c : feed.remoteCases()) out << c.title;
        return out;
    }

    QTemporaryDir dir;
    test::LoopbackServer server;
};

}  // namespace

// remoteCasesChanged is expected twice, once for the cached copy and once for the fetched one. The
// lambda records the titles at each emission.
TEST_F(Feed, AGoodAnswerIsShownAndCachedByteForByte) {
    writeCache(kCached);
    server.reply("GET", "/cases.json", {.body = kFresh});
    RemoteCasesFeed feed(config());
    QList<QStringList> shown;
    QObject::connect(&feed, &RemoteCasesFeed::remoteCasesChanged, &feed,
                     [&] { shown << titles(feed); });

    test::run(feed.loadRemoteCases());

    EXPECT_EQ(shown, (QList<QStringList>{{"Cached"}, {"Fresh"}})) << "the cached copy comes first";
    EXPECT_EQ(cache(), kFresh);
    // Exactly one request, a GET with an empty body.
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests().at(0).method, "GET");
    EXPECT_TRUE(server.requests().at(0).body.isEmpty());
}

// An empty array is a valid answer, so it empties the list and overwrites the cache rather than
// being treated as a failure.
TEST_F(Feed, AnEmptyFeedEmptiesTheListAndReplacesTheCache) {
    writeCache(kCached);
    server.reply("GET", "/cases.json", {.body = "[]"});
    RemoteCasesFeed feed(config());
    test::run(feed.loadRemoteCases());
    EXPECT_TRUE(feed.remoteCases().isEmpty());
    EXPECT_EQ(cache(), "[]");
}

// Every row writes the cache again and builds a new feed. After the load, the cached title must
// still be shown and the file must still hold kCached's exact bytes.
TEST_F(Feed, AnythingButAGoodAnswerChangesNothing) {
    struct Case {
        const char* name;
        test::ScriptedReply reply;
    };
    // Appending CaseRules::maxFileBytes spaces makes the body exceed that limit whatever the limit
    // is, while the JSON stays valid.
    QByteArray oversized = kCached;
    oversized.append(QByteArray(CaseRules::maxFileBytes, ' '));
    // In "one bad element", chopped(1) removes the closing bracket and adds an element with only
    // an id. That one undecodable element rejects the whole answer, unlike a rule-breaking case,
    // which is dropped alone in the next test.
    const QList<Case> table = {
        {"404", {.status = 404, .body = "[]"}},
        {"500", {.status = 500, .body = "[]"}},
        {"204", {.status = 204}},
        {"not JSON", {.body = "<html>moved</html>"}},
        {"an object", {.body = R"({"cases":[]})"}},
        {"one bad element", {.body = kCached.chopped(1) + R"(,{"id":"x"}])"}},
        {"over one mebibyte", {.body = oversized}},
        {"time-out", {.body = "[]", .delay = 3s}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        writeCache(kCached);
        server.reply("GET", "/cases.json", c.reply);
        RemoteCasesFeed feed(config());
        test::run(feed.loadRemoteCases());
        EXPECT_EQ(titles(feed), QStringList{"Cached"});
        EXPECT_EQ(cache(), kCached);
    }
}

// good is kCached without its brackets. bad also changes the id to feed-2, so the surviving id
// shows which element was kept.
TEST_F(Feed, ACaseThatBreaksTheRulesIsLeftOutAlone) {
    // The cached case again, once with a path for a model and once as it is.
    const QByteArray good = kCached.mid(1, kCached.size() - 2);
    QByteArray bad = good;
    bad.replace("sd_v1.5_f16.ckpt", "../x.ckpt").replace("feed-1", "feed-2");
    // With "[]" in the cache, the title "Cached" can only come from the fetched answer.
    writeCache("[]");
    server.reply("GET", "/cases.json", {.body = "[" + bad + "," + good + "]"});
    RemoteCasesFeed feed(config());
    test::run(feed.loadRemoteCases());
    EXPECT_EQ(titles(feed), QStringList{"Cached"});
    ASSERT_EQ(feed.remoteCases().size(), 1);
    EXPECT_EQ(feed.remoteCases().first().id, "feed-1");
}

// An address on a closed port makes the fetch fail at once. With no earlier cache, no file of any
// kind may appear in the directory.
TEST_F(Feed, OfflineFirstRunMakesNoCache) {
    RemoteCasesFeed feed(config(test::closedPortBase().resolved(QUrl("/cases.json"))));
    test::run(feed.loadRemoteCases());
    EXPECT_TRUE(feed.remoteCases().isEmpty());
    EXPECT_FALSE(QFile::exists(cachePath()));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// An unreadable cache is skipped rather than fatal, and a good answer then overwrites it.
TEST_F(Feed, ABadCacheIsIgnoredAndReplacedByAGoodAnswer) {
    writeCache("not a case file");
    server.reply("GET", "/cases.json", {.body = kCached});
    RemoteCasesFeed feed(config());
    test::run(feed.loadRemoteCases());
    EXPECT_EQ(titles(feed), QStringList{"Cached"});
    EXPECT_EQ(cache(), kCached);
}

TEST_F(Feed, OnlyHttpsAddressesAreFetched) {
    writeCache(kCached);
    server.reply("GET", "/cases.json", {.body = "[]"});

    // No address (the default build): the cached copy is still shown.
    RemoteCasesFeed::Config none = config(QUrl());
    // An empty address skips the fetch but still loads the cached copy.
    RemoteCasesFeed noFeed(none);
    test::run(noFeed.loadRemoteCases());
    EXPECT_EQ(titles(noFeed), QStringList{"Cached"});

    // Plain http is refused unless a test allows its loopback server.
    RemoteCasesFeed::Config plain = config();
    plain.allowLoopbackHttp = false;
    RemoteCasesFeed plainFeed(plain);
    test::run(plainFeed.loadRemoteCases());
    EXPECT_EQ(titles(plainFeed), QStringList{"Cached"});
    // Zero requests shows that the refusal happens before any connection is made.
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(cache(), kCached);

    struct Case {
        const char* address;
        bool allowLoopback;
        bool fetchable;
    };
    const QList<Case> table = {
        {"https://raw.example.org/kelmora/cases.json", false, true},
        {"http://raw.example.org/kelmora/cases.json", false, false},
        {"http://raw.example.org/kelmora/cases.json", true, false},
        {"http://127.0.0.1:9/cases.json", false, false},
        {"http://127.0.0.1:9/cases.json", true, true},
        {"http://localhost:9/cases.json", true, true},
        {"ftp://raw.example.org/cases.json", true, false},
        {"file:///etc/passwd", true, false},
        {"https:///cases.json", false, false},
        {"", false, false},
    };
    for (const Case& c : table)
        EXPECT_EQ(RemoteCasesFeed::isFetchable(QUrl(c.address), c.allowLoopback), c.fetchable)
            << c.address << " loopback allowed: " << c.allowLoopback;
}

// The 100 ms reply delay keeps the request pending while the feed is destroyed. Finishing the task
// afterwards must neither touch the cache nor use the freed feed.
TEST_F(Feed, AFeedClosedWhileWaitingLeavesEverythingAlone) {
    writeCache(kCached);
    server.reply("GET", "/cases.json", {.body = "[]", .delay = 100ms});
    auto feed = std::make_unique<RemoteCasesFeed>(config());
    QCoro::Task<> load = feed->loadRemoteCases();
    feed.reset();
    test::run(std::move(load));
    EXPECT_EQ(cache(), kCached);
}

TEST(FeedAddress, TheDefaultBuildHasNoFeed) {
    // The build setting is empty unless a release sets it, and then it must be https.
    const QUrl address = RemoteCasesFeed::builtInAddress();
    // The build setting is either empty or an https address, and a default Config takes it
    // unchanged.
    EXPECT_TRUE(address.isEmpty() || address.scheme() == "https")
        << address.toString().toStdString();
    EXPECT_EQ(RemoteCasesFeed::Config{}.address, address);
    EXPECT_EQ(RemoteCasesFeed::timeout, 10s);
}
