/*
 * Resolves the files and folders a route may read or write, answering the request itself with a
 * 4xx or 500 detail whenever it returns none, and lets ffmpeg write under a hidden ".rendering-"
 * name before the result takes its real name. One process-wide set of hidden paths in use is
 * filled by RenderUnderWay for one renderInto call and by RenderScratch for renders of several
 * steps. removeRenderLeftovers consults that set under its mutex before deleting, so a path must
 * be registered before its file can appear.
 */
#include "core/RouteHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QUuid>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

#include "core/Ffmpeg.h"
#include "kit/FileNaming.h"
#include "kit/ProjectName.h"

namespace standin {

std::optional<QString> inputFile(EngineContext& ctx, const QString& project, const QString& file,
                                 httplib::Response& res) {
    // Checked before any folder is looked at, so a name with separators or ".." never reaches
    // existingProjectFile.
    if (!kelmora::FileNaming::isBareName(file)) {
        replyDetail(res, 422, QStringLiteral("Invalid file name: %1").arg(file));
        return std::nullopt;
    }
    if (ctx.outputRoot().isEmpty()) {
        replyDetail(res, 409, QStringLiteral("No output folder has been set."));
        return std::nullopt;
    }
    auto path = ctx.existingProjectFile(project, file);
    // The 404 is answered here, and the empty path is still returned, so the caller only has to
    // check for none.
    if (!path) replyDetail(res, 404, QStringLiteral("File not found: %1").arg(file));
    return path;
}

std::optional<QString> outputDir(EngineContext& ctx, const QString& project,
                                 httplib::Response& res) {
    if (ctx.outputRoot().isEmpty()) {
        replyDetail(res, 409, QStringLiteral("No output folder has been set."));
        return std::nullopt;
    }
    // The name length is checked before projectLeadsOut and projectDir ever see the project.
    if (!projectNameFits(project, res)) return std::nullopt;
    if (ctx.projectLeadsOut(project)) {
        replyDetail(res, 404, projectOutsideDetail(project));
        return std::nullopt;
    }
    auto dir = ctx.projectDir(project);
    if (!dir || !QDir(*dir).exists()) {
        replyDetail(res, 500, QStringLiteral("Cannot create the project folder."));
        return std::nullopt;
    }
    return dir;
}

bool projectNameFits(const QString& project, httplib::Response& res) {
    using kelmora::ProjectName;
    // Measured on the cleaned name, in bytes, because that is what becomes the folder name; the
    // raw name's length alone does not decide.
    const qsizetype bytes = ProjectName::folderBytes(ProjectName::sanitize(project));
    if (bytes <= ProjectName::maxFolderBytes) return true;
    replyDetail(res, 422,
                QStringLiteral("The project name is too long for a folder: %1 bytes, at most %2.")
                    .arg(bytes)
                    .arg(ProjectName::maxFolderBytes));
    return false;
}

namespace {

// The canonical path of a folder of ours that nobody else may enter; none otherwise.
std::optional<QString> privateFolder(const QString& path) {
    struct stat st {};
    // lstat, not stat: a link is not a directory here, so a link cannot pass for the private
    // folder.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    // Any group or other permission bit refuses the folder: mode 0700 passes, 0750 does not.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
        return std::nullopt;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty()) return std::nullopt;
    return canonical;
}

bool isInside(const QString& file, const QString& folder) {
    // The added '/' keeps "/a/rootx/f" from counting as inside "/a/root", and the folder itself is
    // never inside.
    return !folder.isEmpty() && file.startsWith(folder + QLatin1Char('/'));
}

}  // namespace

std::optional<QString> handedFile(EngineContext& ctx, const QString& path) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return std::nullopt;
    const QFileInfo info(path);
    // The canonical path follows every link and is empty for a file that does not exist, which is
    // then refused.
    const QString file = info.canonicalFilePath();
    if (file.isEmpty() || !isRegularFile(file)) return std::nullopt;

    const QString root = ctx.outputRoot();
    // The root is canonicalised as well, so both sides are compared with their links followed.
    if (!root.isEmpty() && isInside(file, QFileInfo(root).canonicalFilePath())) return file;

    QStringList folders;
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) folders << QDir(runtime).filePath(QStringLiteral("kelmora"));
    // Added even when the runtime folder exists, so both folders are tried.
    folders << QDir(QDir::tempPath()).filePath(QStringLiteral("kelmora-%1").arg(::getuid()));
    for (const QString& folder : folders)
        if (const auto own = privateFolder(folder); own && isInside(file, *own)) return file;
    return std::nullopt;
}

