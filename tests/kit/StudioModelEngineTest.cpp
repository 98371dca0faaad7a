// The studio model end to end on the local stand-in engine: the engine writes the image and
// its manifest entry, the run refreshes the history and clears its flags; a busy engine is
// waited for.

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotimer.h>

#include "Coro.h"
#include "ManualClock.h"
#include "StandinEngine.h"
#include "kit/InMemoryKeyStore.h"
#include "kit/StudioModel.h"
#include "kit/http/NetworkHTTPClient.h"
#include "kit/providers/Providers.h"

using namespace kelmora;
using namespace kelmora::test;
using namespace std::chrono_literals;

namespace {

// Waits a little for real, so another job on the engine can finish while the run is queued.
class ShortWaitClock : public ManualClock {
public:
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override {
        co_await ManualClock::sleep(duration);
        co_await QCoro::sleepFor(50ms);
    }
};

struct StudioEngineTest : ::testing::Test {
    std::unique_ptr<StandinEngine> engine;
    std::shared_ptr<ShortWaitClock> clock = std::make_shared<ShortWaitClock>();

    std::unique_ptr<StudioModel> studioOn(StandinEngine& e) {
        auto keys = std::make_shared<InMemoryKeyStore>();
        Providers::Options options;
        options.engineBaseURL = QUrl(e.baseUrl());
        auto registry = Providers::makeRegistry(keys, NetworkHTTPClient::makeDefault(), options);
        return std::make_unique<StudioModel>(
            GenerationService(registry, GenerationStore(e.outputRoot())), keys, clock);
    }
};

}  // namespace

TEST_F(StudioEngineTest, GeneratesThroughTheLocalEngine) {
    StandinEngine e;
    auto studio = studioOn(e);
    ASSERT_EQ(studio->selectedModelID(), "z-image-turbo");
    studio->setPrompt("a lighthouse at dusk");
    studio->setSeedText("42");
    studio->setWidth(512);
    studio->setHeight(512);
    studio->setSelectedProject("Kıyı");

    run(studio->generate());

    EXPECT_FALSE(studio->lastError()) << studio->lastError().value_or("").toStdString();
    EXPECT_FALSE(studio->isGenerating());
    EXPECT_FALSE(studio->isQueued());
    ASSERT_EQ(studio->history().size(), 1);
    const StoredGeneration entry = studio->history().first();
    EXPECT_EQ(entry.prompt, "a lighthouse at dusk");
    EXPECT_EQ(entry.seed, 42);
    EXPECT_EQ(entry.providerID, "local");
    EXPECT_EQ(entry.modelID, "z-image-turbo");
    EXPECT_TRUE(studio->projects().contains(entry.project));
    const auto path = studio->imageURL(entry);
    ASSERT_TRUE(path);
    EXPECT_TRUE(QFileInfo(*path).isFile());
    EXPECT_TRUE(clock->sleeps().isEmpty());
}

// A local run names its image's stored file as soon as the engine's reply names it, before the
// bytes arrive: the file is there by then, holding the very bytes the engine serves.
TEST_F(StudioEngineTest, NamesTheStoredFileBeforeItsBytesArrive) {
    StandinEngine e;
    auto studio = studioOn(e);
    studio->setWidth(256);
    studio->setHeight(256);
    studio->setSelectedProject("Kıyı");
    QStringList order;
    QByteArray fileWhenNamed, arrivedBytes;
    QString namedPath, arrivedPath, expectedFolder;
    // The history, read again while the bytes come, is published only once they are here.
    const qsizetype historyBefore = studio->history().size();
    qsizetype historyWhenArrived = -1;
    QStringList imagesWhenExpected{"not expected"};
    QObject::connect(studio.get(), &StudioModel::imageExpected, [&](const QString& folder) {
        order << "expected";
        expectedFolder = folder;
        imagesWhenExpected = QDir(folder).entryList({"*.png"}, QDir::Files);
    });
    QObject::connect(studio.get(), &StudioModel::imageNamed, [&](const QString& path) {
        order << "named";
        namedPath = path;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) fileWhenNamed = file.readAll();
    });
    QObject::connect(studio.get(), &StudioModel::imageArrived,
                     [&](const QString& path, const QByteArray& bytes) {
                         order << "arrived";
                         historyWhenArrived = studio->history().size();
                         arrivedPath = path;
                         arrivedBytes = bytes;
                     });

    run(studio->generate());

    ASSERT_FALSE(studio->lastError()) << studio->lastError().value_or("").toStdString();
    EXPECT_EQ(order, (QStringList{"expected", "named", "arrived"}));
    EXPECT_EQ(historyWhenArrived, historyBefore);
    EXPECT_EQ(studio->history().size(), historyBefore + 1);
    const std::optional<QString> stored = studio->imageURL(studio->history().constFirst());
    ASSERT_TRUE(stored);
    // The folder is named before the image is stored in it.
    EXPECT_EQ(QDir(expectedFolder).filePath(QFileInfo(*stored).fileName()), *stored);
    EXPECT_TRUE(imagesWhenExpected.isEmpty()) << imagesWhenExpected.join(", ").toStdString();
    EXPECT_EQ(namedPath, *stored);
    EXPECT_EQ(arrivedPath, *stored);
    EXPECT_FALSE(arrivedBytes.isEmpty());
    EXPECT_EQ(fileWhenNamed, arrivedBytes);
}

