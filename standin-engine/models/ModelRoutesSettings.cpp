// Settings the engine keeps for the application (cloud keys, models folder), its disk use, and
// deleting one stored generation.
#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <mutex>

#include "core/EngineContext.h"
#include "models/ModelRoutesState.h"
#include "kit/GenerationStore.h"

namespace standin {

namespace {

const char* const kKeyNames[] = {"fal", "elevenlabs", "hf"};

// The cloud keys live in one file that only the user can read. They are never echoed in a
// reply, an error or the engine's output.
class CloudKeyFile {
public:
    explicit CloudKeyFile(const QString& dataDir)
        : m_path(QDir(dataDir).filePath("cloud-keys.json")) {}

    QJsonObject flags() const {
        std::lock_guard lock(m_mutex);
        const QJsonObject keys = read();
        QJsonObject out;
        for (const char* name : kKeyNames) out.insert(name, !keys.value(name).toString().isEmpty());
        return out;
    }

    // False when the file cannot be written.
    bool update(const QJsonObject& given) {
        std::lock_guard lock(m_mutex);
        QJsonObject keys = read();
        for (const char* name : kKeyNames) {
            if (!given.contains(name)) continue;
            const QString value = given.value(name).toString();
            if (value.isEmpty())
                keys.remove(name);
            else
                keys.insert(name, value);
        }
        QDir().mkpath(QFileInfo(m_path).path());
        QSaveFile file(m_path);
        if (!file.open(QIODevice::WriteOnly)) return false;
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(QJsonDocument(keys).toJson(QJsonDocument::Compact));
        return file.commit();
    }

private:
    QJsonObject read() const {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    QString m_path;
    mutable std::mutex m_mutex;
};

// Drops the file's manifest entry and the file itself, under the project lock the app shares.
std::optional<QString> deleteGeneration(EngineContext& ctx, const QString& project,
                                        const QString& file) {
    const auto path = ctx.existingProjectFile(project, file);
    if (!path) return QStringLiteral("File not found.");
    const QString dir = QFileInfo(*path).path();
    kelmora::ProjectLock lock(dir);
    const QString manifestPath = QDir(dir).filePath("manifest.json");
    QFile manifest(manifestPath);
    if (manifest.exists()) {
        if (!manifest.open(QIODevice::ReadOnly)) return QStringLiteral("Cannot read the manifest.");
        QList<kelmora::StoredGeneration> entries =
            kelmora::GenerationStore::decodeManifest(manifest.readAll());
        manifest.close();
        entries.removeIf([&](const kelmora::StoredGeneration& e) { return e.file == file; });
        QSaveFile out(manifestPath);
        if (!out.open(QIODevice::WriteOnly)) return QStringLiteral("Cannot write the manifest.");
        out.write(kelmora::GenerationStore::encodeManifest(entries));
        if (!out.commit()) return QStringLiteral("Cannot write the manifest.");
    }
    if (!QFile::remove(*path)) return QStringLiteral("Cannot delete %1.").arg(file);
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
        for (const char* name : kKeyNames)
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
        if (auto error =
                deleteGeneration(ctx, body->req<QString>("project"), body->req<QString>("file")))
            return replyDetail(res, 404, *error);
        replyJson(res, QJsonObject{{"ok", true}});
    });
}

}  // namespace standin