namespace {

const QString kRenderingPrefix = QStringLiteral(".rendering-");

// The hidden files renders of this engine are writing right now, so a sweep for leftovers of
// an earlier engine never takes one of them.
struct RendersUnderWay {
    std::mutex mutex;
    QSet<QString> paths;
};

RendersUnderWay& rendersUnderWay() {
    // Built on first use; function-local static initialisation is thread-safe.
    static RendersUnderWay renders;
    return renders;
}

class RenderUnderWay {
public:
    explicit RenderUnderWay(QString path) : m_path(std::move(path)) {
        // Registered before ffmpeg can create the file, so a sweep never finds it unregistered.
        std::lock_guard lock(rendersUnderWay().mutex);
        rendersUnderWay().paths.insert(m_path);
    }
    ~RenderUnderWay() {
        std::lock_guard lock(rendersUnderWay().mutex);
        rendersUnderWay().paths.remove(m_path);
    }
    RenderUnderWay(const RenderUnderWay&) = delete;
    RenderUnderWay& operator=(const RenderUnderWay&) = delete;

private:
    QString m_path;
};

}  // namespace

RenderScratch::RenderScratch(QString dir) : m_dir(QDir(dir).absolutePath()) {}

// Each file is removed and unregistered under the same lock, so a sweep cannot see a file that is
// no longer listed but still on disk.
RenderScratch::~RenderScratch() {
    std::lock_guard lock(rendersUnderWay().mutex);
    for (const QString& path : std::as_const(m_paths)) {
        QFile::remove(path);
        rendersUnderWay().paths.remove(path);
    }
}

QString RenderScratch::newPath(const QString& suffix) {
    const QString path = QDir(m_dir).filePath(
        kRenderingPrefix +
        QStringLiteral("%1.%2").arg(QUuid::createUuid().toString(QUuid::Id128), suffix));
    // Its own mutex is taken before the shared one.
    std::lock_guard own(m_mutex);
    std::lock_guard lock(rendersUnderWay().mutex);
    rendersUnderWay().paths.insert(path);
    m_paths.append(path);
    return path;
}

int removeRenderLeftovers(const QString& root) {
    // A root that does not exist canonicalises to empty: nothing is swept and 0 is returned.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty()) return 0;
    int removed = 0;
    const QFileInfoList projects =
        QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& project : projects) {
        // Only folders really under the root: a linked folder leading out is not ours to clean.
        if (!project.canonicalFilePath().startsWith(canonicalRoot + QLatin1Char('/'))) continue;
        const QFileInfoList files = QDir(project.filePath())
                                        .entryInfoList({kRenderingPrefix + QLatin1Char('*')},
                                                       QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo& file : files) {
            // A link with a leftover's name is skipped, never removed.
            if (file.isSymLink()) continue;
            {
                std::lock_guard lock(rendersUnderWay().mutex);
                // Matches only when the stored path has the same absolute form, which is why
                // renderInto and RenderScratch build theirs from absolutePath.
                if (rendersUnderWay().paths.contains(file.absoluteFilePath())) continue;
            }
            if (QFile::remove(file.absoluteFilePath())) ++removed;
        }
    }
    return removed;
}

std::optional<QString> renderInto(const QString& dir, const QString& name, QStringList args,
                                  const QString& what, std::chrono::milliseconds limit,
                                  const std::function<bool()>& stop) {
    const QString suffix = QFileInfo(name).suffix();
    const QString temp =
        QDir(QDir(dir).absolutePath())
            .filePath(kRenderingPrefix + QStringLiteral("%1.%2").arg(
                                             QUuid::createUuid().toString(QUuid::Id128), suffix));
    // Stays registered until this function returns, through both the ffmpeg run and the rename.
    const RenderUnderWay underWay(temp);
    args << temp;
    const ProcessResult r = Ffmpeg::run(args, limit, stop);
    if (!r.ok()) {
        // Whatever ffmpeg left behind on failure goes, so no partial file remains.
        QFile::remove(temp);
        return r.failure(what);
    }
    const QString target = QDir(dir).filePath(name);
    // QFile::rename refuses to replace an existing file, so an existing `name` ends in "cannot
    // write".
    if (!QFile::rename(temp, target)) {
        QFile::remove(temp);
        return QStringLiteral("%1 failed: cannot write %2.").arg(what, name);
    }
    return std::nullopt;
}

}  // namespace standin
