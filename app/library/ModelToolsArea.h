#pragma once
// The window's model tools: the Civitai browser, the LoRA training panel and the audio
// workspace's models panel, with the services behind them, registered with the window.

#include <QObject>

#include "ModelToolsState.h"

namespace kelmora {

class AudioModelsPanelFlow;
class CivitaiPanelFlow;
class CivitaiPanelThumbs;
class EngineCivitai;
class TrainingPanelFlow;
class ViewRegistry;
struct WindowContext;

// Adds the "civitai" and "training" panels (every workspace) and the audio workspace's
// "models" panel.
void registerModelTools(ViewRegistry& registry);

// What the three panels work through, one set per window (made by the window's set-up step,
// owned by the window). The Civitai state and what the panels remember (ModelToolsState) live
// here, so a search's results, a running download and the drafts outlast the panel being
// closed.
class ModelToolsServices : public QObject {
    Q_OBJECT
public:
    ModelToolsServices(WindowContext& context, QObject* parent);

    ModelToolsState& state() { return m_state; }
    EngineCivitai& civitai() const { return *m_civitai; }
    CivitaiPanelFlow& civitaiFlow() const { return *m_civitaiFlow; }
    CivitaiPanelThumbs& thumbs() const { return *m_thumbs; }
    TrainingPanelFlow& training() const { return *m_training; }
    AudioModelsPanelFlow& audio() const { return *m_audio; }

private:
    ModelToolsState m_state;
    EngineCivitai* m_civitai;
    CivitaiPanelFlow* m_civitaiFlow;
    CivitaiPanelThumbs* m_thumbs;
    TrainingPanelFlow* m_training;
    AudioModelsPanelFlow* m_audio;
};

}  // namespace kelmora
