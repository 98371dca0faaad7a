// Starter downloads and speed tiers.
#include <httplib.h>

#include "core/EngineContext.h"
#include "models/ModelRoutesState.h"

namespace standin {

void registerDownloadRoutes(httplib::Server& server, ModelLibrary& lib) {
    server.Get("/api/model/catalog", [&lib](const httplib::Request&, httplib::Response& res) {
        replyJson(res, lib.starterCatalog());
    });
    server.Post("/api/model/download", [&lib](const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        // An unknown starter id is answered 404. A known id answers "downloading" even when its
        // checkpoint is already on disk and the starter was marked done.
        if (auto error = lib.startStarterDownload(body->req<QString>("model")))
            return replyDetail(res, 404, *error);
        replyJson(res, QJsonObject{{"status", "downloading"}});
    });
    server.Get("/api/model/download/status",
               [&lib](const httplib::Request& req, httplib::Response& res) {
                   // The id comes from the query string. A missing parameter gives an empty id,
                   // which matches no starter and is answered 404.
                   const QString id = QString::fromStdString(req.get_param_value("model"));
                   const auto status = lib.starterStatus(id);
                   if (!status)
                       return replyDetail(res, 404, QStringLiteral("Unknown model: %1").arg(id));
                   replyJson(res, *status);
               });

    server.Get("/api/fast/status", [&lib](const httplib::Request&, httplib::Response& res) {
        replyJson(res, lib.fastStatus());
    });
    server.Post("/api/fast/ensure", [&lib](const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        // An unknown tier is answered 404. Ensuring a tier that is already installed writes its
        // file again and still answers installed.
        if (auto error = lib.ensureFast(body->req<QString>("tier")))
            return replyDetail(res, 404, *error);
        replyJson(res, QJsonObject{{"installed", true}});
    });
}

}  // namespace standin
