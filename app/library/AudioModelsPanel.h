#pragma once
// The audio workspace's models panel. VOICES lists the engine's Piper voices: an installed
// voice shows a green check, one being installed a spinner, any other a "Get" button that
// installs it. SOUND FX shows which of the engine's two sound-effect generators is in use:
// Stable Audio Open while the engine holds a Hugging Face token, the built-in AudioLDM
// otherwise. The header's refresh button, like showing the panel, reads the catalogue and the
// cloud-key flags again.

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kelmora {

class AudioModelsPanelFlow;
class ModelToolsServices;
class ModelToolsState;
struct WindowContext;

namespace modeltools {
class ModelPanelHeader;
}

class AudioModelsPanel : public QWidget {
    Q_OBJECT
public:
    AudioModelsPanel(WindowContext& context, ModelToolsServices& services,
                     QWidget* parent = nullptr);

    modeltools::ModelPanelHeader* header() const { return m_header; }
    // One row per catalogue voice, in the catalogue's order.
    const QList<QWidget*>& voiceRows() const { return m_voiceRows; }
    QWidget* stableAudioRow() const { return m_stableAudio; }
    QWidget* audioLDMRow() const { return m_audioLDM; }
    QLabel* soundFXFooter() const { return m_footer; }

private:
    void rebuildVoices();
    void syncSoundFX();

    WindowContext& m_context;
    ModelToolsState& m_state;
    AudioModelsPanelFlow& m_flow;
    modeltools::ModelPanelHeader* m_header = nullptr;
    QVBoxLayout* m_voices = nullptr;
    QList<QWidget*> m_voiceRows;
    QWidget* m_stableAudio = nullptr;
    QWidget* m_audioLDM = nullptr;
    QLabel* m_footer = nullptr;
};

}  // namespace kelmora
