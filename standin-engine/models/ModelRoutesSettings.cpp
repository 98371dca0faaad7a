// Settings the engine keeps for the application (cloud keys, models folder), its disk use, and
// deleting one stored generation.
#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <mutex>

#include "core/EngineContext.h"
#include "kit/FileNaming.h"
#include "kit/GenerationStore.h"
#include "kit/ProjectName.h"
#include "kit/SaveLeftovers.h"
#include "models/CloudKeyFile.h"
#include "models/ModelRoutesState.h"

namespace standin {

namespace {

// Why a delete was refused: the status and the detail.
struct DeleteRefusal {
    int status;
    QString detail;
};

// Deletes a generation the project's history lists: its manifest entry first, then its file,
// both under the project lock the app shares. Only a file that an entry names can go, so the
// manifest itself, a clip's hidden transcript or any other file of the folder never can.
std::optional<DeleteRefusal> deleteGeneration(EngineContext& ctx, const QString& project,
                                              const QString& file) {
    if (!kelmora::FileNaming::isBareName(file))
        return DeleteRefusal{422, QStringLiteral("Invalid file name: %1").arg(file)};
    if (file.startsWith(QLatin1Char('.')) ||
        file.compare(QLatin1String("manifest.json"), Qt::CaseInsensitive) == 0)
        return DeleteRefusal{
            422, QStringLiteral("%1 is not a generation and cannot be deleted.").arg(file)};
    if (ctx.outputRoot().isEmpty())
        return DeleteRefusal{409, QStringLiteral("No output folder has been set.")};
    const QString dir = QDir(ctx.outputRoot()).filePath(kelmora::ProjectName::sanitize(project));
    const QString manifestPath = QDir(dir).filePath(QStringLiteral("manifest.json"));
    const DeleteRefusal notListed{404,
                                  QStringLiteral("%1 is not in the project's history.").arg(file)};
    if (!QFileInfo(dir).isDir()) return notListed;
    if (ctx.projectLeadsOut(project)) return DeleteRefusal{404, projectOutsideDetail(project)};

    kelmora::ProjectLock lock(dir);
    QFile manifest(manifestPath);
    if (!manifest.exists()) return notListed;
    // A manifest that is a link is neither read nor rewritten: it would reach a file elsewhere.
    if (QFileInfo(manifestPath).isSymLink())
        return DeleteRefusal{409, QStringLiteral("The project's history is a link to another "
                                                 "file, so nothing was deleted.")};
    if (!manifest.open(QIODevice::ReadOnly))
        return DeleteRefusal{500, QStringLiteral("Cannot read the project's history.")};
    const QByteArray bytes = manifest.readAll();
    manifest.close();
    QList<kelmora::StoredGeneration> entries;
    try {
        entries = kelmora::GenerationStore::decodeManifest(bytes);
    } catch (const kelmora::json::DecodeError&) {
        // A history that cannot be read is left exactly as it is.
        return DeleteRefusal{409, QStringLiteral("The project's history cannot be read, so "
                                                 "nothing was deleted.")};
    }
    const auto removed =
        entries.removeIf([&](const kelmora::StoredGeneration& e) { return e.file == file; });
    if (removed == 0) return notListed;

    kelmora::SaveLeftovers::remove(dir, QStringLiteral("manifest.json"), std::chrono::seconds(0));
    QSaveFile out(manifestPath);
    const QByteArray encoded = kelmora::GenerationStore::encodeManifest(entries);
    if (!out.open(QIODevice::WriteOnly) || out.write(encoded) != encoded.size() || !out.commit())
        return DeleteRefusal{500, QStringLiteral("Cannot write the project's history.")};
    // The entry is gone; a file already missing needs nothing more.
    const QString path = QDir(dir).filePath(file);
    if (QFileInfo::exists(path) && !QFile::remove(path))
        return DeleteRefusal{500, QStringLiteral("Cannot delete %1.").arg(file)};
    return std::nullopt;
}

}  // namespace

void registerSettingsRoutes(httplib::Server& server, EngineContext& ctx, ModelLibrary& lib) {
    static CloudKeyFile* keys = new CloudKeyFile(ctx.dataDir());

    server.Get("/api/config/keys", [](const httplib::Request&, httplib::Response& res) {
        replyJson(res, keys->flags());
    });
    server.Post("/api/config/keys", [](const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        for (const char* name : CloudKeyFile::kKeyNames)
            if (body->has(name) && !body->raw().value(name).isString())
                return replyDetail(res, 422, QStringLiteral("Keys must be text."));
        if (!keys->update(body->raw()))
            return replyDetail(res, 500, QStringLiteral("Cannot save the keys."));
        replyJson(res, keys->flags());
    });

    server.Get("/api/config/models-dir", [&lib](const httplib::Request&, httplib::Response& res) {
        replyJson(res, QJsonObject{{"path", lib.modelsDir()}});
    });
    server.Post(
        "/api/config/models-dir", [&lib](const httplib::Request& req, httplib::Response& res) {
            const auto body = jsonBody(req, res);
            if (!body) return;
            const QString path = body->req<QString>("path");
            if (!lib.setModelsDir(path))
                return replyDetail(res, 422,
                                   QStringLiteral("The models folder must be an absolute path that "
                                                  "can be created: %1")
                                       .arg(path));
            replyJson(res, QJsonObject{{"path", lib.modelsDir()}});
        });

    server.Get("/api/storage", [&lib](const httplib::Request&, httplib::Response& res) {
        replyJson(res, lib.storage());
    });
    server.Post("/api/storage/delete", [&lib](const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        if (auto error = lib.deleteStorageItem(body->req<QString>("path")))
            return replyDetail(res, 404, *error);
        replyJson(res, QJsonObject{{"ok", true}});
    });

    server.Post("/api/delete", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        if (auto refusal =
                deleteGeneration(ctx, body->req<QString>("project"), body->req<QString>("file")))
            return replyDetail(res, refusal->status, refusal->detail);
        replyJson(res, QJsonObject{{"ok", true}});
    });
}

}  // namespace standin
