// Long engine jobs: importing a model file and training a LoRA, each followed every 3 s until
// the engine stops reporting it as running, then the list it changed is read again.
#include "engine/core/EngineClient.h"

#include <QPointer>

namespace kelmora {

using namespace std::chrono_literals;

namespace {
const char* const kImportStatusPath = "/api/dt/models/import/status";
const char* const kTrainStatusPath = "/api/dt/train/status";
constexpr auto kJobPollInterval = 3s;
}  // namespace

QCoro::Task<OptionalTrainStatus> EngineClient::fetchJobStatus(QString path) {
    try {
        co_return co_await getOptional<TrainStatus>(std::move(path));
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<OptionalText> EngineClient::importModel(QString path, QString name) {
    QJsonObject body{{QStringLiteral("path"), path}};
    if (!name.isEmpty()) body.insert(QStringLiteral("name"), name);
    try {
        co_await post(QStringLiteral("/api/dt/models/import"), body);
    } catch (const std::exception&) {
        co_return QStringLiteral("Could not start the import (check the file/format).");
    }
    co_await refreshImportStatus();
    co_return std::nullopt;
}

QCoro::Task<> EngineClient::refreshImportStatus() {
    setImportStatus(co_await fetchJobStatus(QString::fromLatin1(kImportStatusPath)));
}

QCoro::Task<> EngineClient::pollImport() {
    // A poll waits on the clock, which the client does not own: when the client is gone by the
    // time the wait ends, the poll ends without touching it.
    const QPointer<EngineClient> self(this);
    const std::shared_ptr<Clock> clock = m_clock;
    do {
        co_await clock->sleep(kJobPollInterval);
        if (!self) co_return;
        setImportStatus(co_await fetchJobStatus(QString::fromLatin1(kImportStatusPath)));
    } while (m_importStatus && m_importStatus->isRunning());
    co_await refreshDTModels();
}

QCoro::Task<> EngineClient::refreshTrainStatus() {
    setTrain(co_await fetchJobStatus(QString::fromLatin1(kTrainStatusPath)));
}

QCoro::Task<> EngineClient::pollTrain() {
    // As pollImport(): the client may be gone when the clock wakes the poll.
    const QPointer<EngineClient> self(this);
    const std::shared_ptr<Clock> clock = m_clock;
    do {
        co_await clock->sleep(kJobPollInterval);
        if (!self) co_return;
        setTrain(co_await fetchJobStatus(QString::fromLatin1(kTrainStatusPath)));
    } while (m_train && m_train->isRunning());
    co_await refreshLoras();
}

QCoro::Task<> EngineClient::startTrain(QString base, QString dataset, QString name, int steps,
                                       int rank, bool dryRun) {
    QJsonObject body{{QStringLiteral("base"), base}, {QStringLiteral("dataset"), dataset},
                     {QStringLiteral("name"), name}, {QStringLiteral("steps"), steps},
                     {QStringLiteral("rank"), rank}, {QStringLiteral("dry_run"), dryRun}};
    co_await post(QStringLiteral("/api/dt/train/start"), body);
    co_await refreshTrainStatus();
}

QCoro::Task<> EngineClient::cancelTrain() {
    try {
        const QJsonObject empty;
        co_await post(QStringLiteral("/api/dt/train/cancel"), empty);
    } catch (const std::exception&) {
        // Whatever the engine did, the status read below shows it.
    }
    co_await refreshTrainStatus();
}

}  // namespace kelmora
