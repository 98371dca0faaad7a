#pragma once
// Puts the user's settings back however a run that borrowed them ends: at `now()`, or when the
// guard goes (the run failed, was cancelled, or its window went away mid-way), whichever comes
// first, and only once. `Saved` is any record with `restore(StudioModel&)`.
//
//     SettingsRestore restore{Saved::of(*model), model};
//     model->setPrompt(scene);
//     co_await generate();
//     restore.now();   // back before the result is used

#include <memory>

namespace kelmora {

class StudioModel;

template <class Saved>
class SettingsRestore {
public:
    SettingsRestore(Saved saved, std::shared_ptr<StudioModel> model)
        : m_saved(std::move(saved)), m_model(std::move(model)) {}
    SettingsRestore(const SettingsRestore&) = delete;
    SettingsRestore& operator=(const SettingsRestore&) = delete;
    ~SettingsRestore() { now(); }

    void now() {
        if (!m_done) m_saved.restore(*m_model);
        m_done = true;
    }

private:
    Saved m_saved;
    std::shared_ptr<StudioModel> m_model;
    bool m_done = false;
};

}  // namespace kelmora
