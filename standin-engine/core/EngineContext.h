#pragma once
// State shared by every route group of the stand-in engine. Route groups keep their own state
// in their own file; only what several groups need lives here.

#include <QDir>
#include <QJsonArray>
#include <QList>
#include <QSet>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

#include "core/JobSlot.h"
#include "kit/Json.h"
#include "kit/Models.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace standin {

struct Options {
    quint16 port = 8765;
    // How long one job takes (an image generation, a local clip, a clip tool), so tests can
    // exercise "busy" and cancel.
    int workMs = 0;
    // The longest a clip's file is read before a render (ffprobe's limit before it was read in
    // the engine's own process); tests shorten it.
    std::chrono::milliseconds clipRead = std::chrono::seconds(30);
    // Where the engine keeps its own files (models, keys, settings). Defaults to
    // $XDG_DATA_HOME/KelmoraStandinEngine.
    QString dataDir;
};

class EngineContext {
public:
    explicit EngineContext(Options options);

    const Options& options() const { return m_options; }
    QString dataDir() const { return m_options.dataDir; }

    // The projects root the app told us ("/api/config/output"); empty until told.
    QString outputRoot() const;
    void setOutputRoot(const QString& root);

    // Folder of a project under the output root, or nothing when the name would leave it, no
    // root is set, or the folder is a link whose real place is outside the root (projectLeadsOut;
    // answered 404 with projectOutsideDetail, as a read of it is). Created on demand.
    std::optional<QString> projectDir(const QString& project) const;
    // True when the project's folder is a link to a place outside the projects root.
    bool projectLeadsOut(const QString& project) const;
    // A bare file name inside a project folder, or nothing for names with separators or "..".
    std::optional<QString> projectFile(const QString& project, const QString& fileName) const;
    // The same place for reading: creates nothing, and nothing unless it is a regular file
    // whose canonical path (links followed) stays under the projects root. Returns that path.
    std::optional<QString> existingProjectFile(const QString& project,
                                               const QString& fileName) const;

    // The one render slot: a second render while one runs is "busy"; /api/cancel stops it.
    JobSlot& jobs() { return m_jobs; }

    // The image models the engine serves from downloaded checkpoints, as rows of "/api/config"
    // ({"id", "label", ...}); the model routes provide them before the server starts.
    void setCheckpointModels(std::function<QJsonArray()> rows) {
        m_checkpointModels = std::move(rows);
    }
    QJsonArray checkpointModels() const {
        return m_checkpointModels ? m_checkpointModels() : QJsonArray();
    }

    // The engine's models folder (it holds "checkpoints" and "loras"); the model routes provide
    // it, so every route that saves weights saves them where the library lists them.
    void setModelsDir(std::function<QString()> dir) { m_modelsDir = std::move(dir); }
    QString modelsDir() const;

    // The LoRA files that renders applied since the engine started (the "loras" of a generate
    // or inpaint request): the storage list reports them as in use.
    void noteLorasUsed(const QList<kelmora::LoRARef>& loras);
    bool loraUsed(const QString& file) const;

private:
    Options m_options;
    JobSlot m_jobs;
    std::function<QJsonArray()> m_checkpointModels;
    std::function<QString()> m_modelsDir;
    mutable std::mutex m_mutex;
    QString m_outputRoot;
    QSet<QString> m_lorasUsed;
};

// The detail of a request refused because its project folder leads out of the projects root.
QString projectOutsideDetail(const QString& project);

// True for an existing regular file (links followed): not a folder, FIFO, socket or device.
bool isRegularFile(const QString& path);

// JSON replies. Failures carry {"detail": text}, which the app shows to the user as it stands.
void replyJson(httplib::Response& res, const QByteArray& json, int status = 200);
void replyJson(httplib::Response& res, const QJsonObject& object, int status = 200);
void replyDetail(httplib::Response& res, int status, const QString& detail);

// The request body as a JSON object (strict, kit/Json.h). On a body that is not a JSON object
// it answers 422 with the reason and returns nothing; the handler then just returns. Decode
// errors of single fields (o.req<int>("width")) are thrown as json::DecodeError and answered
// 422 by the server's exception handler (installStandardHandlers).
std::optional<kelmora::json::Object> jsonBody(const httplib::Request& req, httplib::Response& res);

// JSON "detail" replies for unknown paths and for exceptions escaping a handler
// (json::DecodeError: 422, anything else: 500).
void installStandardHandlers(httplib::Server& server);

// Route groups, one file each.
void registerCoreRoutes(httplib::Server& server, EngineContext& ctx);   // status, generate, files
void registerModelRoutes(httplib::Server& server, EngineContext& ctx);  // models, LoRAs, training
void registerMediaRoutes(httplib::Server& server, EngineContext& ctx);  // Civitai, image, video
void registerAudioRoutes(httplib::Server& server, EngineContext& ctx);  // voices, speech, clips

}  // namespace standin