TEST_F(StudioEngineTest, WaitsForABusyEngine) {
    StandinEngine e({.workMs = 1000});
    auto studio = studioOn(e);
    studio->setPrompt("second");

    // Another job holds the engine's one render slot.
    QNetworkAccessManager nam;
    QNetworkRequest ask(e.url("/api/generate"));
    ask.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* first = nam.post(ask, R"({"prompt":"first","model":"schnell","project":"Genel",
                                            "width":256,"height":256})");
    // Wait until the engine has taken that job.
    run([&]() -> QCoro::Task<> {
        for (int i = 0; i < 200; ++i) {
            QNetworkReply* status = nam.get(QNetworkRequest(e.url("/api/status")));
            co_await status;
            const QJsonObject o = QJsonDocument::fromJson(status->readAll()).object();
            status->deleteLater();
            if (o.value("busy").toBool()) co_return;
            co_await QCoro::sleepFor(10ms);
        }
    }());
    ASSERT_FALSE(first->isFinished());

    run(studio->generate());
    EXPECT_FALSE(studio->lastError()) << studio->lastError().value_or("").toStdString();
    EXPECT_FALSE(studio->isQueued());
    EXPECT_FALSE(studio->isGenerating());
    EXPECT_FALSE(clock->sleeps().isEmpty());
    for (auto s : clock->sleeps()) EXPECT_EQ(s, 3000ms);
    ASSERT_EQ(studio->history().size(), 2);
    EXPECT_EQ(studio->history().first().prompt, "second");
    first->deleteLater();
}

// A view's hold on a run's arrived image keeps the run's history back until the view releases
// it; a release of the hold on an earlier arrival does nothing, and a hold never released ends
// by itself: the run ends with its image listed all the same.
TEST_F(StudioEngineTest, AHoldOnTheArrivedImageKeepsTheHistoryBackUntilReleased) {
    enum class Release { later, staleThenLater, never };
    for (const Release release : {Release::later, Release::staleThenLater, Release::never}) {
        SCOPED_TRACE(int(release));
        StandinEngine e;
        auto studio = studioOn(e);
        studio->setWidth(256);
        studio->setHeight(256);
        studio->setSelectedProject("Kıyı");
        run(studio->generate());
        ASSERT_EQ(studio->history().size(), 1);

        QStringList order;
        QTimer releaser;
        releaser.setSingleShot(true);
        quint64 hold = 0;
        QObject::connect(&releaser, &QTimer::timeout, [&] {
            order << "released";
            studio->releaseArrivedImage(hold);
        });
        QObject::connect(studio.get(), &StudioModel::arrivedImageChanged, [&] {
            if (!studio->arrivedImage()) return;
            hold = studio->holdArrivedImage();
            EXPECT_TRUE(studio->isArrivedImageHeld());
            if (release == Release::staleThenLater) studio->releaseArrivedImage(hold - 1);
            if (release != Release::never) releaser.start(100);
        });
        QObject::connect(studio.get(), &StudioModel::historyChanged, [&] { order << "history"; });

        run(studio->generate());
        EXPECT_FALSE(studio->lastError()) << studio->lastError().value_or("").toStdString();
        EXPECT_FALSE(studio->isGenerating());
        EXPECT_FALSE(studio->arrivedImage());
        EXPECT_FALSE(studio->isArrivedImageHeld());
        ASSERT_EQ(studio->history().size(), 2);
        EXPECT_EQ(order, release == Release::never ? QStringList{"history"}
                                                   : QStringList({"released", "history"}));
    }
}
