#include "core/EngineContext.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

#include "core/RequestGuard.h"
#include "core/RouteHelpers.h"
#include "kit/FileNaming.h"
#include "kit/Json.h"
#include "kit/ProjectName.h"
#include "kit/SaveLeftovers.h"

namespace standin {

EngineContext::EngineContext(Options options) : m_options(std::move(options)) {
    QDir().mkpath(m_options.dataDir);
    // An engine killed while it saved one of its own files left the temporary behind.
    kelmora::SaveLeftovers::remove(
        m_options.dataDir,
        {QStringLiteral("cloud-keys.json"), QStringLiteral("audio-engines.json"),
         QStringLiteral("last-generate.json"), QStringLiteral("civitai-token")},
        kelmora::SaveLeftovers::unlockedAge);
}

QString EngineContext::outputRoot() const {
    std::lock_guard lock(m_mutex);
    return m_outputRoot;
}

QString EngineContext::modelsDir() const {
    return m_modelsDir ? m_modelsDir() : QDir(dataDir()).filePath(QStringLiteral("models"));
}

void EngineContext::noteLorasUsed(const QList<kelmora::LoRARef>& loras) {
    std::lock_guard lock(m_mutex);
    for (const kelmora::LoRARef& l : loras) m_lorasUsed.insert(l.file);
}

bool EngineContext::loraUsed(const QString& file) const {
    std::lock_guard lock(m_mutex);
    return m_lorasUsed.contains(file);
}

void EngineContext::setOutputRoot(const QString& root) {
    {
        std::lock_guard lock(m_mutex);
        m_outputRoot = QDir::cleanPath(root);
    }
    // An engine killed during a render left its hidden temporary file in the project.
    removeRenderLeftovers(QDir::cleanPath(root));
}

namespace {

// True when `path` exists and its real place (links followed) lies under the real `root`.
bool staysUnder(const QString& root, const QString& path) {
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonicalRoot.isEmpty() && !canonical.isEmpty() &&
           canonical.startsWith(canonicalRoot + QLatin1Char('/'));
}

}  // namespace

std::optional<QString> EngineContext::projectDir(const QString& project) const {
    const QString root = outputRoot();
    if (root.isEmpty()) return std::nullopt;
    // Sanitising keeps only letters, digits, spaces, "-" and "_", so the name stays inside.
    const QString dir = QDir(root).filePath(kelmora::ProjectName::sanitize(project));
    // A project folder that is a link leading out of the projects root is neither written into
    // nor deleted from, as it is never read from; a link is never followed to make a folder.
    if (QFileInfo(dir).isSymLink() && !staysUnder(root, dir)) return std::nullopt;
    QDir().mkpath(dir);
    if (!staysUnder(root, dir)) return std::nullopt;
    return dir;
}

bool EngineContext::projectLeadsOut(const QString& project) const {
    const QString root = outputRoot();
    if (root.isEmpty()) return false;
    const QString dir = QDir(root).filePath(kelmora::ProjectName::sanitize(project));
    return QFileInfo(dir).isSymLink() && !staysUnder(root, dir);
}

QString projectOutsideDetail(const QString& project) {
    return QStringLiteral(
               "The project folder “%1” leads out of the projects folder, so the "
               "engine does not use it.")
        .arg(kelmora::ProjectName::sanitize(project));
}

std::optional<QString> EngineContext::projectFile(const QString& project,
                                                  const QString& fileName) const {
    if (!kelmora::FileNaming::isBareName(fileName)) return std::nullopt;
    auto dir = projectDir(project);
    if (!dir) return std::nullopt;
    return QDir(*dir).filePath(fileName);
}

std::optional<QString> EngineContext::existingProjectFile(const QString& project,
                                                          const QString& fileName) const {
    if (!kelmora::FileNaming::isBareName(fileName)) return std::nullopt;
    const QString root = outputRoot();
    if (root.isEmpty()) return std::nullopt;
    const QString path =
        QDir(QDir(root).filePath(kelmora::ProjectName::sanitize(project))).filePath(fileName);
    // Opened only where it really is: a link (or a linked project folder) leading out of the
    // projects root is refused, and so is anything but a regular file (a FIFO would hold the
    // request forever).
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonicalRoot.isEmpty() || canonical.isEmpty() ||
        !canonical.startsWith(canonicalRoot + QLatin1Char('/')) || !isRegularFile(canonical))
        return std::nullopt;
    return path;
}

bool isRegularFile(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

void replyJson(httplib::Response& res, const QJsonObject& object, int status) {
    replyJson(res, kelmora::json::compactBytes(object), status);
}

std::optional<kelmora::json::Object> jsonBody(const httplib::Request& req, httplib::Response& res) {
    try {
        return kelmora::json::Object(kelmora::json::parse(QByteArray::fromStdString(req.body)));
    } catch (const kelmora::json::DecodeError& e) {
        replyDetail(res, 422,
                    QStringLiteral("Invalid request body: %1").arg(QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

void installStandardHandlers(httplib::Server& server) {
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
            try {
                std::rethrow_exception(ep);
            } catch (const kelmora::json::DecodeError& e) {
                replyDetail(res, 422,
                            QStringLiteral("Invalid request: %1").arg(QString::fromUtf8(e.what())));
            } catch (const std::exception& e) {
                replyDetail(res, 500, QString::fromUtf8(e.what()));
            } catch (...) {
                replyDetail(res, 500, QStringLiteral("Internal error"));
            }
        });
    server.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        // A refusal that closes the connection writes its own answer.
        if (!res.body.empty() || res.content_provider_) return;
        // A refused request whose body was over the limit: the refusal says more.
        if (const auto refusal = refusalOf(req))
            return replyDetail(res, refusal->first, refusal->second);
        if (res.status == 413) return replyDetail(res, 413, bodyTooLargeDetail());
        replyDetail(
            res, res.status,
            res.status == 404 ? QStringLiteral("Not Found") : QStringLiteral("Request failed"));
    });
}

void replyJson(httplib::Response& res, const QByteArray& json, int status) {
    res.status = status;
    res.set_content(json.toStdString(), "application/json");
}

void replyDetail(httplib::Response& res, int status, const QString& detail) {
    replyJson(res, QJsonDocument(QJsonObject{{"detail", detail}}).toJson(QJsonDocument::Compact),
              status);
}

}  // namespace standin
