#pragma once
// The stand-in's model library: a small checkpoint catalogue whose downloads advance a step on
// every list read, LoRA files, the starter catalogue, speed tiers, and the import and training
// jobs, which run for a few status reads. Shared by the ModelRoutes*.cpp groups; every member
// locks, since the server answers on several threads.
//
// The files are the state: a checkpoint is downloaded when its file is in the checkpoints folder
// (whoever put it there: a download, the starter, an import, a Civitai download, an earlier run
// of the engine), and every other model file found there is listed as an imported image model.
// The chosen models folder is kept in the data folder, so all of it survives a restart.
//
// Choosing another models folder sends new downloads there; checkpoints already downloaded stay
// where they are and stay downloaded: the folders chosen before are remembered (in the data
// folder too) and their checkpoints are found, listed, served, counted in the storage list and
// deleted there. LoRAs are read from the chosen folder only.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>
#include <optional>
#include <variant>

#include "core/EngineContext.h"

namespace standin {

class ModelLibrary {
public:
    explicit ModelLibrary(EngineContext& ctx);

    // ---- folders ------------------------------------------------------------------------
    QString modelsDir() const;
    // False when the path is not absolute or cannot be created.
    bool setModelsDir(const QString& path);
    QString lorasDir() const;
    // The chosen folder's checkpoints folder, where downloads go.
    QString checkpointsDir() const;

    // ---- checkpoints --------------------------------------------------------------------
    // Advances every running download by one step, then lists the rows.
    QJsonValue listCheckpoints();
    // Error text when the request cannot be honoured; none when accepted.
    std::optional<QString> startCheckpointDownload(const QString& ckpt);
    std::optional<QString> cancelCheckpointDownload(const QString& ckpt);
    std::optional<QString> deleteCheckpoint(const QString& ckpt);
    // The downloaded checkpoints the engine serves as image models, as "/api/config" rows.
    QJsonArray checkpointModels();

    // ---- LoRAs --------------------------------------------------------------------------
    QJsonValue listLoras() const;
    // The reply {"file", "base"?} or an error text.
    std::variant<QJsonObject, QString> importLora(const QString& path);
    std::optional<QString> deleteLora(const QString& file);

    // ---- long jobs ----------------------------------------------------------------------
    std::optional<QString> startImport(const QString& path, const QString& name);
    // Advances the job by one step and returns it, or null when none ever ran.
    QJsonValue importStatus();
    std::optional<QString> startTraining(const QJsonObject& body);
    QJsonValue trainStatus();
    void cancelTraining();

    // ---- starter catalogue and speed tiers -----------------------------------------------
    QJsonObject starterCatalog();
    std::optional<QString> startStarterDownload(const QString& id);
    // {"status", "mb", "error"?}; none for an unknown id.
    std::optional<QJsonObject> starterStatus(const QString& id);
    QJsonObject fastStatus() const;
    std::optional<QString> ensureFast(const QString& tier);

    // ---- storage ------------------------------------------------------------------------
    QJsonObject storage() const;
    // Deletes only a path the last listing named.
    std::optional<QString> deleteStorageItem(const QString& path);

private:
    struct Checkpoint {
        QString ckpt, label, family;
        int totalMB = 0;
        bool downloaded = false;
        std::optional<QString> status, error;
        std::optional<int> sizeMB;
        bool failsMidway = false;  // ends in "error" to show a broken download
        int parts = 1;             // a download in several files reports its part and percentage
        bool imageModel = false;   // once downloaded, listed among the engine's image models
        bool videoModel = false;   // a video model: the storage list files it under video
    };
    struct Job {
        QString status = QStringLiteral("running");
        int readsLeft = 3;
        bool willFail = false;
        std::optional<int> returncode;
        QString produced;  // set when done
        QString log;
        std::function<void()> onDone;
    };
    struct Starter {
        QString id, label;
        int gb = 0;
        int mb = 0;
        QString status = QStringLiteral("idle");
    };

    Checkpoint* findCheckpoint(const QString& ckpt);
    // The checkpoints folders holding downloaded models: the chosen one first, then those of the
    // models folders chosen before.
    QStringList checkpointFolders() const;
    // Where `ckpt` is on disk: the first of checkpointFolders() that holds it, else the chosen
    // folder's path for it.
    QString checkpointPath(const QString& ckpt) const;
    // Brings the rows in line with the checkpoints folder; called under the lock before a read.
    void syncWithDisk();
    void markDownloaded(Checkpoint& c);
    // The catalogue checkpoint a starter download fetches.
    static QString starterCheckpoint(const QString& starterID);
    void finishJob(Job& job);
    QJsonValue advanceJob(std::optional<Job>& job);
    void writePlaceholder(const QString& path, const QByteArray& tag) const;

    EngineContext& m_ctx;
    mutable std::recursive_mutex m_mutex;
    QString m_modelsDir;
    QString m_modelsDirFile;  // where the chosen models folder is remembered
    // The models folders chosen before the current one, latest first, and where they are kept.
    QStringList m_earlierModelsDirs;
    QString m_earlierModelsDirsFile;
    QList<Checkpoint> m_checkpoints;
    QList<Starter> m_starters;
    QMap<QString, bool> m_fastInstalled;
    std::optional<Job> m_import;
    std::optional<Job> m_train;
    mutable QStringList m_listedStorage;
};

// The route groups over one library (ModelRoutes.cpp registers all three).
void registerLibraryRoutes(httplib::Server& server, ModelLibrary& lib);  // checkpoints, LoRAs, jobs
void registerDownloadRoutes(httplib::Server& server, ModelLibrary& lib);  // starters, speed tiers
void registerSettingsRoutes(httplib::Server& server, EngineContext& ctx,
                            ModelLibrary& lib);  // keys, models folder, storage, delete

}  // namespace standin
