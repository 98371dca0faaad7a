#include "HomeStarter.h"

#include <QJsonObject>
#include <QPointer>

#include "HomeBanners.h"
#include "HomeState.h"
#include "app/shell/AppContext.h"
#include "engine/core/EngineClient.h"
#include "kit/StudioModel.h"

namespace kelmora {

namespace {

// Statuses that say nothing is being fetched for us.
bool isIdle(const QString& status) {
    return status.isEmpty() || status == u"idle"_qs || status == u"unknown"_qs;
}

}  // namespace

HomeStarter::HomeStarter(AppContext& app, HomeState& state, QObject* parent)
    : QObject(parent), m_app(app), m_state(state) {}

void HomeStarter::checkStarterModel() {
    runCheck();
}

void HomeStarter::downloadStarterModel() {
    if (m_state.starterDownloading()) return;
    // The banner switches before the engine has answered anything.
    m_state.setStarterDownloading(true);
    m_state.setStarterMB(0);
    runDownload();
}

QCoro::Task<> HomeStarter::runCheck() {
    const QPointer<HomeStarter> self(this);
    // An unreachable engine, an error status or an unreadable reply all read as an empty list.
    const quint64 check = ++m_checks;
    const QList<DownloadableModel> catalog = co_await m_app.engine().modelCatalog();
    // Answers can come back out of order: an older one may no longer be what the engine holds.
    if (!self || check != m_checks) co_return;
    m_state.setStarterNeeded(homebanners::starterNeeded(catalog));
}

QCoro::Task<> HomeStarter::runDownload() {
    const QPointer<HomeStarter> self(this);
    // The clock is shared, so a wait that ends after the window closed touches nothing.
    const std::shared_ptr<Clock> clock = m_app.sharedClock();
    EngineClient& engine = m_app.engine();
    if (!m_state.starterDownloading()) {
        m_state.setStarterDownloading(true);
        m_state.setStarterMB(0);
    }

    const QJsonObject body{{QStringLiteral("model"), homebanners::starterModelID}};
    const OptionalText refused = co_await engine.postError(u"/api/model/download"_qs, body);
    if (!self) co_return;
    if (refused) {
        // A start the engine turned down would otherwise leave the banner saying "starting"
        // forever.
        finishFailed();
        co_return;
    }

    int stalled = 0;
    for (;;) {
        co_await clock->sleep(pollInterval);
        if (!self) co_return;
        const auto status = co_await engine.modelDownloadStatus(homebanners::starterModelID);
        if (!self) co_return;
        // A silent engine (stopped, restarting, or an unreadable reply) is waited for as long as
        // it takes: the download runs in the engine and goes on when it is back.
        if (!status) continue;
        if (isIdle(status->status)) {
            m_state.setStarterMB(status->mb);
            if (++stalled >= stallLimit) {
                finishFailed();
                co_return;
            }
            continue;
        }
        stalled = 0;
        m_state.setStarterMB(status->mb);
        if (status->status == u"done"_qs) break;
        if (status->status == u"error"_qs) {
            finishFailed();
            co_return;
        }
    }

    // Every model list (the library's rows, the pickers) shows the starter as downloaded.
    co_await m_app.refreshModelLists();
    if (!self) co_return;
    StudioModel& model = *m_app.model();
    // The starter is the selection even when the refreshed list chose another model.
    model.setSelectedModelID(homebanners::starterModelID);
    m_state.setStarterDownloading(false);
    m_state.setStarterNeeded(false);
}

void HomeStarter::finishFailed() {
    // starterNeeded stays as it is, so the banner offers the download again.
    m_state.setStarterDownloading(false);
}

}  // namespace kelmora
