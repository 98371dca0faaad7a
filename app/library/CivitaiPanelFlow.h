#pragma once
// The Civitai browser's work, without widgets: searching and the key through the engine, and
// "download and use": the engine downloads and imports a file, this flow follows the engine's
// status every 2 s until it stops reading "downloading", reloads the engine's lists, marks the
// files NSFW when Civitai marks the model so, and puts the result to use (a fitting LoRA is added
// to the active checkpoint, a checkpoint is selected). The outcome is one sentence in the
// browser's notice card.
//
// Only a download that ends "done" counts: a cancelled download, an engine error or any other
// end is told as such and adds, marks and selects nothing.
//
// Lives as long as the window; a flow that outlives it stops at its next wait.

#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

#include <qcoro/qcorotask.h>

#include "CivitaiPanelRules.h"
#include "engine/media/EngineCivitaiRecords.h"

namespace kelmora {

class AppContext;
class EngineCivitai;
class ModelToolsState;
class WindowSettings;

class CivitaiPanelFlow : public QObject {
    Q_OBJECT
public:
    // How often a running download's status is read.
    static constexpr std::chrono::milliseconds pollInterval{2000};
    // The weight a LoRA added by a download starts with.
    static constexpr double addedLoraWeight = 0.85;

    CivitaiPanelFlow(AppContext& app, EngineCivitai& civitai, ModelToolsState& state,
                     WindowSettings& settings, QObject* parent = nullptr);

    EngineCivitai& civitai() const { return m_civitai; }
    ModelToolsState& state() const { return m_state; }

    // Searches for the query and kind in the state, with or without NSFW results as the user
    // chose. Nothing is trimmed: an empty query is sent as it is.
    QCoro::Task<> search();
    // Hands the typed key to the engine and empties the field.
    QCoro::Task<> saveToken();
    QCoro::Task<> refreshToken();
    // Asks the engine to stop the running download; a running download-and-use sees it on its
    // next status read.
    QCoro::Task<> cancelDownload();

    // Clears the notice and starts the download in a task of its own; returns at once. A LoRA
    // whose file name the library already holds (one the user trained, say) is not downloaded
    // over it unless `replace`: replaceAsked is told instead.
    void downloadAndUse(const CivitaiModel& model, const CivitaiChoice& choice,
                        bool replace = false);
    // The same, for callers that wait for the outcome (tests).
    QCoro::Task<> downloadAndUseTask(CivitaiModel model, CivitaiChoice choice,
                                     bool replace = false);

signals:
    // The library holds a LoRA named `file`: the download goes on only when asked again with
    // `replace`.
    void replaceAsked(const QString& file, const kelmora::CivitaiModel& model,
                      const kelmora::CivitaiChoice& choice);

public:
    // Who keeps the NSFW marks: the window's library state, so a download's marks reach every
    // list at once. Without it the marks go to the stored list alone.
    void setMarkNSFW(std::function<void(const QStringList&)> mark) { m_markNSFW = std::move(mark); }

private:
    QCoro::Task<> useLora(CivitaiChoice choice);
    QCoro::Task<> useCheckpoint();
    void markNSFW(const QString& file);

    AppContext& m_app;
    EngineCivitai& m_civitai;
    ModelToolsState& m_state;
    WindowSettings& m_settings;
    std::function<void(const QStringList&)> m_markNSFW;
};

}  // namespace kelmora
