#pragma once
// What the inpaint editor, its mask and its host agree on, without widgets: the editor's
// starting values and ranges, the fixed Erase request, the four sides an image can be expanded
// on, the trimming rule for the prompt and the shape of the panes.

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <algorithm>

#include "kit/TextTrim.h"

namespace kelmora::InpaintRules {

// How strongly the painted area is changed ("Change"): its start and the slider's range.
inline constexpr double defaultStrength = 0.9;
inline constexpr double minStrength = 0.5;
inline constexpr double maxStrength = 1.0;

// The brush, as a fraction of the image's shorter side: the slider's range (the stroke model
// starts it at 0.045).
inline constexpr double minBrush = 0.02;
inline constexpr double maxBrush = 0.18;

// Erase fills the painted area with its surroundings: always this prompt and strength,
// whatever the prompt field and the slider hold.
inline const QString erasePrompt = QStringLiteral(
    "clean seamless photorealistic background, natural continuation of the surroundings, "
    "empty, no object");
inline constexpr double eraseStrength = 0.97;

// The sides an edge button expands, top to left as the buttons sit.
inline const QStringList sides = {QStringLiteral("top"), QStringLiteral("bottom"),
                                  QStringLiteral("left"), QStringLiteral("right")};

// The opacity of the painted area's tint and of the auto-selected subject's overlay.
inline constexpr double tintOpacity = 0.55;
inline constexpr double subjectOverlayOpacity = 0.5;

// The host's messages when an edit cannot start (before the engine is asked).
inline const QString inpaintNeedsModelText = QStringLiteral(
    "Inpaint needs a Draw Things model (e.g. famegridZIB). Download one from Models.");

// Prompts lose spaces and tabs at both ends; line ends stay.
inline QString trimmed(const QString& prompt) {
    return text::trimSpaces(prompt);
}

// The panes' shape: the image's width over its height, a height of 0 counting as 1.
inline double aspect(const QSizeF& pixelSize) {
    return pixelSize.width() / std::max(pixelSize.height(), 1.0);
}

// The "Change" value as shown beside its slider ("0.90").
inline QString strengthText(double strength) {
    return QString::number(strength, 'f', 2);
}

}  // namespace kelmora::InpaintRules
