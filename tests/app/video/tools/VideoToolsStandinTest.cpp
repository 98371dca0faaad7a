// Every clip tool end to end against the stand-in engine: the new clip it leaves in the project
// folder is read back with ffprobe at the size the tool promises.

#include <QDir>
#include <QSet>
#include <gtest/gtest.h>

#include "Coro.h"
#include "MediaFixtures.h"
#include "StandinEngine.h"
#include "VideoToolsFixture.h"
#include "engine/core/EngineClient.h"

namespace kelmora {
namespace {

class VideoToolsStandinTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.setOnline(true);
        folder = QDir(standin.outputRoot()).filePath("Genel");
        ASSERT_TRUE(QDir().mkpath(folder));
        test::makeClip(QDir(folder).filePath("beach.mp4"), {320, 180}, 2.0, true);
        test::makeClip(QDir(folder).filePath("city.mp4"), {320, 180}, 1.0, false);
    }

    // Only .mp4 names are collected, so other files a job leaves in the folder never count as new
    // clips.
    QSet<QString> clips() const {
        const QStringList names = QDir(folder).entryList({"*.mp4"}, QDir::Files);
        return {names.begin(), names.end()};
    }
    // Runs a job and returns the clips it added, probed.
    QList<test::ProbedClip> run(const std::function<void()>& start) {
        // The folder is listed before the job starts, so the set difference after it yields only
        // clips the job added. A clip written over an existing name would not show up.
        const QSet<QString> before = clips();
        start();
        // Waits on the host's busy flag, which endJob clears. A failed job still clears it and
        // simply adds no clip, so the result is empty.
        EXPECT_TRUE(host.waitIdle(120000));
        QList<test::ProbedClip> out;
        for (const QString& name : clips() - before) {
            const auto probed = test::probeClip(QDir(folder).filePath(name));
            EXPECT_TRUE(probed) << name.toStdString();
            if (probed) out.append(*probed);
        }
        return out;
    }
    QString clip(const QString& name) const { return QDir(folder).filePath(name); }

    test::StandinEngine standin;
    EngineClient engine{QUrl(standin.baseUrl())};
    test::RecordingHost host;
    VideoClipTools tools{engine, host};
    QString folder;
};

TEST_F(VideoToolsStandinTest, ReframeGivesEachSocialSize) {
    const auto one = run([&] { tools.reframe(clip("beach.mp4"), "9:16"); });
    EXPECT_EQ(host.lastStatus(), "✓ Reframed to 9:16");
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].size.height(), 180);
    // Reframing to 9:16 keeps the 180 px height, so the width is 180 × 9 / 16 = 101.25. The 2 px
    // tolerance allows the encoder to round it to 100 or 102.
    EXPECT_NEAR(one[0].size.width(), 180.0 * 9 / 16, 2.0);

    const auto all = run([&] { tools.reframeAll(clip("beach.mp4")); });
    EXPECT_EQ(host.lastStatus(), "✓ Exported all 3 social sizes");
    ASSERT_EQ(all.size(), 3);
    // The ratios are sorted so the order in which the three sizes are written does not matter:
    // 9:16 ≈ 0.5625, 4:5 = 0.8, 1:1 = 1.0.
    QList<double> ratios;
    for (const auto& c : all) ratios << double(c.size.width()) / c.size.height();
    std::sort(ratios.begin(), ratios.end());
    EXPECT_NEAR(ratios[0], 9.0 / 16, 0.02);
    EXPECT_NEAR(ratios[1], 4.0 / 5, 0.02);
    EXPECT_NEAR(ratios[2], 1.0, 0.02);
}

TEST_F(VideoToolsStandinTest, SubtitleUpscaleAndCombine) {
    const auto subtitled = run([&] { tools.autoSubtitle(clip("beach.mp4")); });
    EXPECT_EQ(host.lastStatus(), "✓ Subtitled clip ready");
    ASSERT_EQ(subtitled.size(), 1);
    EXPECT_EQ(subtitled[0].size, QSize(320, 180));

    const auto upscaled = run([&] { tools.upscale(clip("city.mp4"), 1080); });
    EXPECT_EQ(host.lastStatus(), "✓ 1080p clip ready");
    ASSERT_EQ(upscaled.size(), 1);
    // Upscaling the 16:9 320×180 clip to 1080p yields 1920×1080.
    EXPECT_EQ(upscaled[0].size, QSize(1920, 1080));

    // combine takes its clips from the host's selection, so select mode and the picks must be set
    // before it runs.
    host.setSelecting(true);
    host.setSelected({"city.mp4", "beach.mp4"});
    const auto combined = run([&] { tools.combine("1:1"); });
    EXPECT_EQ(host.lastStatus(), "✓ Exported");
    ASSERT_EQ(combined.size(), 1);
    EXPECT_EQ(combined[0].size, QSize(180, 180));
    // The combined length is the sum of both clips: 1 s + 2 s = 3 s.
    EXPECT_NEAR(combined[0].duration, 3.0, 0.3);
}

TEST_F(VideoToolsStandinTest, VoiceoverLocallyAndWithElevenLabs) {
    tools.openVoiceover(clip("city.mp4"));
    tools.setVoScript("A quiet street at dawn.");
    const auto local = run([&] { tools.addVoiceover(clip("city.mp4")); });
    EXPECT_EQ(host.lastStatus(), "✓ Narrated clip ready");
    ASSERT_EQ(local.size(), 1);
    EXPECT_EQ(local[0].size, QSize(320, 180));
    EXPECT_TRUE(local[0].hasSound);  // the narration, on a clip that had none
    EXPECT_NEAR(local[0].duration, 1.0, 0.2);

    ASSERT_TRUE(test::run(engine.setCloudKeys(std::nullopt, QString("el-key"), std::nullopt)));
    tools.openVoiceover(clip("beach.mp4"));
    tools.setVoScript("Waves roll in.");
    tools.setVoEngine("elevenlabs");
    // Picking ElevenLabs fills in a cloud voice id asynchronously. The job starts only once that
    // id is set.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tools.voCloudVoiceId().isEmpty(); }, 10000));
    const auto cloud = run([&] { tools.addVoiceover(clip("beach.mp4")); });
    EXPECT_EQ(host.lastStatus(), "✓ Narrated clip ready");
    ASSERT_EQ(cloud.size(), 1);
    EXPECT_EQ(cloud[0].size, QSize(320, 180));
    EXPECT_TRUE(cloud[0].hasSound);
}

TEST_F(VideoToolsStandinTest, EngineRefusalsReachTheStatusLine) {
    const auto none = run([&] { tools.reframe(clip("missing.mp4"), "1:1"); });
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(host.lastStatus().startsWith("Reframe failed: ")) << host.lastStatus().toStdString();
    // The reload count stays 0 because endJob is not asked to reload after a failure.
    EXPECT_EQ(host.reloads, 0);

    tools.openVoiceover(clip("beach.mp4"));
    tools.setVoScript("Hello");
    tools.setVoVoice("Nobody");
    run([&] { tools.addVoiceover(clip("beach.mp4")); });
    // The engine's own refusal text reaches the status line after the tool's "Voiceover failed: "
    // prefix.
    EXPECT_EQ(host.lastStatus(), "Voiceover failed: Unknown voice: Nobody");
}

}  // namespace
}  // namespace kelmora
