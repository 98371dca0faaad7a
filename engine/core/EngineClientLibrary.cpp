// The engine's checkpoints and LoRAs: the lists views show, the speed texts of running
// downloads, and the calls that change the library. Every change re-reads the list it touched,
// whichever way it went, so views always show the engine's truth.
#include "engine/core/DownloadSpeed.h"
#include "engine/core/EngineClient.h"

namespace kelmora {

using namespace std::chrono_literals;

namespace {

// A failed checkpoint refresh; deliberately not the text of a failed call.
const char* const kListOffline = "Engine offline (port 8765)";

struct ImportedLoRA {
    QString file;
    std::optional<QString> base;
    static ImportedLoRA fromJson(const json::Object& o) {
        return {o.req<QString>("file"), o.opt<QString>("base")};
    }
};

}  // namespace

QCoro::Task<> EngineClient::refreshDTModels() {
    const quint64 read = m_dtModelReads.ask();
    std::optional<QList<DTModel>> fresh;
    try {
        fresh = co_await getOptional<QList<DTModel>>(QStringLiteral("/api/dt/models"));
    } catch (const std::exception&) {
        fresh.reset();
    }
    if (!m_dtModelReads.show(read)) co_return;
    if (!fresh) {
        setLastError(QString::fromLatin1(kListOffline));
        co_return;
    }
    setLastError(std::nullopt);
    updateDownloadStats(*fresh);
    setDTModels(std::move(*fresh));
}

void EngineClient::updateDownloadStats(const QList<DTModel>& fresh) {
    const QDateTime now = m_clock->now();
    if (!m_lastStatsAt) {
        m_lastStatsAt = now;
        return;
    }
    const double dt = double(m_lastStatsAt->msecsTo(now)) / 1000.0;
    DownloadStats next;
    // Samples too close together give a wild rate, too far apart a stale one: show nothing
    // until the next regular sample.
    if (!(dt > 0.5 && dt < 60.0)) {
        setDownloadStats(next);
        m_lastStatsAt = now;
        return;
    }
    for (const DTModel& row : fresh) {
        if (!row.isDownloading()) continue;
        const DTModel* previous = nullptr;
        for (const DTModel& old : m_dtModels)
            if (old.ckpt == row.ckpt) {
                previous = &old;
                break;
            }
        const bool grew = row.sizeMB && row.totalMB && *row.totalMB > 0 && previous &&
                          previous->sizeMB && *row.sizeMB > *previous->sizeMB;
        if (grew) {
            const double rate = double(*row.sizeMB - *previous->sizeMB) / dt;
            if (rate <= 0.05) continue;
            next.insert(row.ckpt, DownloadSpeed::text(rate, double(*row.totalMB - *row.sizeMB)));
        } else if (auto it = m_downloadStats.constFind(row.ckpt); it != m_downloadStats.cend()) {
            next.insert(row.ckpt, *it);
        }
    }
    setDownloadStats(std::move(next));
    m_lastStatsAt = now;
}

QCoro::Task<> EngineClient::refreshLoras() {
    const quint64 read = m_loraReads.ask();
    try {
        auto fresh = co_await getOptional<QList<LoRAFile>>(QStringLiteral("/api/dt/loras"));
        if (fresh && m_loraReads.show(read)) setLoras(std::move(*fresh));
    } catch (const std::exception&) {
        // The list stays as it was; the next refresh tries again.
    }
}

QCoro::Task<OptionalText> EngineClient::importLoRA(QString path) {
    QJsonObject body{{QStringLiteral("path"), path}};
    OptionalText result;
    try {
        const QByteArray reply = co_await post(QStringLiteral("/api/dt/loras/import"), body);
        try {
            result = json::decode<ImportedLoRA>(reply).base.value_or(QStringLiteral("?"));
        } catch (const json::DecodeError&) {
            result = QStringLiteral("?");
        }
    } catch (const std::exception&) {
        result.reset();
    }
    co_await refreshLoras();
    co_return result;
}

namespace {
// A call that changes one checkpoint: the engine's answer, then the list read again whatever
// the answer was, so the library shows what the engine now holds.
QCoro::Task<OptionalText> checkpointChange(EngineClient& client, QString path, QString ckpt) {
    QJsonObject body{{QStringLiteral("ckpt"), ckpt}};
    const OptionalText error = co_await client.postError(std::move(path), body);
    co_await client.refreshDTModels();
    co_return error;
}
}  // namespace

QCoro::Task<OptionalText> EngineClient::downloadDTModel(QString ckpt) {
    return checkpointChange(*this, QStringLiteral("/api/dt/models/download"), std::move(ckpt));
}

QCoro::Task<OptionalText> EngineClient::cancelDTModelDownload(QString ckpt) {
    return checkpointChange(*this, QStringLiteral("/api/dt/models/download/cancel"),
                            std::move(ckpt));
}

QCoro::Task<OptionalText> EngineClient::deleteDTModel(QString ckpt) {
    return checkpointChange(*this, QStringLiteral("/api/dt/models/delete"), std::move(ckpt));
}

QCoro::Task<OptionalText> EngineClient::deleteLoRA(QString file) {
    QJsonObject body{{QStringLiteral("file"), file}};
    const OptionalText error = co_await postError(QStringLiteral("/api/dt/loras/delete"), body);
    co_await refreshLoras();
    co_return error;
}

}  // namespace kelmora
