/*
 * Shared engine state: the start options and an output root set at run time, guarded by a mutex
 * because routes answer on several threads, plus the JSON reply helpers. projectDir reads the root
 * once through outputRoot and builds project folders under it; projectFile adds a bare-name check
 * first.
 */
#include "EngineContext.h"

#include <httplib.h>

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "kit/FileNaming.h"
#include "kit/ProjectName.h"

namespace standin {

EngineContext::EngineContext(Options options) : m_options(std::move(options)) {
    QDir().mkpath(m_options.dataDir);
}

QString EngineContext::outputRoot() const {
    std::lock_guard lock(m_mutex);
    return m_outputRoot;
}

void EngineContext::setOutputRoot(const QString& root) {
    std::lock_guard lock(m_mutex);
    // cleanPath drops trailing and doubled separators, so "/a/b/" and "/a//b" are both stored as
    // "/a/b".
    m_outputRoot = QDir::cleanPath(root);
}

std::optional<QString> EngineContext::projectDir(const QString& project) const {
    const QString root = outputRoot();
    if (root.isEmpty()) return std::nullopt;
    // Sanitising keeps only letters, digits, spaces, "-" and "_", so the folder stays inside.
    const QString dir = QDir(root).filePath(kelmora::ProjectName::sanitize(project));
    // Made on every call; mkpath also succeeds when the folder already exists.
    QDir().mkpath(dir);
    return dir;
}

std::optional<QString> EngineContext::projectFile(const QString& project,
                                                  const QString& fileName) const {
    if (!kelmora::FileNaming::isBareName(fileName)) return std::nullopt;
    auto dir = projectDir(project);
    if (!dir) return std::nullopt;
    return QDir(*dir).filePath(fileName);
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
