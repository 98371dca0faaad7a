#pragma once
// When Generate can be pressed, what the user is told when it cannot, and the texts of the
// Generate control beside it: the button's symbol and title, the photoreal toggle's and the
// speed-tier menu's tooltips and hover tags, the speed-tier menu's items, and the images-per-run
// arrows.
//
//     const Readiness r = GenerateReadiness::of(context, keyMissing);
//     button->setEnabled(!r.disabled);
//     button->setToolTip(GenerateReadiness::generateTooltip(r.reason));

#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

#include "kit/Models.h"

namespace kelmora {

struct WindowContext;

namespace GenerateReadiness {

// Images per run: the arrows keep the count within these.
inline constexpr int minBatch = 1;
inline constexpr int maxBatch = 8;

// The selected model runs in the cloud and its provider has no stored key.
bool cloudKeyMissing(const std::optional<ModelInfo>& selected, bool keyStored);

// Generate cannot be pressed: a generation runs, a region edit runs, the prompt is blank
// (white space and line ends), or the cloud key is missing.
bool generateDisabled(bool isGenerating, bool inpainting, const QString& prompt,
                      bool cloudKeyMissing);
// Why Generate is off: nothing while a generation runs; "Write a prompt"; "<provider> key
// required (🔑)"; else nothing. A running region edit gives no reason ("Generating" says it).
std::optional<QString> disabledReason(bool isGenerating, const QString& prompt,
                                      bool cloudKeyMissing, const QString& providerID);
// The button's tooltip: the reason, else "Generate (Ctrl+Return)".
QString generateTooltip(const std::optional<QString>& reason);

// The button's symbol and title; busy pulses the hourglass.
struct GenerateLabel {
    QString symbol;
    QString text;
    bool pulse = false;
    bool operator==(const GenerateLabel&) const = default;
};
GenerateLabel generateLabel(bool busy, bool inpaintMode, bool editModel);

// The photoreal toggle.
QString photorealTooltip(bool on);
QString photorealTag(bool on);

// The speed-tier menu: its tooltip, its hover tag, and whether the tag wears the accent.
QString fastTooltip(bool selectedIsSDXL, const QString& fastMode);
QString fastTag(const QString& fastMode);
bool fastTagAccent(const QString& fastMode);

// The menu's three items for an SDXL model, and the two lines it shows for any other.
// (Texts beyond Latin-1 are UTF-16 views.)
struct FastMenuItem {
    QStringView title;
    QLatin1String tier;
};
inline constexpr std::array<FastMenuItem, 3> fastMenuItems = {{
    {u"Off — full quality", QLatin1String("off")},
    {u"Fast ⚡ 8-step (~3× quicker, near-full quality)", QLatin1String("fast")},
    {u"Turbo ⚡⚡ 4-step draft (~6× quicker)", QLatin1String("turbo")},
}};
inline constexpr QLatin1String fastNeedsSDXL = QLatin1String("Fast mode needs an SDXL model");
inline constexpr QStringView fastNeedsSDXLExamples = u"(Juggernaut, FameGrid SDXL, Animagine…)";

// The arrows: one more (at most maxBatch), one fewer (at least minBatch).
int batchUp(int batch);
int batchDown(int batch);

// ---- over the window ---------------------------------------------------------------------------

struct Readiness {
    bool disabled = false;
    std::optional<QString> reason;
    // Generate waits for a tool that holds the busy gate (the reason names it).
    bool toolBusy = false;
    bool operator==(const Readiness&) const = default;
};
// `keyStored` is what the key store last said about the selected model's provider.
bool cloudKeyMissing(const WindowContext& context, bool keyStored);
// Besides the rules above: while a tool holds the busy gate (a cut-out, an upscale, …) Generate
// is off and names the tool's reason; with a local model and the engine offline it stays on
// (a press starts the engine) and its reason is the offline text.
Readiness of(const WindowContext& context, bool keyStored);
// What Ctrl+Return says instead of generating: the reason while Generate is off, an empty text
// when it is off without one (a run in progress), none while it is on.
std::optional<QString> keyRefusal(const Readiness& readiness);
// A generation or a region edit runs.
bool busy(const WindowContext& context);

}  // namespace GenerateReadiness
}  // namespace kelmora
