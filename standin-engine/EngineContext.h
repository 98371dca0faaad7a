#pragma once
// State shared by every route group of the stand-in engine. Route groups keep their own state
// in their own file; only what several groups need lives here.

#include <QDir>
#include <QString>
#include <atomic>
#include <mutex>
#include <optional>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace standin {

struct Options {
    quint16 port = 8765;
    // How long one image generation takes, so tests can exercise "busy" and cancel.
    int workMs = 0;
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

    // Folder of a project under the output root, or nothing when the name would leave it or
    // no root is set. Created on demand.
    std::optional<QString> projectDir(const QString& project) const;
    // A bare file name inside a project folder, or nothing for names with separators or "..".
    std::optional<QString> projectFile(const QString& project, const QString& fileName) const;

private:
    Options m_options;
    mutable std::mutex m_mutex;
    QString m_outputRoot;
};

// JSON replies.
void replyJson(httplib::Response& res, const QByteArray& json, int status = 200);
void replyDetail(httplib::Response& res, int status, const QString& detail);

// Route groups, one file each.
void registerCoreRoutes(httplib::Server& server, EngineContext& ctx);   // status, config, generate
void registerModelRoutes(httplib::Server& server, EngineContext& ctx);  // models, LoRAs, training
void registerMediaRoutes(httplib::Server& server, EngineContext& ctx);  // Civitai, image, video
void registerAudioRoutes(httplib::Server& server, EngineContext& ctx);  // voices, speech, clips

}  // namespace standin
