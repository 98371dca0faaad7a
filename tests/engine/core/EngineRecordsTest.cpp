// The engine's reply records and the pure texts computed from them.
#include <gtest/gtest.h>

#include "engine/core/DTModel.h"
#include "engine/core/DownloadSpeed.h"
#include "engine/core/StorageInfo.h"
#include "engine/core/TrainStatus.h"

using namespace kelmora;

TEST(DTModelRecord, DownloadPercentStaysWithin0And99) {
    struct Case {
        std::optional<int> pct, size, total;
        std::optional<int> expected;
    };
    // pct, when set, wins over the sizes and is clamped to 0..99: 100 gives 99 and -5 gives 0.
    // Otherwise the percent is size*100/total, rounded down and capped at 99: 512/1024 gives 50,
    // 2047/2048 gives 99, 4096/2048 gives 99. A zero total, or a missing size or total, gives no
    // percent.
    const Case cases[] = {
        {100, {}, {}, 99},
        {-5, {}, {}, 0},
        {42, 1, 1000, 42},
        {{}, 512, 1024, 50},
        {{}, 2047, 2048, 99},
        {{}, 4096, 2048, 99},
        {{}, 10, 0, std::nullopt},
        {{}, 10, {}, std::nullopt},
        {{}, {}, 1024, std::nullopt},
    };
    for (const Case& c : cases) {
        DTModel m;
        m.pct = c.pct;
        m.sizeMB = c.size;
        m.totalMB = c.total;
        EXPECT_EQ(m.downloadPercent(), c.expected)
            << c.pct.value_or(-1) << " " << c.size.value_or(-1) << " " << c.total.value_or(-1);
    }
}

TEST(DTModelRecord, OneBadRowFailsTheWholeList) {
    // Unknown keys such as x are ignored, and a null size_mb decodes as absent.
    const QByteArray good =
        R"([{"ckpt":"a.ckpt","label":"A","family":"SDXL","downloaded":true,"size_mb":null,"x":1}])";
    const auto rows = json::decode<QList<DTModel>>(good);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_FALSE(rows[0].sizeMB);
    // Each list holds one bad value: a row missing family, downloaded as a string, pct as a string
    // or as a fraction. Any one of them makes decoding the whole list throw.
    for (const QByteArray& bad : {
             QByteArray(R"([{"ckpt":"a","label":"A","family":"F","downloaded":true},)"
                        R"({"ckpt":"b","label":"B","downloaded":false}])"),
             QByteArray(R"([{"ckpt":"a","label":"A","family":"F","downloaded":"yes"}])"),
             QByteArray(R"([{"ckpt":"a","label":"A","family":"F","downloaded":true,"pct":"5"}])"),
             QByteArray(R"([{"ckpt":"a","label":"A","family":"F","downloaded":true,"pct":5.5}])"),
         })
        EXPECT_THROW(json::decode<QList<DTModel>>(bad), json::DecodeError) << bad.constData();
}

TEST(StorageRecords, UsageAndInUseHaveLenientDefaults) {
    // A usage that is not a string becomes empty, and an in_use that is absent or not a boolean
    // counts as true; only an explicit false clears it.
    const auto info = json::decode<StorageInfo>(QByteArray(
        R"({"total_bytes":10,"items":[{"label":"L","bytes":10,"path":"/p","category":"c"},)"
        R"({"label":"M","bytes":0,"path":"/q","category":"c","usage":7,"in_use":"no"},)"
        R"({"label":"N","bytes":0,"path":"/r","category":"c","usage":"LoRA","in_use":false}]})"));
    ASSERT_EQ(info.items.size(), 3);
    EXPECT_EQ(info.items[0].usage, "");
    EXPECT_TRUE(info.items[0].inUse);
    EXPECT_EQ(info.items[1].usage, "");
    EXPECT_TRUE(info.items[1].inUse);
    EXPECT_EQ(info.items[2].usage, "LoRA");
    EXPECT_FALSE(info.items[2].inUse);
    // A missing path gets no default: that one item fails the whole decode.
    EXPECT_THROW(json::decode<StorageInfo>(QByteArray(
                     R"({"total_bytes":1,"items":[{"label":"L","bytes":1,"category":"c"}]})")),
                 json::DecodeError);
}

TEST(StorageRecords, CloudKeysReadEachFlagOnItsOwn) {
    // A flag is set only by a JSON true; the string yes and the number 1 both read as false. A
    // top-level array throws.
    EXPECT_EQ(json::decode<CloudKeys>(QByteArray(R"({"fal":true})")),
              (CloudKeys{true, false, false}));
    EXPECT_EQ(json::decode<CloudKeys>(QByteArray(R"({"fal":"yes","elevenlabs":true,"hf":1})")),
              (CloudKeys{false, true, false}));
    EXPECT_THROW(json::decode<CloudKeys>(QByteArray("[true]")), json::DecodeError);
}

TEST(TrainStatusRecord, RequiresTextStatus) {
    // A null log decodes as absent; isRunning needs exactly running, so Running is not running; a
    // missing status throws.
    const auto s = json::decode<TrainStatus>(QByteArray(R"({"status":"running","log":null})"));
    EXPECT_TRUE(s.isRunning());
    EXPECT_FALSE(s.log);
    EXPECT_FALSE(json::decode<TrainStatus>(QByteArray(R"({"status":"Running"})")).isRunning());
    EXPECT_THROW(json::decode<TrainStatus>(QByteArray(R"({"returncode":0})")), json::DecodeError);
}

TEST(DownloadSpeedText, TimeLeftAndRate) {
    // 3725 s is 1 h with 125 s left, shown as 2 min. Under 60 s the text counts seconds, and from
    // 60 s whole minutes rounded down, so 250 gives 4.
    EXPECT_EQ(DownloadSpeed::timeLeftText(3725), "~1 h 2 min");
    EXPECT_EQ(DownloadSpeed::timeLeftText(3600), "~1 h 0 min");
    EXPECT_EQ(DownloadSpeed::timeLeftText(59), "~59 s");
    EXPECT_EQ(DownloadSpeed::timeLeftText(60), "~1 min");
    EXPECT_EQ(DownloadSpeed::timeLeftText(250), "~4 min");
    // The second argument over the first gives 250.5 s, so ~4 min; the rate is shown with one
    // decimal.
    EXPECT_EQ(DownloadSpeed::text(12.34, 12.34 * 250.5), "12.3 MB/s · ~4 min left");
}
