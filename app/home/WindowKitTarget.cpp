/*
 * Carries out a kit's effects on the window. Each setter forwards to the engine process or to a
 * state object of the WindowContext held by reference. openKitWorkspace switches the app mode and
 * panels, then leaves the home page.
 */
#include "WindowKitTarget.h"

#include "app/rail/ModeMenuRules.h"
#include "app/window/WindowContext.h"
#include "engine/installer/EngineProcess.h"

namespace kelmora {

WindowKitTarget::WindowKitTarget(WindowContext& context, QObject* parent)
    : QObject(parent), m_context(context) {}

StudioModel& WindowKitTarget::studioModel() {
    return m_context.model();
}

void WindowKitTarget::setFastTiers(const FastTiers& tiers) {
    // The tier table goes to the engine process; setFastMode below only stores the chosen tier in
    // the settings.
    m_context.engineProcess.setFastTiers(tiers);
}

void WindowKitTarget::setFastDownloading(const std::optional<QString>& tier) {
    m_context.state.generation().setFastDownloading(tier);
}

void WindowKitTarget::setFastMode(const QString& tier) {
    m_context.state.settings().setFastMode(tier);
}

void WindowKitTarget::setPhotorealBoost(bool on) {
    m_context.state.settings().setPhotorealBoost(on);
}

void WindowKitTarget::setActiveCase(const QString& label, const QString& kitID) {
    m_context.state.settings().setActiveCaseLabel(label);
    m_context.state.settings().setActiveCaseID(kitID);
}

void WindowKitTarget::setVideoModel(const QString& ckpt) {
    m_context.state.settings().setVidModel(ckpt);
}

void WindowKitTarget::openKitWorkspace(KitWorkspace workspace) {
    WorkspaceState& w = m_context.state.workspace();
    switch (workspace) {
        // Entered as from the mode menu: the audio studio closes the photo studio's left
        // column rather than showing its settings beside the studio's own page.
        case KitWorkspace::video:
            ModeMenuRules::enter(w, AppMode::video);
            break;
        case KitWorkspace::audio:
            ModeMenuRules::enter(w, AppMode::audio);
            break;
        case KitWorkspace::persona:
            // The persona workspace is the photo mode with its left panel forced open on the
            // influencer page.
            w.setAppMode(AppMode::photo);
            w.setLeftPanel(LeftPanel::influencer);
            w.setShowLeftPanel(true);
            break;
    }
    // Every path ends by hiding home. A workspace value with no case here leaves the mode and
    // panels as they were.
    w.setShowHome(false);
}

void WindowKitTarget::showToast(const QString& text) {
    m_context.showToast(text);
}

}  // namespace kelmora
