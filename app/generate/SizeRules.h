#pragma once
// The size of the next image: the seven aspect ratios, the three size tiers, the seven named
// sizes of the canvas's aspect capsule, and the one rule that turns a ratio and a tier into
// pixels. The prompt bar's aspect menu, the settings panel's size control, its ratio cards and
// tier switch, and the canvas's capsule all go through these functions.
//
//     SizeRules::dimsFor(16, 9, u"n"_qs);                 // 1024 × 576
//     SizeRules::applyAspect(model, generation, 16, 9);   // the same into the studio model
//     SizeRules::ratioText(1000, 1200);                   // "1000×1200": no ratio within 0.03

#include <QLatin1String>
#include <QSize>
#include <QString>
#include <array>
#include <optional>

namespace kelmora {

class StudioModel;
class GenerationState;
struct WindowContext;

namespace SizeRules {

// One aspect ratio of the menus and cards: width : height.
struct AspectRatio {
    QLatin1String label;
    int a;
    int b;
};
inline constexpr std::array<AspectRatio, 7> imgRatios = {{
    {QLatin1String("9:16"), 9, 16},
    {QLatin1String("2:3"), 2, 3},
    {QLatin1String("4:5"), 4, 5},
    {QLatin1String("1:1"), 1, 1},
    {QLatin1String("5:4"), 5, 4},
    {QLatin1String("3:2"), 3, 2},
    {QLatin1String("16:9"), 16, 9},
}};

// A named pixel size, as the canvas's capsule names the generation area.
struct AspectPreset {
    QLatin1String label;
    int width;
    int height;
};
inline constexpr std::array<AspectPreset, 7> aspectPresets = {{
    {QLatin1String("9:16"), 768, 1344},
    {QLatin1String("2:3"), 832, 1216},
    {QLatin1String("4:5"), 896, 1120},
    {QLatin1String("1:1"), 1024, 1024},
    {QLatin1String("5:4"), 1120, 896},
    {QLatin1String("3:2"), 1216, 832},
    {QLatin1String("16:9"), 1344, 768},
}};

// A size tier and the long side it gives.
struct SizeTier {
    QLatin1String value;
    QLatin1String title;
    int longSide;
};
inline constexpr std::array<SizeTier, 3> sizeTiers = {{
    {QLatin1String("s"), QLatin1String("Small"), 768},
    {QLatin1String("n"), QLatin1String("Normal"), 1024},
    {QLatin1String("l"), QLatin1String("Large"), 1536},
}};

// Every side written by the size controls lies in this range and is a multiple of 16.
inline constexpr int minSide = 256;
inline constexpr int maxSide = 2048;
// A current size matches a ratio when the two ratios differ by less than this.
inline constexpr double ratioTolerance = 0.03;
// The width and height sliders move in steps of this many pixels.
inline constexpr int sliderStep = 64;

// The pixel size for the ratio a : b at a tier ("s", "n", "l"; anything else counts as "n"):
// the long side of the tier, the short side in proportion rounded half away from zero, each side
// clamped to 256…2048 and rounded down to a multiple of 16. A ratio without a positive term
// (0 : 0) is taken as square.
QSize dimsFor(int a, int b, const QString& tier);

// width ÷ max(height, 1).
double ratioOf(int width, int height);
// The first ratio of imgRatios within ratioTolerance of the size, as its index.
std::optional<int> matchingRatio(int width, int height);
// The prompt bar's aspect label: the matching ratio's label, else "1000×1200".
QString ratioText(int width, int height);
// "1024×576": the size as the controls print it.
QString sizeText(int width, int height);
// The capsule's name of a size: the preset with exactly this size, else the ratio whose size at
// one of the tiers is exactly this one, else "Custom".
QString aspectLabel(int width, int height);
// A size-menu item: the ratio's size at the tier, two spaces, a middle dot, two spaces and the
// ratio's label ("576×1024  ·  9:16").
QString sizeMenuTitle(const AspectRatio& ratio, const QString& tier);
// What a width or height slider writes for its position x: the whole part, clamped to 256…2048,
// rounded down to a multiple of 16.
int sliderSide(double x);

// Sets the studio model's width, then height, to dimsFor(a, b, sizeTier) and records their
// ratio as the locked ratio.
void applyAspect(StudioModel& model, GenerationState& generation, int a, int b);
void applyAspect(const WindowContext& context, int a, int b);
// The tier switch: stores the tier, then re-applies the matching ratio at it, or (no ratio
// matching) the current width and height themselves, which keeps the proportions.
void switchTier(StudioModel& model, GenerationState& generation, const QString& tier);

}  // namespace SizeRules
}  // namespace kelmora
