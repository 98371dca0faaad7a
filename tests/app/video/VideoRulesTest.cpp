// The video studio's tables and rules: the default local model, image-to-video models, the
// cloud model's last-frame rules, aspects, lengths and the two request bodies.

#include <QJsonArray>
#include <gtest/gtest.h>

#include "app/video/VideoRules.h"

namespace kelmora {
namespace {

// Builds one DTModel per checkpoint name, with the label equal to the name and every entry marked
// downloaded, so the rules see each listed checkpoint as installed.
QList<DTModel> models(const QStringList& ckpts) {
    QList<DTModel> out;
    for (const QString& c : ckpts) {
        DTModel m;
        m.ckpt = c;
        m.label = c;
        m.downloaded = true;
        out.append(m);
    }
    return out;
}

// Each case gives checkpoints in list order and the pick expected from them; an empty list yields
// an empty string, not a crash.
TEST(VideoRulesTest, DefaultModelPrefersLargeThenNotSmallThenFirst) {
    struct Case {
        QStringList ckpts;
        QString expected;
    };
    const QList<Case> cases = {
        {{"wan_v2.1_1.3b_t2v.ckpt", "ltx_video_0.9.ckpt"}, "ltx_video_0.9.ckpt"},
        {{"wan_1.3b_a.ckpt", "wan_1_3b_b.ckpt"}, "wan_1.3b_a.ckpt"},
        // Upper-case 14B is not found by the first rule but by the second.
        {{"wan_1.3b.ckpt", "Wan_14B.ckpt", "wan_5b.ckpt"}, "wan_5b.ckpt"},
        {{"wan_1.3b.ckpt", "Wan_14B.ckpt"}, "Wan_14B.ckpt"},
        {{}, ""},
    };
    // Streaming the joined names makes a failure report which list it came from.
    for (const Case& c : cases)
        EXPECT_EQ(VideoRules::defaultModel(models(c.ckpts)), c.expected) << c.ckpts.join(',').toStdString();
}

TEST(VideoRulesTest, ImageToVideoModelsAndLastFrameModels) {
    EXPECT_TRUE(VideoRules::isImageToVideo("wan_2.2_TI2V_5b.ckpt"));
    EXPECT_TRUE(VideoRules::isImageToVideo("wan_i2v_14b.ckpt"));
    EXPECT_FALSE(VideoRules::isImageToVideo("wan_t2v_14b.ckpt"));
    // The match ignores case and keeps list order: "Wan_I2V.ckpt" wins over the later
    // "x_i2v.ckpt", and a list with no match gives an empty optional.
    EXPECT_EQ(VideoRules::firstImageToVideo(models({"ltx.ckpt", "Wan_I2V.ckpt", "x_i2v.ckpt"})),
              QString("Wan_I2V.ckpt"));
    EXPECT_FALSE(VideoRules::firstImageToVideo(models({"ltx.ckpt"})).has_value());

    // Text-to-video rows and both Veo rows switch to Kling O1; image-to-video rows stay.
    for (const VideoRules::CloudVidModel& row : VideoRules::cloudModels()) {
        const QString after = VideoRules::modelForLastFrame(row.id);
        const QString expected = row.id.contains("image-to-video") ? row.id : VideoRules::lastFrameModel;
        EXPECT_EQ(after, expected) << row.id.toStdString();
    }
    EXPECT_TRUE(VideoRules::keepsLastFrame("fal-ai/kling-video/v2.1/standard/text-to-video"));
    EXPECT_FALSE(VideoRules::keepsLastFrame("fal-ai/veo3.1"));
    EXPECT_FALSE(VideoRules::keepsLastFrame("fal-ai/Kling"));
}

TEST(VideoRulesTest, CloudTableLabelsAndAspects) {
    // ASSERT rather than EXPECT, so first() below never runs on an empty table.
    ASSERT_EQ(VideoRules::cloudModels().size(), 9);
    EXPECT_EQ(VideoRules::cloudModels().first().id, VideoRules::defaultCloudModel);
    EXPECT_EQ(VideoRules::cloudLabel(VideoRules::defaultCloudModel), "Seedance Lite · cheapest");
    EXPECT_EQ(VideoRules::cloudLabel("fal-ai/unknown"), "cloud");
    // Only "port" and "square" have their own ratio; any other aspect, such as "wide", falls back
    // to 16:9.
    EXPECT_EQ(VideoRules::cloudAspect("port"), "9:16");
    EXPECT_EQ(VideoRules::cloudAspect("square"), "1:1");
    EXPECT_EQ(VideoRules::cloudAspect("land"), "16:9");
    EXPECT_EQ(VideoRules::cloudAspect("wide"), "16:9");
}

// The texts fit frames divided by 16, rounded to one decimal (25 / 16 = 1.5625 gives "1.6s"); the
// short warning holds up to 21 frames and is off from 25.
TEST(VideoRulesTest, LengthTextAndWarning) {
    struct Case {
        int frames;
        const char* text;
        bool warn;
    };
    for (const Case& c : {Case{9, "0.6s", true}, Case{13, "0.8s", true}, Case{17, "1.1s", true},
                          Case{21, "1.3s", true}, Case{25, "1.6s", false}, Case{49, "3.1s", false}}) {
        EXPECT_EQ(VideoRules::lengthText(c.frames), c.text);
        EXPECT_EQ(VideoRules::lengthIsShort(c.frames), c.warn) << c.frames;
    }
}

// Only spaces and tabs are trimmed; a newline at either end survives, as the third case shows.
TEST(VideoRulesTest, PromptTrimKeepsLineBreaks) {
    EXPECT_EQ(VideoRules::trimmedPrompt(" \t waves \t"), "waves");
    EXPECT_EQ(VideoRules::trimmedPrompt("  \t "), "");
    EXPECT_EQ(VideoRules::trimmedPrompt("\nwaves\n "), "\nwaves\n");
}

// Whatever the input, the body has 49 frames, smoothing on and guidance 5.0; an unknown aspect
// such as "odd" gets the landscape size 832 by 448.
TEST(VideoRulesTest, LocalBodyTable) {
    struct Case {
        QString aspect;
        int steps;
        std::optional<QString> image;
        int width, height;
    };
    const QList<Case> cases = {
        {"port", 0, std::nullopt, 448, 832},
        {"square", 1, std::nullopt, 576, 576},
        {"land", 20, QString("/tmp/a.png"), 832, 448},
        {"odd", 0, QString("/tmp/b.png"), 832, 448},
    };
    for (const Case& c : cases) {
        VideoRules::LocalRequest r;
        r.model = "ltx.ckpt";
        r.project = "Genel";
        r.prompt = "waves";
        r.aspect = c.aspect;
        r.steps = c.steps;
        r.imagePath = c.image;
        r.motion = 0.45;
        const QJsonObject body = VideoRules::localBody(r);
        EXPECT_EQ(body["width"].toInt(), c.width);
        EXPECT_EQ(body["height"].toInt(), c.height);
        EXPECT_EQ(body["frames"].toInt(), 49);
        EXPECT_EQ(body["smooth"].toBool(), true);
        EXPECT_DOUBLE_EQ(body["guidance"].toDouble(), 5.0);
        // Steps of zero mean the key is left out, not sent as 0.
        EXPECT_EQ(body.contains("steps"), c.steps > 0);
        if (c.steps > 0) {
            EXPECT_EQ(body["steps"].toInt(), c.steps);
        }
        // The image path and its strength, which is taken from motion, come only together and only
        // when an image is set.
        EXPECT_EQ(body.contains("image_path"), c.image.has_value());
        EXPECT_EQ(body.contains("image_strength"), c.image.has_value());
        if (c.image) {
            EXPECT_DOUBLE_EQ(body["image_strength"].toDouble(), 0.45);
        }
        EXPECT_FALSE(body.contains("tail_image_path"));
        EXPECT_FALSE(body.contains("aspect"));
    }
}

// The stored counts fit a grid of 9 plus multiples of 4, clamped to 9..121; a tie goes up, so 51
// (two from both 49 and 53) becomes 53, and 3 or -4 become 9.
TEST(VideoRulesTest, FrameCountsSnapToTheLengthGrid) {
    struct Case {
        int typed, stored;
    };
    const QList<Case> cases = {{50, 49}, {51, 53}, {52, 53},   {49, 49},   {9, 9},     {10, 9},
                               {11, 13}, {3, 9},   {120, 121}, {121, 121}, {200, 121}, {-4, 9}};
    for (const Case& c : cases) EXPECT_EQ(VideoRules::snapFrames(c.typed), c.stored) << c.typed;
}

}  // namespace
}  // namespace kelmora
