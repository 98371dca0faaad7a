#pragma once
// The starter model behind the home page's banner: whether one is needed (the engine's starter
// catalogue lists models, none downloaded) and its one-time download, which ends with the
// model selected. Both run in the background on the main thread and are not tied to the page:
// a download goes on when the page is left, and ends only on the engine's "done" or "error".
//
//     HomeStarter starter(appContext, homeState, window);
//     starter.checkStarterModel();       // returns at once; sets starterNeeded
//     starter.downloadStarterModel();    // starterDownloading, starterMB, then the selection
//
// A download the engine has forgotten never hangs: a start the engine refuses, or a status that
// stays idle for stallLimit polls in a row, ends like "error", with the offer shown again. While
// the engine is silent (no answer, an unreadable reply) the polls simply go on.

#include <QObject>
#include <chrono>

#include <qcoro/qcorotask.h>

namespace kelmora {

class AppContext;
class HomeState;

class HomeStarter : public QObject {
    Q_OBJECT
public:
    // The wait between two status requests of a download.
    static constexpr std::chrono::milliseconds pollInterval{3000};
    // Polls in a row in which the engine answers that nothing is being fetched ("idle",
    // "unknown") before the download counts as failed: half a minute.
    static constexpr int stallLimit = 10;

    HomeStarter(AppContext& app, HomeState& state, QObject* parent = nullptr);

    // Starts the check in the background and returns at once; the last check to finish
    // decides.
    void checkStarterModel();
    // Switches the banner to its downloading form at once and downloads in the background.
    // Nothing happens while a download is already running.
    void downloadStarterModel();

    // The two tasks themselves, for callers that wait for the outcome (tests).
    QCoro::Task<> runCheck();
    QCoro::Task<> runDownload();

private:
    void finishFailed();

    AppContext& m_app;
    HomeState& m_state;
    // Counts the checks started; only the newest one's answer stands.
    quint64 m_checks = 0;
};

}  // namespace kelmora
