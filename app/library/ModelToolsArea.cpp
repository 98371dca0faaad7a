/*
 * Builds the per-window services behind the Civitai, training and audio models panels, and
 * registers those three panels with the view registry. registerModelTools shares one slot between
 * a set-up step and three panel factories. The set-up step fills the slot with a
 * ModelToolsServices owned by the window's owner object, and each factory hands that object to the
 * panel it makes. Members are built in declaration order, so the single ModelToolsState and the
 * Civitai engine wrapper exist before the flows that take them by reference.
 */
#include "ModelToolsArea.h"

#include <QPointer>
#include <memory>

#include "AudioModelsPanel.h"
#include "AudioModelsPanelFlow.h"
#include "CivitaiPanel.h"
#include "CivitaiPanelFlow.h"
#include "CivitaiPanelThumbs.h"
#include "LibraryState.h"
#include "NsfwMarks.h"
#include "TrainingPanel.h"
#include "TrainingPanelFlow.h"
#include "app/window/ViewRegistry.h"
#include "app/window/WindowContext.h"
#include "engine/media/EngineCivitai.h"

namespace kelmora {

ModelToolsServices::ModelToolsServices(WindowContext& context, QObject* parent)
    : QObject(parent),
      m_civitai(new EngineCivitai(context.engine(), this)),
      m_civitaiFlow(
          new CivitaiPanelFlow(context.app, *m_civitai, m_state, context.state.settings(), this)),
      m_thumbs(new CivitaiPanelThumbs(context.engine(), QString(), this)),
      m_training(new TrainingPanelFlow(context.app, m_state, this)),
      m_audio(new AudioModelsPanelFlow(context.app, m_state, context.state.toast(), this)) {
    setObjectName(QStringLiteral("modelToolsServices"));
    LibraryState& library = context.state.library();
    // The lambda captures the window's LibraryState by reference, so it relies on that state
    // living as long as the Civitai flow can call it.
    m_civitaiFlow->setMarkNSFW(
        [&library](const QStringList& names) { nsfwmarks::mark(library, names); });
}

void registerModelTools(ViewRegistry& registry) {
    // The set-up step runs before any panel is made; the panels of this window find the
    // services it made here.
    auto services = std::make_shared<QPointer<ModelToolsServices>>();
    registry.addSetup([services](WindowContext& context, QObject* owner) {
        *services = new ModelToolsServices(context, owner);
    });
    registry.addLeftPanel(LeftPanel::civitai, [services](WindowContext& context, QWidget* parent) {
        return new CivitaiPanel(context, **services, parent);
    });
    registry.addLeftPanel(LeftPanel::training, [services](WindowContext& context, QWidget* parent) {
        return new TrainingPanel(context, **services, parent);
    });
    // Unlike the other two, this panel is registered only for AppMode::audio.
    registry.addLeftPanel(
        LeftPanel::models,
        [services](WindowContext& context, QWidget* parent) {
            return new AudioModelsPanel(context, **services, parent);
        },
        AppMode::audio);
}

}  // namespace kelmora
