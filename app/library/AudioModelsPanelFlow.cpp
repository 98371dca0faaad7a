/*
 * Runs the audio panel's engine calls as QCoro tasks and writes their results into the model-tools
 * state, where the panel picks them up through its signals. Every task holds a QPointer to this
 * flow and, after each await, stops touching members once the flow is gone.
 */
#include "AudioModelsPanelFlow.h"

#include <QPointer>

#include "ModelToolsState.h"
#include "app/shell/AppContext.h"
#include "app/window/ToastState.h"

namespace kelmora {

AudioModelsPanelFlow::AudioModelsPanelFlow(AppContext& app, ModelToolsState& state,
                                           ToastState& toast, QObject* parent)
    : QObject(parent), m_app(app), m_state(state), m_toast(toast), m_audio(app.engine()) {}

// The catalogue is stored even when it came back empty, so a failed read replaces whatever list
// the state held.
QCoro::Task<> AudioModelsPanelFlow::reloadCatalog() {
    const QPointer<AudioModelsPanelFlow> self(this);
    PiperCatalog catalog;
    try {
        catalog = co_await m_audio.piperCatalog();
    } catch (const std::exception&) {
        // Offline or unreadable: no rows; the header's refresh tries again.
        catalog.clear();
    }
    if (self) m_state.setPiperCatalog(catalog);
}

QCoro::Task<> AudioModelsPanelFlow::load() {
    const QPointer<AudioModelsPanelFlow> self(this);
    co_await reloadCatalog();
    if (!self) co_return;
    // The cloud-key refresh starts only after the catalogue is stored, so the two reads never run
    // side by side.
    co_await m_app.engine().refreshCloudKeys();
}

void AudioModelsPanelFlow::downloadPiper(const QString& id) {
    downloadPiperTask(id);
}

// The id joins the downloading set before the engine call and leaves it after; the set is read
// afresh after the await instead of reusing the local copy, so other installs' ids survive.
// Example: installs of a and b running, a answers first: the set reads {a, b} and is written back
// as {b}.
QCoro::Task<> AudioModelsPanelFlow::downloadPiperTask(QString id) {
    const QPointer<AudioModelsPanelFlow> self(this);
    VoiceIDs downloading = m_state.piperDownloading();
    downloading.insert(id);
    m_state.setPiperDownloading(downloading);

    const bool installed = co_await m_audio.piperDownload(id);
    if (!self) co_return;
    downloading = m_state.piperDownloading();
    downloading.remove(id);
    m_state.setPiperDownloading(downloading);

    co_await reloadCatalog();
    if (!self) co_return;
    // The toast waits for the catalogue reload, so it appears after the row has already been
    // rebuilt from the new list.
    m_toast.showToast(installed ? installedToast : failedToast);
}

QString AudioModelsPanelFlow::soundFXFooter(bool hasHFToken) {
    return hasHFToken ? QStringLiteral("Sound FX uses Stable Audio Open (HQ).")
                      : QStringLiteral(
                            "Add a Hugging Face token in Preferences → Cloud Video & "
                            "Voice for high-quality Sound FX.");
}

}  // namespace kelmora
