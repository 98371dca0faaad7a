#pragma once
// What the prompt bar knows without widgets: the token estimate, the blank tests, the
// favourites, the style presets and the quality negative, and the few prompt operations its
// buttons and menus run (enhance, add a style, star a prompt, clear the history).
//
// Each operation comes over plain values (what the tests drive) and over the window's context
// (what the prompt bar calls), which also stores the lists and shows the toast.
//
//     PromptRules::tokenEstimate(u"a red fox, at dawn"_qs);              // 5
//     PromptRules::appendPromptFragment(context, preset.fragment);      // "Style added"

#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "kit/Models.h"

namespace kelmora {

struct WindowContext;

namespace PromptRules {

// At most this many favourite prompts are kept, newest first.
inline constexpr int favoritesCap = 20;
inline constexpr QLatin1String favoritePromptsKey = QLatin1String("favoritePrompts");
inline constexpr QLatin1String recentPromptsKey = QLatin1String("recentPrompts");

// What the "Standard quality negative" preset puts into the negative prompt.
inline constexpr QLatin1String standardQualityNegative = QLatin1String(
    "low quality, blurry, jpeg artifacts, watermark, text, signature, lowres, deformed, "
    "disfigured, mutated, bad anatomy, malformed limbs, extra limbs, missing limbs, extra arms, "
    "extra legs, missing head, headless, floating limbs, extra fingers, fused fingers, bad hands, "
    "poorly drawn face, cross-eye");

// A style of the "Style & quality presets" menu and the text it adds to the prompt.
struct StylePreset {
    QLatin1String label;
    QLatin1String fragment;
};
inline constexpr std::array<StylePreset, 8> stylePresets = {{
    {QLatin1String("Photorealistic"),
     QLatin1String("photorealistic, highly detailed, sharp focus, 8k")},
    {QLatin1String("Cinematic"),
     QLatin1String("cinematic lighting, dramatic, film grain, depth of field")},
    {QLatin1String("Studio portrait"),
     QLatin1String("studio portrait, soft box lighting, 85mm lens, bokeh background")},
    {QLatin1String("Natural light"),
     QLatin1String("natural soft lighting, golden hour, warm tones")},
    {QLatin1String("Analog film"),
     QLatin1String("analog film photo, kodak portra, subtle grain, muted colors")},
    {QLatin1String("Product shot"),
     QLatin1String("product photography, clean background, even studio lighting, high detail")},
    {QLatin1String("Anime"),
     QLatin1String("anime style, vibrant colors, clean line art, cel shading")},
    {QLatin1String("Digital art"),
     QLatin1String("digital painting, concept art, trending on artstation, intricate detail")},
}};

// The rough token count of the status slot: the pieces left when the whole prompt is split at
// every space, comma and line feed, empty pieces dropped. Characters are whole user-perceived
// characters, so a CR LF pair is one character that is no separator; tabs are no separators.
int tokenEstimate(const QString& prompt);
// "~5 token"
QString tokenText(const QString& prompt);

// Empty once spaces and tabs are trimmed from both ends (line ends count as text).
bool isBlankAfterSpaces(const QString& text);
// Empty once white space and line ends are trimmed from both ends.
bool isBlank(const QString& text);

// The error line's text: an error that spans lines or runs long (a service answering with a
// whole error page) on one run of words, cut to errorLineMax characters with "…"; a short one
// line error as it is.
inline constexpr int errorLineMax = 240;
QString errorLineText(const QString& error);

// The selected model exists and takes a negative prompt.
bool takesNegatives(const std::optional<ModelInfo>& selected);

// The favourites after starring or unstarring `text` (trimmed of white space and line ends):
// an equal entry is removed, else the text goes to the front and the list keeps at most
// favoritesCap. None for a blank text (nothing changes).
std::optional<QStringList> toggleFavorite(const QStringList& favorites, const QString& text);
// The trimmed prompt is among the favourites (exact, case-sensitive).
bool isFavorite(const QStringList& favorites, const QString& prompt);

// The prompt after adding a style fragment: the fragment alone for a blank prompt; the prompt
// unchanged when it already holds the fragment (ignoring letter case); else the trimmed prompt,
// ", " and the fragment.
QString appendPromptFragment(const QString& prompt, const QString& fragment);

// What the status slot beside Generate shows: why Generate is off, a selected region, or the
// token estimate.
struct StatusSlot {
    enum class Kind { reason, region, tokens };
    Kind kind = Kind::tokens;
    QString text;
    bool operator==(const StatusSlot&) const = default;
};
StatusSlot statusSlot(const std::optional<QString>& disabledReason, bool inpaintMode,
                      const QString& prompt);

// ---- over the window ---------------------------------------------------------------------------

// Stars or unstars the text and stores the favourites under "favoritePrompts".
void toggleFavorite(const WindowContext& context, const QString& text);
// Adds the style to the studio model's prompt and shows "Style added".
void appendPromptFragment(const WindowContext& context, const QString& fragment);
// Enhance: when the enhanced prompt differs, it replaces the prompt and "Prompt enhanced ✨"
// is shown; otherwise, and for a blank prompt (line breaks too), nothing happens.
void enhancePrompt(const WindowContext& context);
// Empties the recent prompts and removes "recentPrompts" from the settings.
void clearHistory(const WindowContext& context);

}  // namespace PromptRules
}  // namespace kelmora
