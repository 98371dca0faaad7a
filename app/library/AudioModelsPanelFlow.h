#pragma once
// The audio models panel's work, without widgets: the engine's Piper voice catalogue, installing
// a voice with one click, and which sound-effect generator the engine uses (Stable Audio Open
// when it holds a Hugging Face token, the built-in AudioLDM otherwise).
//
// Installs run in tasks of their own, several at once; each voice id stays in the state's
// download set until its install answers, and every answer reloads the whole catalogue.

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "engine/audio/EngineAudio.h"

namespace kelmora {

class AppContext;
class ModelToolsState;
class ToastState;

class AudioModelsPanelFlow : public QObject {
    Q_OBJECT
public:
    static inline const QString installedToast =
        QStringLiteral("✓ Voice installed — pick it in Audio");
    static inline const QString failedToast = QStringLiteral("Download failed");

    AudioModelsPanelFlow(AppContext& app, ModelToolsState& state, ToastState& toast,
                         QObject* parent = nullptr);

    ModelToolsState& state() const { return m_state; }

    // Reads the catalogue (an empty list when it cannot be read), then the cloud-key flags.
    QCoro::Task<> load();
    // Installs one voice in a task of its own; returns at once.
    void downloadPiper(const QString& id);
    QCoro::Task<> downloadPiperTask(QString id);

    // The footer under the sound-effect rows.
    static QString soundFXFooter(bool hasHFToken);

private:
    QCoro::Task<> reloadCatalog();

    AppContext& m_app;
    ModelToolsState& m_state;
    ToastState& m_toast;
    EngineAudio m_audio;
};

}  // namespace kelmora
