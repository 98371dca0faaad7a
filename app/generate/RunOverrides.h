#pragma once
// What a batch run changes in the studio model for its duration and puts back afterwards: the
// speed tier's steps, guidance and accelerator LoRA, and the photoreal boost's prompt suffix,
// negative prompt and auto-detail. The values are saved once, before anything is changed, and
// each group is put back only when that group was applied.
//
//     RunOverrides overrides = RunOverrides::apply(model, boostOn, tier);
//     ... generate ...
//     overrides.restore(model);        // on every way out: success, failure, cancel
//
// A `SettingsWatch` over `watched()` kept while the run waits tells the restore which settings
// the user changed meanwhile: those keep the user's values.

#include <QList>
#include <QString>
#include <optional>

#include "engine/core/FastTier.h"
#include "kit/Models.h"
#include "kit/SettingsRestore.h"

namespace kelmora {

class StudioModel;

class RunOverrides {
public:
    // The studio model's values before the run touched them.
    struct Saved {
        int steps = 0;
        double guidance = 0;
        QList<LoRARef> loras;
        std::optional<int> dtSampler;
        QString prompt;
        QString negativePrompt;
        bool autoDetail = false;
        bool operator==(const Saved&) const = default;
    };

    // Saves the settings, then applies the boost (only to a non-empty prompt) and the tier.
    static RunOverrides apply(StudioModel& model, bool photorealBoost,
                              const std::optional<FastTier>& tier);
    // Puts back what was applied: steps, guidance, LoRAs and sampler when a tier was; prompt,
    // negative prompt and auto-detail when the boost was. A setting `users` saw the user change
    // stays as the user left it. Without `prompts` the prompt and negative prompt stay as they
    // are now (the composer holds another project's words, which the saved ones must not
    // replace).
    void restore(StudioModel& model, bool prompts = true,
                 const SettingsWatch* users = nullptr) const;
    // The settings a run saves, as the studio model announces their changes.
    static QList<SettingsWatch::Signal> watched();

    const Saved& saved() const { return m_saved; }
    const std::optional<FastTier>& tier() const { return m_tier; }
    bool boostApplied() const { return m_boostApplied; }

private:
    Saved m_saved;
    std::optional<FastTier> m_tier;
    bool m_boostApplied = false;
};

}  // namespace kelmora
