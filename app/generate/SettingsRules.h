#pragma once
// What the generation settings panel knows without widgets: which sections the selected model
// and the tab call for, their titles and notes, and the small rules inside them (sampler
// choices, the seed row's look, the input image's texts, the placeholder values of the sliders).
//
//     const ModelFacts facts = SettingsRules::facts(model.selectedModel(),
//     model.selectedModelID()); for (SettingsSection s : SettingsRules::visibleSections(facts,
//     SettingsTab::basic)) ...
//
// Switching tabs or models only shows and hides sections: no setting changes with it.

#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

#include "app/window/WindowEnums.h"
#include "kit/Models.h"

namespace kelmora {

// The panel's section cards, in panel order.
enum class SettingsSection {
    model,
    imageSize,
    sampler,
    seed,
    inputImage,
    lora,
    steps,
    numberOfImages,
    guidance
};

namespace SettingsRules {

// What the panel derives from the selected model on every redraw.
struct ModelFacts {
    bool isLocal = false;      // a model is selected and runs on the engine
    bool honorsSeed = true;    // its capabilities take a seed (true with no model)
    bool hasGuidance = false;  // a model is selected and takes guidance
    bool supportsScheduler = false;
    bool isEdit = false;     // the id marks an editing model
    bool isControl = false;  // the id marks a structural-control model
    bool operator==(const ModelFacts&) const = default;
};
ModelFacts facts(const std::optional<ModelInfo>& selected, const QString& selectedID);

// The sampler applies: a local model is selected whose id does not end in ".ckpt".
bool supportsScheduler(const std::optional<ModelInfo>& selected, const QString& selectedID);

// The tab table, in order.
inline constexpr std::array<std::pair<SettingsTab, QLatin1String>, 3> tabs = {{
    {SettingsTab::basic, QLatin1String("Basic")},
    {SettingsTab::advanced, QLatin1String("Advanced")},
    {SettingsTab::all, QLatin1String("All")},
}};

// The sections shown, in panel order. Advanced and All show the same ones.
QList<SettingsSection> visibleSections(const ModelFacts& facts, SettingsTab tab);

// A section's title; the input-image section's depends on the model (edit before control).
QString sectionTitle(SettingsSection section, const ModelFacts& facts);
// The info tooltip of a section's header, if it has one (the model section's is the model's
// description, which the panel asks the model library for).
std::optional<QString> sectionInfo(SettingsSection section);

// ---- model section ------------------------------------------------------------------------------
// "Select model" without a model.
QString modelButtonTitle(const std::optional<ModelInfo>& selected);
// "Local · free", or "Cloud · " and the cost text.
QString modelSubtitle(bool isLocal, const QString& costText);

// ---- sampler and seed ---------------------------------------------------------------------------
inline constexpr std::array<std::pair<QLatin1String, QLatin1String>, 3> samplerChoices = {{
    {QLatin1String(""), QLatin1String("Default")},
    {QLatin1String("linear"), QLatin1String("Linear")},
    {QLatin1String("flow_match_euler_discrete"), QLatin1String("Euler")},
}};
inline constexpr QLatin1String samplerCaption =
    QLatin1String("Diffusion sampler. Euler is usually smoother; Linear is the model's default.");
inline constexpr QStringView seedIgnoredTooltip =
    u"This provider (Google/xAI/OpenAI) doesn't honor a fixed seed — results vary each run.";
QString seedPlaceholder(bool honorsSeed);

// ---- input image --------------------------------------------------------------------------------
// The hint above the image: edit first, then control; none for a plain init image.
std::optional<QString> inputImageHint(const ModelFacts& facts);
// The choose button: control first, then edit.
QString chooseImageTitle(const ModelFacts& facts);
// The strength row is for a plain init image only.
bool showsStrength(const ModelFacts& facts);

// ---- steps, count, guidance ---------------------------------------------------------------------
// 0 means "not set": the controls then show these values without storing them.
inline constexpr int placeholderSteps = 9;
inline constexpr double placeholderGuidance = 3.5;
inline constexpr int minSteps = 1, maxSteps = 50;
inline constexpr double minGuidance = 1.0, maxGuidance = 10.0, guidanceStep = 0.5;
inline constexpr double minStrength = 0.1, maxStrength = 1.0, strengthStep = 0.05;
int shownSteps(int steps);
double shownGuidance(double guidance);
// "%.1f" and "%.2f", with a full stop whatever the locale.
QString guidanceText(double guidance);
QString twoDecimals(double value);

}  // namespace SettingsRules
}  // namespace kelmora
