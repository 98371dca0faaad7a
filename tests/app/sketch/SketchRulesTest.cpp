// What the editor hands to the render: the final prompt with its style, and the settings the
// render derives from the editor's creativity and speed.
#include <gtest/gtest.h>

#include "app/sketch/SketchRules.h"

using namespace kelmora;

// Spaces and tabs around the prompt are trimmed, a blank prompt becomes the fallback text, and the
// style's suffix goes on after that, so "   " with style 4 gives the fallback plus the anime
// suffix.
TEST(SketchRules, FinalPromptTrimsSpacesFallsBackAndAppendsTheStyle) {
    struct Case {
        QString prompt;
        int style;
        QString expected;
    };
    // The same suffix as the Anime row, index 4, in the style table below.
    const QString anime = ", anime style, cel shaded, clean lineart, studio quality";
    const QList<Case> cases = {
        {"", 0, "a detailed, high quality image"},
        {" \t  ", 0, "a detailed, high quality image"},
        {"  a red barn\t", 0, "a red barn"},
        {"a red barn", 4, "a red barn" + anime},
        {"   ", 4, "a detailed, high quality image" + anime},
        // Line breaks are not trimmed: a prompt that is only a line feed is not empty.
        {"a barn\n", 0, "a barn\n"},
        {"\n", 0, "\n"},
        {" two\nlines ", 1,
         "two\nlines, cinematic lighting, film still, dramatic, highly detailed"},
        // An index outside the table adds nothing.
        {"a barn", 6, "a barn"},
        {"a barn", -1, "a barn"},
    };
    // The prompt and style index are streamed so a failure names its case.
    for (const Case& c : cases)
        EXPECT_EQ(SketchRules::finalPrompt(c.prompt, c.style), c.expected)
            << c.prompt.toStdString() << " / " << c.style;
}

TEST(SketchRules, TheSixStylesInMenuOrder) {
    // Index 0 has an empty suffix, which is why style 0 leaves the trimmed prompt as it is in the
    // cases above.
    const QList<SketchStyle> expected = {
        {"None", ""},
        {"Cinematic", ", cinematic lighting, film still, dramatic, highly detailed"},
        {"Photographic", ", photorealistic, 35mm photograph, natural light, sharp focus"},
        {"Digital Art", ", digital art, concept art, vibrant, trending on artstation"},
        {"Anime", ", anime style, cel shaded, clean lineart, studio quality"},
        {"3D Render", ", 3d render, octane, soft global illumination, physically based"},
    };
    EXPECT_EQ(SketchRules::styles(), expected);
}

TEST(SketchRules, GuidanceFallsWithCreativityAndStopsAtTwo) {
    // The expected values follow 7 − 5 × creativity with a floor of 2: 0.72 gives 7 − 3.6 = 3.4,
    // and 1.4 would give 0 but stays at 2.
    const QList<std::pair<double, double>> cases = {
        {0.72, 3.4}, {0.0, 7.0}, {0.9, 2.5}, {1.0, 2.0}, {1.4, 2.0}, {0.3, 5.5}, {0.95, 2.25},
    };
    // Compared within 1e-9, since results such as 3.4 come from floating-point arithmetic.
    for (const auto& [creativity, guidance] : cases)
        EXPECT_NEAR(SketchRules::guidanceFor(creativity), guidance, 1e-9) << creativity;
}

TEST(SketchRules, StepsSizeModelAndTheCreativityText) {
    EXPECT_EQ(SketchRules::stepsFor(true), 10);
    EXPECT_EQ(SketchRules::stepsFor(false), 18);
    EXPECT_EQ(SketchRules::outputSide, 768);
    EXPECT_EQ(SketchRules::renderSide, 1024);
    EXPECT_EQ(SketchRules::sketchControlModel, "flux_1_canny_dev_q5p.ckpt");
    EXPECT_EQ(SketchRules::padBG(), QColor::fromRgbF(0.84f, 0.85f, 0.875f, 1.0f));
    // The text keeps two decimals, trailing zero included, so 0.3 reads "0.30" and 0.9549 reads
    // "0.95".
    EXPECT_EQ(SketchRules::creativityText(0.72), "0.72");
    EXPECT_EQ(SketchRules::creativityText(0.3), "0.30");
    EXPECT_EQ(SketchRules::creativityText(0.9549), "0.95");
}
