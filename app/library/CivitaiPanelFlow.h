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
// The engine runs one Civitai download at a time and keeps it going without the studio. One the
// panel finds running that no flow here follows (started before the studio was restarted, or
// the reason a new start was refused) is followed the same way: its progress shows, the rows
// wait, and when it ends the lists are read again and the notice tells how it ended. Such a
// download is only named, never put to use: which model it was for and whether Civitai marks it
// NSFW went with the session that started it.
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
    // The panel came into view: reads the engine's download status and follows a download that
    // runs without a flow of ours to its end (see above). Does nothing while one of ours follows.
    QCoro::Task<> followRunningDownload();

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
    // Reads the status every 2 s until it stops reading "downloading", then every model list;
    // false when the flow went meanwhile.
    QCoro::Task<bool> followToEnd();
    // Follows a running download no flow of ours follows and tells how it ended.
    QCoro::Task<> followOthersDownload();
    QCoro::Task<> useLora(CivitaiChoice choice);
    QCoro::Task<> useCheckpoint();
    void markNSFW(const QString& file);

    AppContext& m_app;
    EngineCivitai& m_civitai;
    ModelToolsState& m_state;
    WindowSettings& m_settings;
    std::function<void(const QStringList&)> m_markNSFW;
    // Flows of ours now following the engine's download.
    int m_following = 0;
};

}  // namespace kelmora
