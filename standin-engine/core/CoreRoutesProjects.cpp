// The projects under the output root and a project's newest images, for the engine's own
// assistant (MCP) server: it lists what is there and names files by their full path, so an
// assistant never has to guess where the studio keeps its projects.
//
//   GET /api/projects                                  {"root", "projects": [names]}
//   GET /api/projects/images?project=<name>&limit=<n>  {"project", "folder", "images": [...]}
//   POST /api/config/hidden-projects {"projects": [names]}  -> {"projects": [names]}
//
// The studio names the projects its user keeps private (while a password protects them); both
// listings leave those out, and asking for one's images answers as for a missing project, so an
// assistant never sees their names, images or prompts. The list lives as long as the engine;
// the studio sends it again whenever it connects.
#include <httplib.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QSet>
#include <memory>
#include <mutex>

#include "core/CoreRoutes.h"
#include "core/EngineContext.h"
#include "kit/FileNaming.h"
#include "kit/GenerationStore.h"
#include "kit/ProjectName.h"

namespace standin {

namespace {

constexpr int kDefaultImages = 10;
constexpr int kMaxImages = 100;

// Digits only ("12"), within 1…kMaxImages.
std::optional<int> imageLimit(const std::string& text) {
    if (text.empty() || text.size() > 3) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > kMaxImages) return std::nullopt;
    return value;
}

QJsonObject imageRow(const kelmora::StoredGeneration& entry, const QString& path) {
    QJsonObject row{{"file", entry.file},
                    {"path", path},
                    {"url", fileUrl(entry.project, entry.file)},
                    {"prompt", entry.prompt},
                    {"model", entry.modelID},
                    {"width", entry.width},
                    {"height", entry.height},
                    {"seed", entry.seed},
                    {"created_at", kelmora::json::formatDate(entry.createdAt)}};
    return row;
}

// The projects kept out of the listings, shared by the handlers' threads.
class HiddenProjects {
public:
    void set(QSet<QString> names) {
        std::lock_guard lock(m_mutex);
        m_names = std::move(names);
    }
    bool contains(const QString& name) const {
        std::lock_guard lock(m_mutex);
        return m_names.contains(name) ||
               m_names.contains(kelmora::ProjectName::sanitize(name));
    }

private:
    mutable std::mutex m_mutex;
    QSet<QString> m_names;
};

}  // namespace

void registerProjectRoutes(httplib::Server& server, EngineContext& ctx) {
    auto hidden = std::make_shared<HiddenProjects>();

    server.Post("/api/config/hidden-projects",
                [hidden](const httplib::Request& req, httplib::Response& res) {
                    const auto body = jsonBody(req, res);
                    if (!body) return;
                    const QJsonValue given = body->raw().value(QStringLiteral("projects"));
                    if (!given.isArray())
                        return replyDetail(res, 422,
                                           QStringLiteral("\"projects\" must be a list of names."));
                    QSet<QString> names;
                    QJsonArray echoed;
                    for (const QJsonValue& name : given.toArray()) {
                        if (!name.isString())
                            return replyDetail(
                                res, 422, QStringLiteral("\"projects\" must be a list of names."));
                        names.insert(name.toString());
                        echoed.append(name);
                    }
                    hidden->set(std::move(names));
                    replyJson(res, QJsonObject{{"projects", echoed}});
                });

    server.Get("/api/projects", [&ctx, hidden](const httplib::Request&, httplib::Response& res) {
        const QString root = ctx.outputRoot();
        if (root.isEmpty())
            return replyDetail(res, 409, QStringLiteral("No output folder has been set."));
        QJsonArray names;
        for (const QString& name : kelmora::GenerationStore(root).projects())
            if (!hidden->contains(name)) names.append(name);
        replyJson(res, QJsonObject{{"root", root}, {"projects", names}});
    });

    server.Get("/api/projects/images", [&ctx, hidden](const httplib::Request& req,
                                                      httplib::Response& res) {
        const QString root = ctx.outputRoot();
        if (root.isEmpty())
            return replyDetail(res, 409, QStringLiteral("No output folder has been set."));
        if (!req.has_param("project"))
            return replyDetail(res, 422, QStringLiteral("Name the project."));
        const QString asked = QString::fromStdString(req.get_param_value("project"));
        int limit = kDefaultImages;
        if (req.has_param("limit")) {
            const auto given = imageLimit(req.get_param_value("limit"));
            if (!given)
                return replyDetail(res, 422,
                                   QStringLiteral("The limit must be a whole number from 1 to %1.")
                                       .arg(kMaxImages));
            limit = *given;
        }

        const kelmora::GenerationStore store(root);
        const QString project = kelmora::ProjectName::sanitize(asked);
        const QString folder = store.projectDir(project);
        // The default project is always listed, even before its first image made its folder.
        if ((!QFileInfo(folder).isDir() && project != kelmora::ProjectName::defaultName) ||
            hidden->contains(asked))
            return replyDetail(res, 404, QStringLiteral("No project named “%1”.").arg(asked));

        QList<kelmora::StoredGeneration> entries;
        try {
            entries = store.readManifest(project);
        } catch (const std::exception& e) {
            return replyDetail(res, 500,
                               QStringLiteral("The project's manifest cannot be read: %1")
                                   .arg(QString::fromUtf8(e.what())));
        }
        QJsonArray images;
        for (const auto& entry : entries) {
            if (images.size() >= limit) break;
            // Only files that are still there, and only by names that stay in the folder.
            if (!kelmora::FileNaming::isBareName(entry.file)) continue;
            const QString path = QDir(folder).filePath(entry.file);
            if (!QFileInfo(path).isFile()) continue;
            images.append(imageRow(entry, path));
        }
        replyJson(res, QJsonObject{{"project", project}, {"folder", folder}, {"images", images}});
    });
}

}  // namespace standin
