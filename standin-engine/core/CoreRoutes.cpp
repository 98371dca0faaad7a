#include "core/CoreRoutes.h"
#include <QJsonDocument>

#include <httplib.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSet>
#include <QUrl>

#include "core/EngineContext.h"
#include "kit/FileNaming.h"

namespace standin {

namespace {

struct EngineModel {
    const char* id;
    const char* label;
    bool negative;
    bool useGuidance;
};

// The image models the stand-in offers; every one of them draws the same placeholder.
constexpr EngineModel kModels[] = {
    {"z-image-turbo", "Z-Image Turbo", true, true},
    {"schnell", "FLUX.1 schnell", false, true},
    {"dev", "FLUX.1 dev", false, true},
    {"flux_2_klein_4b_q6p.ckpt", "FLUX.2 Klein 4B", true, true},
    {"flux_1_canny_dev_q5p.ckpt", "FLUX.1 Canny [dev]", false, true},
};

std::string contentTypeFor(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == "png") return "image/png";
    if (suffix == "jpg" || suffix == "jpeg") return "image/jpeg";
    if (suffix == "webp") return "image/webp";
    if (suffix == "mp4") return "video/mp4";
    if (suffix == "mov") return "video/quicktime";
    if (suffix == "wav") return "audio/wav";
    if (suffix == "mp3") return "audio/mpeg";
    if (suffix == "json") return "application/json";
    if (suffix == "srt" || suffix == "txt") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

}  // namespace

QString fileUrl(const QString& project, const QString& fileName) {
    return QStringLiteral("/api/image/%1/%2")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(project)),
             QString::fromLatin1(QUrl::toPercentEncoding(fileName)));
}

void registerCoreRoutes(httplib::Server& server, EngineContext& ctx) {
    server.Get("/api/status", [&ctx](const httplib::Request&, httplib::Response& res) {
        // "busy": a job holds the render slot; "beside": how many jobs run beside it (local
        // clips, clip tools), which a cancel stops.
        replyJson(res, QJsonObject{{"status", "ok"},
                                   {"busy", ctx.jobs().busy()},
                                   {"beside", ctx.jobs().besideCount()}});
    });

    server.Get("/api/config", [&ctx](const httplib::Request&, httplib::Response& res) {
        QJsonArray models;
        QSet<QString> ids;
        for (const auto& m : kModels) {
            models.append(QJsonObject{{"id", m.id},
                                      {"label", m.label},
                                      {"negative", m.negative},
                                      {"use_guidance", m.useGuidance}});
            ids.insert(QString::fromLatin1(m.id));
        }
        // Downloaded image checkpoints are models too, under their file names.
        for (const QJsonValue& row : ctx.checkpointModels())
            if (!ids.contains(row[QStringLiteral("id")].toString())) models.append(row);
        replyJson(res, QJsonObject{{"models", models}});
    });

    server.Post("/api/config/output", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const QString path = body->req<QString>("path");
        if (path.trimmed().isEmpty() || !QDir::isAbsolutePath(path))
            return replyDetail(res, 422,
                               QStringLiteral("The output folder must be an absolute path."));
        if (!QDir().mkpath(path))
            return replyDetail(res, 422,
                               QStringLiteral("Cannot create the output folder %1.").arg(path));
        ctx.setOutputRoot(path);
        replyJson(res, QJsonObject{{"path", ctx.outputRoot()}});
    });

    // {"job": "video"} stops only the clips under way beside the render slot, so the video
    // studio's cancel never reaches an image generation; any other body stops the running job.
    server.Post("/api/cancel", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const QJsonObject body =
            QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        const bool video = body.value(QStringLiteral("job")).toString() == QLatin1String("video");
        replyJson(res, QJsonObject{
                           {"cancelled", video ? ctx.jobs().cancelBeside() : ctx.jobs().cancel()}});
    });

    // Files of a project, by the address a reply gave out. The router matches the decoded path,
    // so an encoded "/" in either part cannot reach another folder; names are checked again.
    server.Get(R"(/api/image/([^/]+)/([^/]+))",
               [&ctx](const httplib::Request& req, httplib::Response& res) {
                   const QString project = QString::fromStdString(req.matches[1].str());
                   const QString file = QString::fromStdString(req.matches[2].str());
                   if (!kelmora::FileNaming::isBareName(file))
                       return replyDetail(res, 400, QStringLiteral("Invalid file name."));
                   const auto path = ctx.existingProjectFile(project, file);
                   if (!path) return replyDetail(res, 404, QStringLiteral("File not found."));
                   QFile f(*path);
                   if (!f.open(QIODevice::ReadOnly))
                       return replyDetail(res, 500, QStringLiteral("Cannot read %1.").arg(file));
                   res.set_content(f.readAll().toStdString(), contentTypeFor(file));
               });

    registerGenerateRoute(server, ctx);
    registerInpaintRoute(server, ctx);
    registerOutpaintRoute(server, ctx);
    registerProjectRoutes(server, ctx);
}

}  // namespace standin
