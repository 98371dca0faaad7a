#pragma once
// What the sketch editor and its render agree on, without widgets: the pad's colour, the size
// of the rasterized sketch, the style table, the final prompt, and the settings a render runs
// with (the Canny control model, 768 × 768, steps and guidance from the editor's speed and
// creativity).

#include <QColor>
#include <QList>
#include <QString>
#include <algorithm>

namespace kelmora {

struct SketchStyle {
    QString label;   // shown in the style menu
    QString suffix;  // appended to the prompt as it is (begins with ", "; empty for "None")
    bool operator==(const SketchStyle&) const = default;
};

namespace SketchRules {

// The light grey of the pad, of erasing strokes and of the rasterized sketch's background.
inline QColor padBG() {
    return QColor::fromRgbF(0.84f, 0.85f, 0.875f, 1.0f);
}
// The side in pixels of the rasterized sketch.
inline constexpr int renderSide = 1024;

// The control model that turns the sketch's edges into an image.
inline const QString sketchControlModel = QStringLiteral("flux_1_canny_dev_q5p.ckpt");
// The side of the rendered image.
inline constexpr int outputSide = 768;

// The editor's starting values and the creativity slider's range.
inline constexpr double defaultCreativity = 0.72;
inline constexpr double minCreativity = 0.3;
inline constexpr double maxCreativity = 0.95;
// The brush slider's range (fractions of the pad's side).
inline constexpr double minBrush = 0.012;
inline constexpr double maxBrush = 0.12;

// The prompt used when the user described nothing.
inline const QString fallbackPrompt = QStringLiteral("a detailed, high quality image");

// The six styles, in menu order.
const QList<SketchStyle>& styles();

// The prompt a render gets: spaces and tabs trimmed from both ends (line breaks stay), the
// fallback when nothing is left, then the style's suffix. An index outside the table adds
// nothing.
QString finalPrompt(const QString& prompt, int styleIndex);

// Guidance from the editor's creativity: 7 at 0 down to 2 at 1, never below 2.
inline double guidanceFor(double creativity) {
    return std::max(7.0 - 5.0 * creativity, 2.0);
}
// Fewer steps for a quicker render.
inline int stepsFor(bool fast) {
    return fast ? 10 : 18;
}

// The creativity as the editor shows it: two decimals.
QString creativityText(double creativity);

}  // namespace SketchRules

}  // namespace kelmora
