#pragma once
// The application's one client of the local engine: the engine state that views observe, the
// two sessions, and the request helpers through which every engine call travels.
//
// Operation families live beside it. The ones declared here are split across
// EngineClient<Family>.cpp files; later families are classes of their own that take an
// EngineClient& and use the public helpers below (see "Engine client" in docs/ARCHITECTURE.md).

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "engine/core/DTModel.h"
#include "engine/core/DownloadableModel.h"
#include "engine/core/EngineError.h"
#include "engine/core/EngineSession.h"
#include "engine/core/FastTier.h"
#include "engine/core/FileResult.h"
#include "engine/core/LoRAFile.h"
#include "engine/core/StorageInfo.h"
#include "engine/core/TrainStatus.h"
#include "kit/Clock.h"
#include "kit/Json.h"
#include "kit/Models.h"

namespace kelmora {

// Checkpoint name → "12.3 MB/s · ~4 min left".
using DownloadStats = QMap<QString, QString>;
using OptionalText = std::optional<QString>;
using OptionalTrainStatus = std::optional<TrainStatus>;

class EngineClient : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<kelmora::DTModel> dtModels READ dtModels NOTIFY dtModelsChanged)
    Q_PROPERTY(QList<kelmora::LoRAFile> loras READ loras NOTIFY lorasChanged)
    Q_PROPERTY(kelmora::OptionalTrainStatus train READ train NOTIFY trainChanged)
    Q_PROPERTY(kelmora::OptionalText lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(bool online READ online NOTIFY onlineChanged)
    Q_PROPERTY(bool cloudFal READ cloudFal NOTIFY cloudFalChanged)
    Q_PROPERTY(bool cloudElevenLabs READ cloudElevenLabs NOTIFY cloudElevenLabsChanged)
    Q_PROPERTY(bool cloudHF READ cloudHF NOTIFY cloudHFChanged)
    Q_PROPERTY(kelmora::DownloadStats downloadStats READ downloadStats NOTIFY downloadStatsChanged)
    Q_PROPERTY(
        kelmora::OptionalTrainStatus importStatus READ importStatus NOTIFY importStatusChanged)

public:
    static constexpr quint16 defaultPort = 8765;
    // http://127.0.0.1:8765
    static QUrl defaultBase();
    // What a failed call reports while the engine is known to be down.
    static QString offlineText();
    // The size choices of every engine model: "Kare 1:1", "Portre 2:3", "Manzara 3:2".
    static const QList<ImageSize>& localSizes();

    explicit EngineClient(QUrl base = defaultBase(), std::shared_ptr<Clock> clock = Clock::system(),
                          QObject* parent = nullptr);

    // ---- observable state (written only by the operations, on the main thread) --------------
    const QList<DTModel>& dtModels() const { return m_dtModels; }
    const QList<LoRAFile>& loras() const { return m_loras; }
    const OptionalTrainStatus& train() const { return m_train; }
    const OptionalText& lastError() const { return m_lastError; }
    bool online() const { return m_online; }
    // When a request last found no engine to connect to, whatever that made of `online`; the
    // clock's start when never.
    std::chrono::steady_clock::time_point unreachableAt() const { return m_unreachableAt; }
    // When a request's connection last dropped before its answer: the engine may be gone or
    // may only have closed that connection, so whoever needs to know asks it.
    std::chrono::steady_clock::time_point cutOffAt() const { return m_cutOffAt; }
    bool cloudFal() const { return m_cloudFal; }
    bool cloudElevenLabs() const { return m_cloudElevenLabs; }
    bool cloudHF() const { return m_cloudHF; }
    const DownloadStats& downloadStats() const { return m_downloadStats; }
    const OptionalTrainStatus& importStatus() const { return m_importStatus; }

    // Besides ping() and the download watch, the engine start's readiness wait records here
    // whether the engine answers. Any call of either session that finds nobody at the address
    // (refused, never connected, cut off before its answer) sets it false too, unless it was
    // made before the engine last answered.
    void setOnline(bool online);

    // ---- request helpers, shared by every operation family ----------------------------------
    const QUrl& base() const { return m_base; }
    // The base address with the path appended ("/api/status").
    QUrl url(const QString& path) const;
    // Quick calls: GETs wait 30 s for a byte, POSTs 60 s.
    EngineSession& session() { return *m_session; }
    // Calls the engine answers only when the work is done (minutes).
    EngineSession& longSession() { return *m_longSession; }
    Clock& clock() const { return *m_clock; }
    const std::shared_ptr<Clock>& sharedClock() const { return m_clock; }

    // Passes a 2xx reply; otherwise throws EngineError with the reply's "detail" text, or
    // "Engine error (HTTP <code>)." when the body carries no text under "detail".
    static void check(const EngineReply& reply);

    // GET on the short session, status checked; the body.
    QCoro::Task<QByteArray> getBytes(QString path);
    // GET on the short session, status checked, body decoded strictly as T. Throws
    // EngineTransportError, EngineError or json::DecodeError.
    template <class T>
    QCoro::Task<T> get(QString path) {
        const QByteArray body = co_await getBytes(std::move(path));
        co_return json::decode<T>(body);
    }
    // As get(), for replies where the engine may answer JSON null: null gives none.
    template <class T>
    QCoro::Task<std::optional<T>> getOptional(QString path) {
        const QByteArray body = co_await getBytes(std::move(path));
        const QJsonValue value = json::parse(body);
        if (value.isNull()) co_return std::nullopt;
        co_return json::decode<T>(value);
    }

    // POST of a JSON object on the short session, status checked; the reply body. Throws
    // EngineTransportError or EngineError.
    QCoro::Task<QByteArray> post(QString path, QJsonObject body);
    // The same on the long session, for work that answers only when it is done.
    QCoro::Task<QByteArray> postLong(QString path, QJsonObject body);
    // post() that never throws: none on success, else the engine's detail, or for a transport
    // failure its own sentence when the engine counted as online as the call was made and
    // offlineText() otherwise.
    QCoro::Task<OptionalText> postError(QString path, QJsonObject body);
    // A tool call on the long session that names the file it wrote: the reply's "file", or the
    // engine's detail, "Failed (<code>).", or "Request failed (connection).".
    QCoro::Task<FileResult> audioPost(QString path, QJsonObject body);

    // ---- status, configuration, cloud keys and storage (EngineClientConfig.cpp) -------------
    QCoro::Task<bool> ping();
    // Empty for a failed fetch, an engine without models, or an answer overtaken by a newer
    // read: callers keep what they show.
    QCoro::Task<QList<ModelInfo>> localModels();
    QCoro::Task<bool> refreshCloudKeys();
    // Sends only the keys that are given; the engine keeps its stored value for the others.
    // Announces cloudKeysSaved() once the engine has taken them.
    QCoro::Task<bool> setCloudKeys(OptionalText fal, OptionalText elevenlabs, OptionalText hf);
    QCoro::Task<OptionalText> modelsDir();
    // None on success, else a message for the user.
    QCoro::Task<OptionalText> setModelsDir(QString path);
    // None on success, else "Could not set the folder.".
    QCoro::Task<OptionalText> setOutputRoot(QString path);
    QCoro::Task<std::optional<StorageInfo>> storage();
    QCoro::Task<bool> storageDelete(QString path);
    // Asks the engine to delete one generation's file and entry; a name that is no
    // generation's file (the manifest, a hidden file, a path) is never sent. None once the
    // engine answered, whatever it said (the history read afterwards shows what it left);
    // when it could not be reached, as postError() words it: nothing was deleted.
    QCoro::Task<OptionalText> deleteGeneration(QString project, QString file);
    // Asks the engine to stop its running generation. `job` names the kind to stop when other
    // work may run beside it ("video": only a clip under way, never an image generation).
    QCoro::Task<> cancelGeneration(QString job = {});

    // ---- checkpoints and LoRAs (EngineClientLibrary.cpp) ------------------------------------
    QCoro::Task<> refreshDTModels();
    QCoro::Task<> refreshLoras();
    // The detected base family ("?" when the engine names none), or none when the import failed.
    QCoro::Task<OptionalText> importLoRA(QString path);
    QCoro::Task<OptionalText> downloadDTModel(QString ckpt);
    QCoro::Task<OptionalText> cancelDTModelDownload(QString ckpt);
    QCoro::Task<OptionalText> deleteDTModel(QString ckpt);
    QCoro::Task<OptionalText> deleteLoRA(QString file);

    // ---- starter downloads, download watch, speed tiers (EngineClientDownloads.cpp) ----------
    QCoro::Task<QList<DownloadableModel>> modelCatalog();
    QCoro::Task<> startModelDownload(QString modelId);
    QCoro::Task<std::optional<StarterDownloadStatus>> modelDownloadStatus(QString modelId);
    // Refreshes the checkpoint list every 2.5 s while any row is downloading.
    QCoro::Task<> pollWhileDownloading();
    // None once the tier is on disk, else a message for the user.
    QCoro::Task<OptionalText> ensureFast(QString tier);
    QCoro::Task<FastTiers> fastStatus();

    // ---- model import and LoRA training (EngineClientTraining.cpp) ---------------------------
    // None when the engine took the import, else a message for the user. An empty name is
    // not sent.
    QCoro::Task<OptionalText> importModel(QString path, QString name = {});
    QCoro::Task<> refreshImportStatus();
    // Follows the import every 3 s while it runs, then refreshes the checkpoint list.
    QCoro::Task<> pollImport();
    QCoro::Task<> refreshTrainStatus();
    // Follows training every 3 s while it runs, then refreshes the LoRA list.
    QCoro::Task<> pollTrain();
    // Throws what post() throws; the caller words it.
    QCoro::Task<> startTrain(QString base, QString dataset, QString name, int steps, int rank,
                             bool dryRun);
    QCoro::Task<> cancelTrain();

signals:
    void dtModelsChanged();
    void lorasChanged();
    void trainChanged();
    void lastErrorChanged();
    void onlineChanged();
    void cloudFalChanged();
    void cloudElevenLabsChanged();
    void cloudHFChanged();
    // The engine took keys sent with setCloudKeys(), on every save: a key replaced by another
    // leaves the presence flags as they were, yet what the engine offers for it (an account's
    // voices) may differ.
    void cloudKeysSaved();
    void downloadStatsChanged();
    void importStatusChanged();

private:
    void setDTModels(QList<DTModel> v);
    void setLoras(QList<LoRAFile> v);
    void setLastError(OptionalText v);
    void setCloudKeyFlags(const CloudKeys& keys);
    void setDownloadStats(DownloadStats v);
    // Job states announce every write (see TrainStatus).
    void setTrain(OptionalTrainStatus v);
    void setImportStatus(OptionalTrainStatus v);

    void engineUnreachable(std::chrono::steady_clock::time_point sentAt);
    void engineCutOff(std::chrono::steady_clock::time_point sentAt);
    // A status check after a cut-off call decides whether the engine is still there.
    QCoro::Task<> confirmOnline();
    void engineAnswered(std::chrono::steady_clock::time_point sentAt);

    void updateDownloadStats(const QList<DTModel>& fresh);
    QCoro::Task<OptionalTrainStatus> fetchJobStatus(QString path);

    // Reads of one list may overlap (the window's own read at start, a refresh after a
    // download…) and their replies can come back in any order. Each read takes a number; a
    // reply older than one already shown is dropped, so a late answer never puts back a list
    // the engine has moved on from.
    struct ListReads {
        quint64 asked = 0;
        quint64 shown = 0;
        quint64 ask() { return ++asked; }
        // False for a reply overtaken by a newer one; otherwise marks it as the one shown.
        bool show(quint64 read) {
            if (read < shown) return false;
            shown = read;
            return true;
        }
    };

    QUrl m_base;
    std::shared_ptr<Clock> m_clock;
    EngineSession* m_session;
    EngineSession* m_longSession;

    QList<DTModel> m_dtModels;
    QList<LoRAFile> m_loras;
    OptionalTrainStatus m_train;
    OptionalText m_lastError;
    bool m_online = false;
    // When the engine was last heard answering (online set true).
    std::chrono::steady_clock::time_point m_answeredAt{};
    // When the client was last found (or put) offline.
    std::chrono::steady_clock::time_point m_lostAt{};
    std::chrono::steady_clock::time_point m_unreachableAt{};
    std::chrono::steady_clock::time_point m_cutOffAt{};
    // A status check after a cut-off call is under way.
    bool m_confirming = false;
    bool m_cloudFal = false;
    bool m_cloudElevenLabs = false;
    bool m_cloudHF = false;
    DownloadStats m_downloadStats;
    std::optional<QDateTime> m_lastStatsAt;
    OptionalTrainStatus m_importStatus;
    ListReads m_dtModelReads;
    ListReads m_loraReads;
    ListReads m_localModelReads;
};

}  // namespace kelmora
