/*
 * Applies a run's temporary settings to the studio model and puts them back afterwards. apply
 * records every setting in Saved first, then changes the model and remembers which groups it
 * applied. restore reads those flags and, through an optional SettingsWatch, leaves alone anything
 * the user changed while the run waited. watched lists the change signals of the settings Saved
 * holds.
 */
#include "RunOverrides.h"

#include <algorithm>

#include "kit/InfluencerLogic.h"
#include "kit/StudioModel.h"

namespace kelmora {

RunOverrides RunOverrides::apply(StudioModel& model, bool photorealBoost,
                                 const std::optional<FastTier>& tier) {
    RunOverrides r;
    // Saved before any change, so restore returns the pre-run values even when both groups were
    // applied.
    r.m_saved = {model.steps(),  model.guidance(),       model.selectedLoras(), model.dtSampler(),
                 model.prompt(), model.negativePrompt(), model.autoDetail()};
    r.m_tier = tier;

    // With nothing to describe the boost has nothing to add to.
    if (photorealBoost && !model.prompt().isEmpty()) {
        const QString suffix = InfluencerLogic::realismSuffix;
        const QString negative = InfluencerLogic::realismNegative;
        // The suffix is joined with ", ", so a prompt "a cat" becomes "a cat, " followed by the
        // suffix.
        model.setPrompt(model.prompt() + QStringLiteral(", ") + suffix);
        // An empty negative prompt takes the realism negative alone, so no leading comma appears.
        model.setNegativePrompt(model.negativePrompt().isEmpty()
                                    ? negative
                                    : model.negativePrompt() + QStringLiteral(", ") + negative);
        model.setAutoDetail(true);
        r.m_boostApplied = true;
    }

    if (tier) {
        model.setSteps(tier->steps);
        // The tier's cfg becomes the guidance.
        model.setGuidance(tier->cfg);
        QList<LoRARef> loras = model.selectedLoras();
        // An accelerator the user already selected keeps its own weight.
        const bool present = std::any_of(loras.begin(), loras.end(),
                                         [&](const LoRARef& l) { return l.file == tier->file; });
        // The accelerator is appended only when its file is missing, so the list never gets a
        // second entry for that file.
        if (!present) {
            loras.append(LoRARef{tier->file, tier->weight});
            model.setSelectedLoras(loras);
        }
    }
    return r;
}

QList<SettingsWatch::Signal> RunOverrides::watched() {
    return {&StudioModel::stepsChanged,         &StudioModel::guidanceChanged,
            &StudioModel::selectedLorasChanged, &StudioModel::dtSamplerChanged,
            &StudioModel::promptChanged,        &StudioModel::negativePromptChanged,
            &StudioModel::autoDetailChanged};
}

void RunOverrides::restore(StudioModel& model, bool prompts, const SettingsWatch* users) const {
    // Without a watcher, every setting counts as the run's to restore; with one, any setting the
    // user owns is skipped.
    const auto ours = [users](SettingsWatch::Signal setting) {
        return !users || !users->usersOwn(setting);
    };
    // Steps, guidance, LoRAs and the sampler are restored together, only when a tier was applied.
    if (m_tier) {
        if (ours(&StudioModel::stepsChanged)) model.setSteps(m_saved.steps);
        if (ours(&StudioModel::guidanceChanged)) model.setGuidance(m_saved.guidance);
        if (ours(&StudioModel::selectedLorasChanged)) model.setSelectedLoras(m_saved.loras);
        if (ours(&StudioModel::dtSamplerChanged)) model.setDtSampler(m_saved.dtSampler);
    }
    if (m_boostApplied) {
        // Auto-detail is restored even when prompts is false; only the two prompt texts stay as
        // they are.
        if (prompts) {
            if (ours(&StudioModel::promptChanged)) model.setPrompt(m_saved.prompt);
            if (ours(&StudioModel::negativePromptChanged))
                model.setNegativePrompt(m_saved.negativePrompt);
        }
        if (ours(&StudioModel::autoDetailChanged)) model.setAutoDetail(m_saved.autoDetail);
    }
}

}  // namespace kelmora
