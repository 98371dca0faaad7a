// Checkpoints, LoRAs, model import and LoRA training.
#include <httplib.h>

#include <variant>

#include "core/EngineContext.h"
#include "models/ModelRoutesState.h"

namespace standin {

namespace {

// Gives an empty text when the key is absent, so a field read this way may be left out of the
// body.
QString textField(const kelmora::json::Object& body, const char* key) {
    return body.get<QString>(QString::fromLatin1(key), QString());
}

// With an error text, answers `failStatus` with that text as the detail. Otherwise answers `ok`,
// which defaults to {"ok": true}.
void replyOutcome(httplib::Response& res, const std::optional<QString>& error, int failStatus,
                  const QJsonObject& ok = QJsonObject{{"ok", true}}) {
    if (error) return replyDetail(res, failStatus, *error);
    replyJson(res, ok);
}

}  // namespace

// Builds one model library and gives the engine context callbacks that read the image checkpoints
// and the models folder from it. It then registers the library, download and settings routes,
// which all share that library.
void registerModelRoutes(httplib::Server& server, EngineContext& ctx) {
    // One library for the life of the server.
    static ModelLibrary* library = new ModelLibrary(ctx);
    ctx.setCheckpointModels([] { return library->checkpointModels(); });
    ctx.setModelsDir([] { return library->modelsDir(); });
    registerLibraryRoutes(server, *library);
    registerDownloadRoutes(server, *library);
    registerSettingsRoutes(server, ctx, *library);
}

void registerLibraryRoutes(httplib::Server& server, ModelLibrary& lib) {
    server.Get("/api/dt/models", [&lib](const httplib::Request&, httplib::Response& res) {
        replyJson(res,
                  QJsonDocument(lib.listCheckpoints().toArray()).toJson(QJsonDocument::Compact));
    });
    server.Post("/api/dt/models/download",
                [&lib](const httplib::Request& req, httplib::Response& res) {
                    // When no body comes back, the handler returns without writing a reply of its
                    // own.
                    const auto body = jsonBody(req, res);
                    if (!body) return;
                    // An unknown checkpoint is answered 404. Asking for one that is already
                    // downloaded succeeds and changes nothing.
                    replyOutcome(res, lib.startCheckpointDownload(body->req<QString>("ckpt")), 404);
                });
    server.Post("/api/dt/models/download/cancel", [&lib](const httplib::Request& req,
                                                         httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        // 409 covers a known checkpoint with no download running, as well as an unknown one.
        replyOutcome(res, lib.cancelCheckpointDownload(body->req<QString>("ckpt")), 409);
    });
    server.Post("/api/dt/models/delete",
                [&lib](const httplib::Request& req, httplib::Response& res) {
                    const auto body = jsonBody(req, res);
                    if (!body) return;
                    replyOutcome(res, lib.deleteCheckpoint(body->req<QString>("ckpt")), 404);
                });

    server.Get("/api/dt/loras", [&lib](const httplib::Request&, httplib::Response& res) {
        replyJson(res, QJsonDocument(lib.listLoras().toArray()).toJson(QJsonDocument::Compact));
    });
    server.Post("/api/dt/loras/import",
                [&lib](const httplib::Request& req, httplib::Response& res) {
                    const auto body = jsonBody(req, res);
                    if (!body) return;
                    // The outcome is either the reply object or an error text. An error text is
                    // answered 422.
                    auto outcome = lib.importLora(body->req<QString>("path"));
                    if (auto* error = std::get_if<QString>(&outcome))
                        return replyDetail(res, 422, *error);
                    replyJson(res, std::get<QJsonObject>(outcome));
                });
    server.Post("/api/dt/loras/delete",
                [&lib](const httplib::Request& req, httplib::Response& res) {
                    const auto body = jsonBody(req, res);
                    if (!body) return;
                    replyOutcome(res, lib.deleteLora(body->req<QString>("file")), 404);
                });

    server.Post(
        "/api/dt/models/import", [&lib](const httplib::Request& req, httplib::Response& res) {
            const auto body = jsonBody(req, res);
            if (!body) return;
            // The reply only tells that the import started. Its progress comes from the status
            // route, whose reads advance it.
            replyOutcome(res, lib.startImport(body->req<QString>("path"), textField(*body, "name")),
                         422, QJsonObject{{"status", "running"}});
        });
    server.Get(
        "/api/dt/models/import/status", [&lib](const httplib::Request&, httplib::Response& res) {
            const QJsonValue v = lib.importStatus();
            // When no import was ever started, the body is the JSON null instead of an object.
            replyJson(res, v.isNull() ? QByteArray("null")
                                      : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
        });

    server.Post("/api/dt/train/start", [&lib](const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        // Types are checked strictly; a wrong one is answered 422 by the standard handler.
        body->req<QString>("base");
        body->req<QString>("dataset");
        body->req<QString>("name");
        body->req<int>("steps");
        body->req<int>("rank");
        body->req<bool>("dry_run");
        // The whole raw body is passed on, and startTraining reads base, dataset, name, steps and
        // dry_run from it again after these type checks.
        replyOutcome(res, lib.startTraining(body->raw()), 422, QJsonObject{{"status", "running"}});
    });
    server.Get("/api/dt/train/status", [&lib](const httplib::Request&, httplib::Response& res) {
        // Each read of this route advances a running training by one step, so the client's polling
        // carries the job to its end.
        const QJsonValue v = lib.trainStatus();
        replyJson(res, v.isNull() ? QByteArray("null")
                                  : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    });
    server.Post("/api/dt/train/cancel", [&lib](const httplib::Request&, httplib::Response& res) {
        // Cancelling answers ok even when no training is running.
        lib.cancelTraining();
        replyJson(res, QJsonObject{{"ok", true}});
    });
}

}  // namespace standin
