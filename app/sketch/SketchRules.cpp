/*
 * Holds the style table and the text rules for the prompt sent with a sketch render and for the
 * creativity label.
 */
#include "SketchRules.h"

#include "kit/TextTrim.h"

namespace kelmora::SketchRules {

// The table is built once, on first use. Index 0 adds nothing, and every other suffix starts with
// a comma so it appends straight onto the prompt.
const QList<SketchStyle>& styles() {
    static const QList<SketchStyle> table = {
        {QStringLiteral("None"), QString()},
        {QStringLiteral("Cinematic"),
         QStringLiteral(", cinematic lighting, film still, dramatic, highly detailed")},
        {QStringLiteral("Photographic"),
         QStringLiteral(", photorealistic, 35mm photograph, natural light, sharp focus")},
        {QStringLiteral("Digital Art"),
         QStringLiteral(", digital art, concept art, vibrant, trending on artstation")},
        {QStringLiteral("Anime"),
         QStringLiteral(", anime style, cel shaded, clean lineart, studio quality")},
        {QStringLiteral("3D Render"),
         QStringLiteral(", 3d render, octane, soft global illumination, physically based")},
    };
    return table;
}

QString finalPrompt(const QString& prompt, int styleIndex) {
    QString out = text::trimSpaces(prompt);
    // A prompt that trimSpaces leaves empty is replaced by fallbackPrompt.
    if (out.isEmpty()) out = fallbackPrompt;
    const QList<SketchStyle>& table = styles();
    // A negative or too-large index adds no suffix; "a cat" with index 2 becomes "a cat,
    // photorealistic, 35mm photograph, natural light, sharp focus".
    if (styleIndex >= 0 && styleIndex < table.size()) out += table[styleIndex].suffix;
    return out;
}

// Always two decimals: 0.5 gives "0.50" and 0.666 gives "0.67".
QString creativityText(double creativity) {
    // asprintf ignores the locale: always a full stop.
    return QString::asprintf("%.2f", creativity);
}

}  // namespace kelmora::SketchRules
