/*
 * Turns the selected model and its id into a ModelFacts value, then answers the panel's questions
 * from those facts alone: which sections show, their titles and notes, and the texts of the model,
 * seed and input-image rows. Locality, seed and guidance come from the optional model info;
 * scheduler support comes from both the info and the id, and edit and control come from the id
 * alone.
 */
#include "SettingsRules.h"

#include "GenerationRules.h"

namespace kelmora::SettingsRules {

bool supportsScheduler(const std::optional<ModelInfo>& selected, const QString& selectedID) {
    // The ".ckpt" test is case-sensitive: a local model with id "x.ckpt" gives false, while "x" or
    // "x.CKPT" gives true.
    return selected && selected->kind == ModelKind::local &&
           !selectedID.endsWith(QLatin1String(".ckpt"));
}

ModelFacts facts(const std::optional<ModelInfo>& selected, const QString& selectedID) {
    ModelFacts f;
    f.isLocal = selected && selected->kind == ModelKind::local;
    // With no model, honorsSeed is true while isLocal and hasGuidance are false, matching the
    // struct's defaults.
    f.honorsSeed = !selected || selected->capabilities.supportsSeed;
    f.hasGuidance = selected && selected->capabilities.supportsGuidance;
    f.supportsScheduler = supportsScheduler(selected, selectedID);
    f.isEdit = GenerationRules::isEditModel(selectedID);
    f.isControl = GenerationRules::isControlModel(selectedID);
    return f;
}

QList<SettingsSection> visibleSections(const ModelFacts& facts, SettingsTab tab) {
    // Only Basic narrows the list. For a local model with a scheduler and guidance, Basic gives
    // model, imageSize, sampler, seed, inputImage and steps; Advanced or All add lora,
    // numberOfImages and guidance in their panel places.
    const bool moreTabs = tab != SettingsTab::basic;
    QList<SettingsSection> out{SettingsSection::model, SettingsSection::imageSize};
    if (facts.supportsScheduler) out.append(SettingsSection::sampler);
    // Model, image size, seed and steps appear for every model and tab.
    out.append(SettingsSection::seed);
    if (facts.isLocal) out.append(SettingsSection::inputImage);
    if (facts.isLocal && moreTabs) out.append(SettingsSection::lora);
    out.append(SettingsSection::steps);
    if (moreTabs) out.append(SettingsSection::numberOfImages);
    if (facts.hasGuidance && moreTabs) out.append(SettingsSection::guidance);
    return out;
}

QString sectionTitle(SettingsSection section, const ModelFacts& facts) {
    switch (section) {
        case SettingsSection::model:
            return QStringLiteral("Model");
        case SettingsSection::imageSize:
            return QStringLiteral("Image Size");
        case SettingsSection::sampler:
            return QStringLiteral("Sampler");
        case SettingsSection::seed:
            return QStringLiteral("Seed");
        case SettingsSection::inputImage:
            // Edit is tested before control, so a model marked as both is titled "Image to Edit".
            if (facts.isEdit) return QStringLiteral("Image to Edit");
            if (facts.isControl) return QStringLiteral("Structural Image (ControlNet)");
            return QStringLiteral("Image to Image");
        case SettingsSection::lora:
            return QStringLiteral("LoRA");
        case SettingsSection::steps:
            return QStringLiteral("Steps");
        case SettingsSection::numberOfImages:
            return QStringLiteral("Number of Images");
        case SettingsSection::guidance:
            return QStringLiteral("Text Guidance (CFG)");
    }
    // Reached only for a value outside the enum, which gets an empty title.
    return {};
}

std::optional<QString> sectionInfo(SettingsSection section) {
    switch (section) {
        case SettingsSection::imageSize:
            return QStringLiteral(
                "Size of the generated image. For best results use 1:1 / Normal.");
        case SettingsSection::lora:
            return QStringLiteral(
                "Low-rank adapter; added on top of a base model. Import (+) or download from "
                "Models.");
        case SettingsSection::numberOfImages:
            return QStringLiteral("How many images to generate at once.");
        case SettingsSection::guidance:
            return QStringLiteral(
                "How strictly to follow the prompt. Low = freer, high = more faithful.");
        // Model, sampler, seed, input image and steps have no note here.
        default:
            return std::nullopt;
    }
}

QString modelButtonTitle(const std::optional<ModelInfo>& selected) {
    return selected ? selected->displayName : QStringLiteral("Select model");
}

QString modelSubtitle(bool isLocal, const QString& costText) {
    return isLocal ? QStringLiteral("Local · free") : QStringLiteral("Cloud · ") + costText;
}

QString seedPlaceholder(bool honorsSeed) {
    return honorsSeed ? QStringLiteral("random (-1)") : QStringLiteral("This model ignores seed");
}

std::optional<QString> inputImageHint(const ModelFacts& facts) {
    if (facts.isEdit)
        return QStringLiteral(
            "Pick an image + write an instruction (e.g. \"make the eyes blue\"); the model edits "
            "the image.");
    if (facts.isControl)
        return QStringLiteral(
            "The output follows this image's edges/structure; content comes from the prompt.");
    return std::nullopt;
}

QString chooseImageTitle(const ModelFacts& facts) {
    if (facts.isControl) return QStringLiteral("Choose structural image");
    if (facts.isEdit) return QStringLiteral("Choose image");
    return QStringLiteral("Choose init image");
}

bool showsStrength(const ModelFacts& facts) {
    return !facts.isEdit && !facts.isControl;
}

int shownSteps(int steps) {
    // Only exactly 0 means "not set"; any other value, even a negative one, is shown as stored.
    return steps == 0 ? placeholderSteps : steps;
}

double shownGuidance(double guidance) {
    return guidance == 0 ? placeholderGuidance : guidance;
}

QString guidanceText(double guidance) {
    // For example, 3.5 gives "3.5" and 7 gives "7.0".
    return QString::asprintf("%.1f", guidance);
}

QString twoDecimals(double value) {
    return QString::asprintf("%.2f", value);
}

}  // namespace kelmora::SettingsRules
