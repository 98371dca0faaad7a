// Downloads the engine does for the application: the starter catalogue, the watch over
// checkpoint downloads, and the speed tiers.
#include "engine/core/EngineClient.h"
#include "engine/core/EngineStatusReply.h"

#include <QPointer>

namespace kelmora {

using namespace std::chrono_literals;

namespace {

struct CatalogReply {
    QList<DownloadableModel> models;
    static CatalogReply fromJson(const json::Object& o) {
        return {o.req<QList<DownloadableModel>>("models")};
    }
};

bool anyDownloading(const QList<DTModel>& rows) {
    for (const DTModel& row : rows)
        if (row.isDownloading()) return true;
    return false;
}

}  // namespace

QCoro::Task<QList<DownloadableModel>> EngineClient::modelCatalog() {
    try {
        const CatalogReply reply = co_await get<CatalogReply>(QStringLiteral("/api/model/catalog"));
        co_return reply.models;
    } catch (const std::exception&) {
        co_return QList<DownloadableModel>{};
    }
}

QCoro::Task<> EngineClient::startModelDownload(QString modelId) {
    QJsonObject body{{QStringLiteral("model"), modelId}};
    try {
        co_await m_session->post(url(QStringLiteral("/api/model/download")), body);
    } catch (const std::exception&) {
        // The next status request reports what went wrong.
    }
}

QCoro::Task<std::optional<StarterDownloadStatus>> EngineClient::modelDownloadStatus(
    QString modelId) {
    QUrl target = url(QStringLiteral("/api/model/download/status"));
    // Every character outside the unreserved set is escaped, so "&", "+" or "#" in an id
    // cannot change the query.
    target.setQuery(
        QStringLiteral("model=") + QString::fromLatin1(QUrl::toPercentEncoding(modelId)),
        QUrl::StrictMode);
    if (!target.isValid()) co_return std::nullopt;
    try {
        // The status code is not judged: an error reply that still says where the download
        // stands is as good as any.
        const EngineReply reply = co_await m_session->get(target);
        co_return json::decode<StarterDownloadStatus>(reply.body);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<> EngineClient::pollWhileDownloading() {
    // The watch waits on the clock, which the client does not own: when the client is gone by
    // the time the wait ends, the watch ends without touching it.
    const QPointer<EngineClient> self(this);
    const std::shared_ptr<Clock> clock = m_clock;
    while (anyDownloading(m_dtModels)) {
        co_await clock->sleep(2500ms);
        if (!self) co_return;
        const auto sentAt = std::chrono::steady_clock::now();
        try {
            co_await get<EngineStatusReply>(QStringLiteral("/api/status"));
            engineAnswered(sentAt);
        } catch (const std::exception&) {
            setOnline(false);
            co_return;
        }
        co_await refreshDTModels();
    }
}

QCoro::Task<OptionalText> EngineClient::ensureFast(QString tier) {
    QJsonObject body{{QStringLiteral("tier"), tier}};
    try {
        co_await postLong(QStringLiteral("/api/fast/ensure"), body);
        co_return std::nullopt;
    } catch (const EngineError& e) {
        co_return e.detail();
    } catch (const std::exception&) {
        co_return QStringLiteral("Accelerator download failed — check your connection.");
    }
}

QCoro::Task<FastTiers> EngineClient::fastStatus() {
    try {
        const QByteArray body = co_await getBytes(QStringLiteral("/api/fast/status"));
        const QJsonValue value = json::parse(body);
        if (value.isNull()) co_return FastTiers{};
        const json::Object map(value);
        FastTiers tiers;
        for (auto it = map.raw().begin(); it != map.raw().end(); ++it)
            tiers.insert(it.key(), map.req<FastTier>(it.key()));
        co_return tiers;
    } catch (const std::exception&) {
        co_return FastTiers{};
    }
}

}  // namespace kelmora
