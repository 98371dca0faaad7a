// A manifest the store reads is one it can write and read again: dates whose UTC form leaves
// the years 1 to 9999 make the file unreadable (and untouched) rather than being saved in a
// form no later read accepts, and an empty file says that it is empty.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimeZone>

#include "TestFiles.h"
#include "kit/GenerationStore.h"

using namespace kelmora;
using kelmora::test::readAll;
using kelmora::test::writeAll;

namespace {

QByteArray manifestWithDate(const char* createdAt) {
    return QByteArray(R"([{"id":"1","file":"a.png","project":"P","prompt":"x","width":1,
        "height":1,"seed":7,"modelID":"m","providerID":"local","elapsed":0,"createdAt":")") +
           createdAt + "\"}]";
}

GeneratedImage cloudImage() {
    GeneratedImage img;
    img.data = "PNG";
    img.modelID = "flux-2-pro";
    img.providerID = "bfl";
    img.createdAt = QDateTime(QDate(2025, 6, 1), QTime(14, 3, 27), QTimeZone::utc());
    img.request.modelID = img.modelID;
    img.request.project = "P";
    return img;
}

struct ManifestReadBack : ::testing::Test {
    QTemporaryDir tmp;
    GenerationStore store{tmp.path() + "/root"};
};

}  // namespace

TEST_F(ManifestReadBack, DateAtTheEdgeSurvivesASaveAndReadsBack) {
    // Late on the last day of 9999 west of Greenwich is still 9999 in UTC.
    writeAll(store.manifestURL("P"), manifestWithDate("9999-12-31T11:59:59-12:00"));
    const auto before = store.readManifest("P");
    ASSERT_EQ(before.size(), 1);
    EXPECT_EQ(before[0].createdAt,
              QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), QTimeZone::utc()));

    store.save(cloudImage(), "ID-2", "b.png");
    const auto after = store.readManifest("P");
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[1], before[0]);
    EXPECT_TRUE(readAll(store.manifestURL("P")).contains("\"9999-12-31T23:59:59Z\""));
}

TEST_F(ManifestReadBack, DateBeyondTheYear9999IsUnreadableAndLeftAsItIs) {
    for (const char* date : {"9999-12-31T23:59:59-12:00", "0001-01-01T00:00:00+01:00"}) {
        SCOPED_TRACE(date);
        const QByteArray bytes = manifestWithDate(date);
        writeAll(store.manifestURL("P"), bytes);
        EXPECT_THROW(store.readManifest("P"), json::DecodeError);
        EXPECT_ANY_THROW(store.save(cloudImage(), "ID-2", "b.png"));
        EXPECT_ANY_THROW(store.registerImage("P", "t.png", 1, 1, "Upscale", "tool",
                                             QDateTime::currentDateTimeUtc()));
        EXPECT_EQ(readAll(store.manifestURL("P")), bytes);
    }
}

TEST_F(ManifestReadBack, EmptyManifestSaysItIsEmpty) {
    writeAll(store.manifestURL("P"), "");
    try {
        store.readManifest("P");
        FAIL() << "an empty manifest was read";
    } catch (const json::DecodeError& e) {
        EXPECT_EQ(e.problem(), "empty file");
        EXPECT_FALSE(QString(e.what()).contains("no error occurred")) << e.what();
    }
    EXPECT_EQ(readAll(store.manifestURL("P")), "");
}
