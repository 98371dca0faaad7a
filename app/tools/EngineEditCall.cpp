/*
 * Helpers around engine edit requests and the files handed to them. post sends a request and
 * returns every failure as an error message in Outcome, never as an exception. resultEntry then
 * finds the history entry for the file the reply named. HandedFile owns a path and deletes that
 * file when destroyed or replaced by a move. handOver passes a path under the projects root
 * unchanged and otherwise makes a private copy; removeStaleCopies deletes leftover copies older
 * than two hours.
 */
#include "EngineEditCall.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include "app/canvas/PrivateTempDir.h"
#include "app/generate/EditRequest.h"
#include "engine/core/EngineClient.h"
#include "engine/core/EngineToolCall.h"
#include "kit/AppPaths.h"
#include "kit/StudioModel.h"

namespace kelmora::EngineEditCall {

namespace {

// Entries of the result's own project read when it is not the one the history shows; a result
// is always among the newest.
constexpr qint64 kProjectEntriesRead = 32;

std::optional<QString> namedFile(const QByteArray& reply) {
    // Invalid JSON or a non-object reply gives an empty object and so no file. Only a string that
    // EngineToolCall::isOutputName accepts counts as a file name.
    const QJsonValue file = QJsonDocument::fromJson(reply).object().value(QStringLiteral("file"));
    if (!file.isString() || !EngineToolCall::isOutputName(file.toString())) return std::nullopt;
    return file.toString();
}

std::optional<StoredGeneration> entryOf(const QList<StoredGeneration>& entries,
                                        const QString& project, const QString& file) {
    for (const StoredGeneration& g : entries)
        if (g.file == file && g.project == project) return g;
    return std::nullopt;
}

}  // namespace

QCoro::Task<Outcome> post(EngineClient& engine, QString path, QJsonObject body) {
    try {
        const QByteArray reply =
            co_await EditRequest::post(engine, std::move(path), std::move(body));
        // A successful reply without a usable name gives neither an error nor a file; resultEntry
        // then falls back to the newest history entry.
        co_return Outcome{std::nullopt, namedFile(reply)};
    } catch (const EngineError& e) {
        co_return Outcome{e.detail(), std::nullopt};
    } catch (const EngineTransportError& e) {
        co_return Outcome{e.message(), std::nullopt};
    } catch (const std::exception& e) {
        // Each failure kind becomes its own message. Any other std::exception gives its what()
        // text, read as UTF-8.
        co_return Outcome{QString::fromUtf8(e.what()), std::nullopt};
    }
}

QCoro::Task<std::optional<StoredGeneration>> resultEntry(std::shared_ptr<StudioModel> model,
                                                         QString project,
                                                         std::optional<QString> file) {
    // The refresh comes before the search, so an entry written by the request can be found.
    co_await model->refresh();
    if (!file) {
        // With no file name the newest history entry is taken as the result; an empty history
        // gives nothing.
        if (model->history().isEmpty()) co_return std::nullopt;
        co_return model->history().constFirst();
    }
    if (auto found = entryOf(model->history(), project, *file)) co_return found;
    // When the history shows another project, the result's own project is read directly, its 32
    // newest entries.
    const QList<StoredGeneration> own = co_await model->recents(project, kProjectEntriesRead);
    co_return entryOf(own, project, *file);
}

// ---- handed files ------------------------------------------------------------------------------

bool inPrivateFolder(const QString& path) {
    const std::optional<QString> folder = PrivateTempDir::path();
    if (!folder) return false;
    // Compares the folder holding the path, with links resolved, to the private folder.
    // canonicalFilePath is empty for a folder that does not exist, so such a path never matches.
    const QString dir = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    return !dir.isEmpty() && dir == QFileInfo(*folder).canonicalFilePath();
}

HandedFile::HandedFile(HandedFile&& other) noexcept : m_path(std::move(other.m_path)) {
    // The moved-from object is cleared, so its destructor deletes nothing and one file has one
    // owner.
    other.m_path.clear();
}

HandedFile& HandedFile::operator=(HandedFile&& other) noexcept {
    if (this != &other) {
        // Assigning over a HandedFile deletes the file it held before taking the new one.
        if (!m_path.isEmpty()) QFile::remove(m_path);
        m_path = std::move(other.m_path);
        other.m_path.clear();
    }
    return *this;
}

HandedFile::~HandedFile() {
    if (!m_path.isEmpty()) QFile::remove(m_path);
}

namespace {

std::optional<QString> privateCopy(const QString& path, const QString& nameTemplate,
                                   qint64 maxBytes) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > maxBytes) return std::nullopt;
    const std::optional<QString> folder = PrivateTempDir::path();
    if (!folder) return std::nullopt;
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) return std::nullopt;
    // Reads at most one byte past the limit. A file that grew after the size check is then refused
    // by its size instead of being read whole.
    const QByteArray bytes = source.read(maxBytes + 1);
    if (bytes.size() > maxBytes) return std::nullopt;
    return PrivateTempDir::writeNew(*folder, nameTemplate, bytes);
}

