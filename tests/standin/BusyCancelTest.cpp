// One generation at a time: a second ask while one runs is "busy" (429), and /api/cancel makes
// the running one answer 499 without leaving a file behind.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QThread>
#include <future>

#include "StandinApi.h"
#include "StandinEngine.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

const QJsonObject kAsk{
    {"prompt", "slow"}, {"model", "dev"}, {"project", "P"}, {"width", 64}, {"height", 64}};

// Waits (bounded) until the engine reports a running generation.
bool waitUntilBusy(StandinApi& api) {
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (api.get("/api/status").object().value("busy").toBool()) return true;
        QThread::msleep(10);
    }
    return false;
}

bool anyFileUnder(const QString& dir) {
    return QDirIterator(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories).hasNext();
}

}  // namespace

TEST(StandinBusy, SecondGenerationIsBusyAndCancelStopsTheFirst) {
    // Long enough that the run is still going when it is cancelled; cancel wakes it at once.
    StandinEngine engine({.workMs = 60000});
    StandinApi status(engine);
    auto first = std::async(std::launch::async, [&engine] {
        StandinApi api(engine);
        return api.post("/api/generate", kAsk);
    });
    ASSERT_TRUE(waitUntilBusy(status));

    StandinApi second(engine);
    const auto busy = second.post("/api/generate", kAsk);
    EXPECT_EQ(busy.status, 429);
    EXPECT_FALSE(busy.detail().isEmpty());

    const auto cancel = second.post("/api/cancel", QJsonObject{});
    ASSERT_EQ(cancel.status, 200);
    EXPECT_TRUE(cancel.object().value("cancelled").toBool());

    const auto cancelled = first.get();
    EXPECT_EQ(cancelled.status, 499);
    EXPECT_FALSE(cancelled.detail().isEmpty());
    EXPECT_FALSE(anyFileUnder(engine.outputRoot()));
    EXPECT_FALSE(status.get("/api/status").object().value("busy").toBool());
}

TEST(StandinBusy, CancelWithNothingRunningDoesNotReachTheNextGeneration) {
    StandinEngine engine;
    StandinApi api(engine);
    const auto cancel = api.post("/api/cancel", QJsonObject{});
    ASSERT_EQ(cancel.status, 200);
    EXPECT_FALSE(cancel.object().value("cancelled").toBool());
    EXPECT_EQ(api.post("/api/generate", kAsk).status, 200);
}

TEST(StandinBusy, StopsPromptlyWhileAGenerationIsHeldOpen) {
    StandinEngine engine({.workMs = 60000});
    StandinApi status(engine);
    auto held = std::async(std::launch::async, [&engine] {
        StandinApi api(engine);
        return api.post("/api/generate", kAsk);
    });
    ASSERT_TRUE(waitUntilBusy(status));
    EXPECT_TRUE(engine.stop()) << "ended on the termination signal, not killed";
    EXPECT_NE(held.get().status, 200);
    EXPECT_FALSE(anyFileUnder(engine.outputRoot()));
}
