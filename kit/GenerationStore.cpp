/*
 * Keeps generated images and their manifest entries in per-project folders under one root.
 * StoredGeneration converts to and from manifest JSON and hashes every field that its defaulted
 * equality compares. ProjectLock serialises writers to one project folder: a per-folder mutex
 * within this process, and flock on the folder itself. save writes the image bytes first and only
 * then prepends the entry, so a manifest failure after that point leaves the picture on disk and
 * surfaces as UnlistedImageError. registerImages builds entries for files a tool already wrote and
 * prepends them all in one manifest write.
 */
#include "GenerationStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSaveFile>
#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "FileNaming.h"
#include "ProjectName.h"

namespace kelmora {

// ---- StoredGeneration ------------------------------------------------------------------------

StoredGeneration StoredGeneration::fromJson(const json::Object& o) {
    StoredGeneration g;
    // Keys read with req mirror the plain members and keys read with opt mirror the std::optional
    // members of the struct.
    g.id = o.req<QString>("id");
    g.file = o.req<QString>("file");
    g.project = o.req<QString>("project");
    g.prompt = o.req<QString>("prompt");
    g.negativePrompt = o.opt<QString>("negativePrompt");
    g.width = o.req<int>("width");
    g.height = o.req<int>("height");
    g.steps = o.opt<int>("steps");
    g.guidance = o.opt<double>("guidance");
    g.seed = o.req<qint64>("seed");
    g.modelID = o.req<QString>("modelID");
    g.providerID = o.req<QString>("providerID");
    g.costUSD = o.opt<double>("costUSD");
    g.elapsed = o.req<double>("elapsed");
    g.createdAt = o.req<QDateTime>("createdAt");
    return g;
}

QJsonObject StoredGeneration::toJson() const {
    return json::ObjectWriter()
        .put("id", id)
        .put("file", file)
        .put("project", project)
        .put("prompt", prompt)
        .put("negativePrompt", negativePrompt)
        .put("width", width)
        .put("height", height)
        .put("steps", steps)
        .put("guidance", guidance)
        .put("seed", seed)
        .put("modelID", modelID)
        .put("providerID", providerID)
        .put("costUSD", costUSD)
        .put("elapsed", elapsed)
        .put("createdAt", createdAt);
}

size_t qHash(const StoredGeneration& v, size_t seed) {
    // All fifteen members are hashed, the same set operator== compares, so equal entries hash
    // alike.
    return hashAll(seed, v.id, v.file, v.project, v.prompt, v.negativePrompt, v.width, v.height,
                   v.steps, v.guidance, v.seed, v.modelID, v.providerID, v.costUSD, v.elapsed,
                   v.createdAt);
}

// ---- ProjectLock -----------------------------------------------------------------------------

namespace {
// One mutex per project folder for writers inside this process. flock alone would do between
// processes, but threads that share a descriptor table are better served by a plain mutex too.
std::shared_ptr<QMutex> mutexFor(const QString& dir) {
    // The guard protects only the map. Entries are never removed, so each cleaned folder path
    // keeps one mutex for the life of the process.
    static QMutex guard;
    static QHash<QString, std::shared_ptr<QMutex>> mutexes;
    QMutexLocker lock(&guard);
    // Cleaning the path makes "root/a/" and "root/a" share one mutex.
    auto& m = mutexes[QDir::cleanPath(dir)];
    if (!m) m = std::make_shared<QMutex>();
    return m;
}
}  // namespace

ProjectLock::ProjectLock(const QString& projectDir) : m_dir(QDir::cleanPath(projectDir)) {
    // The mutex is taken before the folder is opened and flocked; the destructor releases them in
    // the reverse order.
    mutexFor(m_dir)->lock();
    m_fd = ::open(QFile::encodeName(m_dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd >= 0) {
        // Retries only when a signal interrupts the wait; any other failure leaves the folder
        // unflocked but the mutex still held.
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    // A folder that does not exist cannot be locked; the write that follows fails on its own.
}

ProjectLock::~ProjectLock() {
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
    // m_dir is already cleaned, so this looks up the same mutex the constructor locked.
    mutexFor(m_dir)->unlock();
}

// ---- GenerationStore -------------------------------------------------------------------------

GenerationStore::GenerationStore(QString root) : m_root(std::move(root)) {}

QString GenerationStore::projectDir(const QString& project) const {
    // Names that sanitize to the same string share one folder and one manifest.
    return QDir(m_root).filePath(ProjectName::sanitize(project));
}

QString GenerationStore::manifestURL(const QString& project) const {
    return QDir(projectDir(project)).filePath(QStringLiteral("manifest.json"));
}

UnlistedImageError::UnlistedImageError(const QString& project, const QString& fileName,
                                       const QString& reason)
    : StoreError(QStringLiteral("The image was saved in “%1” as “%2”, but it is not "
                                "in the project's history: %3")
                     .arg(project, fileName, reason)),
      m_project(project),
      m_fileName(fileName) {}

StoredGeneration GenerationStore::save(const GeneratedImage& image, const QString& id,
                                       const QString& fileName) const {
    // Checked before any folder is created, so a bad name writes nothing at all.
    if (!FileNaming::isBareName(fileName))
        throw StoreError(QStringLiteral("Invalid image file name: %1").arg(fileName));
    const QString dir = projectDir(image.request.project);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(dir)) throw StoreError(QStringLiteral("Cannot create folder %1").arg(dir));
    // Nothing is written for a project whose history cannot take the entry.
    refuseLinkedManifest(dir);

    const QString imagePath = QDir(dir).filePath(fileName);
    {
        // QSaveFile writes to a temporary file and renames it only on commit, so a failed or short
        // write leaves no partial image under fileName.
        QSaveFile file(imagePath);
        if (!file.open(QIODevice::WriteOnly) || file.write(image.data) != image.data.size() ||
            !file.commit())
            throw StoreError(
                QStringLiteral("Cannot write %1: %2").arg(imagePath, file.errorString()));
    }

    const GenerationRequest& r = image.request;
    StoredGeneration entry;
    entry.id = id;
    entry.file = fileName;
    // Stored sanitized, so the entry's project matches its folder name rather than the raw request
    // text.
    entry.project = ProjectName::sanitize(r.project);
    entry.prompt = r.prompt;
    entry.negativePrompt = r.negativePrompt;
    entry.width = r.width;
    entry.height = r.height;
    entry.steps = r.steps;
    entry.guidance = r.guidance;
    entry.seed = image.seed;
    entry.modelID = image.modelID;
    entry.providerID = image.providerID;
    entry.costUSD = image.costUSD;
    entry.elapsed = image.elapsed;
    entry.createdAt = json::wholeSeconds(image.createdAt);
    // The picture is on disk now and stays there whatever happens to its entry: a paid cloud
    // image is never thrown away, and the failure says where it is.
    try {
        prependEntry(dir, entry);
    } catch (const json::DecodeError&) {
        throw UnlistedImageError(entry.project, fileName,
                                 QStringLiteral("its manifest.json cannot be read"));
    } catch (const StoreError& e) {
        throw UnlistedImageError(entry.project, fileName, e.message());
    }
    return entry;
}

StoredGeneration GenerationStore::registerImage(const QString& project, const QString& fileName,
                                                int width, int height, const QString& label,
                                                const QString& modelID,
                                                const QDateTime& createdAt) const {
    // The single image either throws on its name or yields exactly one entry, so constFirst always
    // has an element.
    return registerImages(project, {ToolImage{fileName, width, height, label}}, modelID, createdAt)
        .constFirst();
}

QList<StoredGeneration> GenerationStore::registerImages(const QString& project,
                                                        const QList<ToolImage>& images,
                                                        const QString& modelID,
                                                        const QDateTime& createdAt) const {
    QList<StoredGeneration> entries;
    for (const ToolImage& image : images) {
        // Every name is checked before the disk is touched, so one bad name means nothing is
        // recorded.
        if (!FileNaming::isBareName(image.fileName))
            throw StoreError(QStringLiteral("Invalid image file name: %1").arg(image.fileName));
        StoredGeneration entry;
        // Ids here come from a fresh UUID, not from GenerationService's makeID.
        entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        entry.file = image.fileName;
        entry.project = ProjectName::sanitize(project);
        entry.prompt = image.label;
        entry.width = image.width;
        entry.height = image.height;
        entry.seed = 0;
        entry.modelID = modelID;
        entry.providerID = QStringLiteral("tool");
        entry.elapsed = 0;
        entry.createdAt = json::wholeSeconds(createdAt);
        entries.append(entry);
    }
    // An empty list returns before the folder check, so it neither writes nor throws.
    if (entries.isEmpty()) return entries;

    const QString dir = projectDir(project);
    // Unlike save, the folder is never created here: the tool is expected to have written its
    // files into it already.
    if (!QFileInfo(dir).isDir())
        throw StoreError(QStringLiteral("Project folder does not exist: %1").arg(dir));
    // The manifest lists the newest first.
    QList<StoredGeneration> newestFirst(entries.crbegin(), entries.crend());
    prependEntries(dir, newestFirst);
    return entries;
}

QStringList GenerationStore::projects() const {
    // Hidden folders count as projects. No sorting is needed here because the list is sorted
    // below, and a missing root simply gives an empty list.
    QStringList names =
        QDir(m_root).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort);
    // The default project is always listed, even with no folders. Sorting first puts a matching
    // folder name next to it, so unique keeps only one.
    names.append(ProjectName::defaultName);
    std::sort(names.begin(), names.end());  // UTF-16 code unit order, no locale
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace kelmora