// The suffix a copy keeps, so the engine still knows the kind of picture.
QString copySuffix(const QString& chosen) {
    const QString suffix = QFileInfo(chosen).suffix().toLower();
    for (QChar c : suffix)
        if (!c.isLetterOrNumber() || c.unicode() > 127) return QStringLiteral("png");
    return suffix.isEmpty() || suffix.size() > 5 ? QStringLiteral("png") : suffix;
}

// Longer than any request lasts (the engine's long session gives up after an hour).
constexpr qint64 kStaleCopySeconds = 2 * 3600;

}  // namespace

std::optional<HandedFile> HandedFile::copyOf(const QString& path, const QString& nameTemplate,
                                             qint64 maxBytes) {
    const std::optional<QString> copy = privateCopy(path, nameTemplate, maxBytes);
    if (!copy) return std::nullopt;
    return HandedFile(*copy);
}

std::optional<HandedFile> HandedFile::adopt(const QString& path, const QString& nameTemplate,
                                            qint64 maxBytes) {
    const QFileInfo info(path);
    if (inPrivateFolder(path)) {
        // Ours from here on: it goes when the request does, used or not.
        HandedFile taken(info.absoluteFilePath());
        if (info.isSymLink() || !info.isFile() || info.size() > maxBytes) return std::nullopt;
        return taken;
    }
    return copyOf(path, nameTemplate, maxBytes);
}

bool insideProjectsRoot(const QString& path) {
    const QString root = QFileInfo(AppPaths::projectsRoot()).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    // The added slash stops a sibling folder whose name merely starts with the root's name from
    // matching, and the root itself does not count.
    return !root.isEmpty() && !file.isEmpty() && file.startsWith(root + QLatin1Char('/'));
}

HandedPick handOver(const QString& chosen, const QString& namePrefix, qint64 maxBytes) {
    HandedPick pick{chosen, std::nullopt};
    // An empty choice or a file already under the projects root is passed on as it is, with no
    // copy.
    if (chosen.isEmpty() || insideProjectsRoot(chosen)) return pick;
    pick.copy = HandedFile::copyOf(
        chosen, namePrefix + QStringLiteral("XXXXXX.") + copySuffix(chosen), maxBytes);
    // When copying fails (too large, unreadable, no private folder), path stays the chosen file
    // and copy stays empty.
    if (pick.copy) pick.path = pick.copy->path();
    return pick;
}

std::optional<HandedPick> handOverIfSet(const std::optional<QString>& chosen) {
    if (!chosen) return std::nullopt;
    return handOver(*chosen);
}

int removeStaleCopies(const std::optional<QString>& folder) {
    const std::optional<QString> dir = folder ? folder : PrivateTempDir::path();
    if (!dir) return 0;
    QStringList patterns;
    for (const QString& prefix : copyPrefixes) patterns << prefix + QLatin1Char('*');
    const QDateTime now = QDateTime::currentDateTimeUtc();
    int removed = 0;
    for (const QFileInfo& file : QDir(*dir).entryInfoList(patterns, QDir::Files | QDir::System)) {
        // Symbolic links are skipped, and copies modified less than 7200 seconds ago are kept.
        if (file.isSymLink() || file.lastModified().secsTo(now) < kStaleCopySeconds) continue;
        // Only successful removals are counted, so a file that cannot be deleted leaves the count
        // unchanged.
        if (QFile::remove(file.absoluteFilePath())) ++removed;
    }
    return removed;
}

}  // namespace kelmora::EngineEditCall
