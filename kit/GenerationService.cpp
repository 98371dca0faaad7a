#include "GenerationService.h"

#include <QDir>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <exception>

#include <qcoro/qcorofuture.h>

#include "FileNaming.h"
#include "HistoryReader.h"
#include "ProjectName.h"
#include "WorkPool.h"

namespace kelmora {

GenerationService::GenerationService(std::shared_ptr<ProviderRegistry> registry,
                                     GenerationStore store, NowFunction now, IdFunction makeID)
    : m_registry(std::move(registry)),
      m_store(std::move(store)),
      m_now(now ? std::move(now) : NowFunction([] { return QDateTime::currentDateTimeUtc(); })),
      m_makeID(makeID ? std::move(makeID) : IdFunction([] {
          return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
      })) {}

namespace {

// The outcome of work done on a worker thread, carried back whole so that the original
// exception (StoreError, json::DecodeError, …) reaches the caller unchanged.
struct StoreOutcome {
    std::optional<StoredGeneration> entry;
    std::exception_ptr error;
};

}  // namespace

QCoro::Task<StoredGeneration> GenerationService::generate(GenerationRequest request,
                                                          Arrived arrived,
                                                          ImageProvider::FileNamed named) const {
    // Keep what this run needs alive even if the service is rebuilt meanwhile.
    const std::shared_ptr<ProviderRegistry> registry = m_registry;
    const GenerationService self = *this;

    // The local engine has stored the image and its entry when it names the file: the entry is
    // read while the image's bytes are fetched.
    const QString project = request.project;
    QFuture<std::optional<StoredGeneration>> early;
    std::optional<QString> earlyFile;
    const ImageProvider::FileNamed whenNamed = [self, project, named, &early,
                                                &earlyFile](const QString& file) {
        GeneratedImage stored;
        stored.providerID = QStringLiteral("local");
        stored.request.project = project;
        stored.engineFile = file;
        earlyFile = file;
        early = QtConcurrent::run(&workPool(), [self, stored]() -> std::optional<StoredGeneration> {
            try {
                return self.engineEntry(stored);
            } catch (...) {
                return std::nullopt;
            }
        });
        if (named) named(file);
    };
    const GeneratedImage image = co_await registry->generate(std::move(request), whenNamed);
    if (arrived) arrived(image);

    if (early.isValid() && image.providerID == QLatin1String("local") &&
        image.engineFile == earlyFile) {
        // Read on a worker; an unreadable manifest or a missing entry goes the usual way.
        const QFuture<std::optional<StoredGeneration>> reading = early;
        const std::optional<StoredGeneration> entry = co_await reading;
        if (entry) co_return *entry;
    }

    QFuture<StoreOutcome> work = QtConcurrent::run(&workPool(), [self, image] {
        StoreOutcome out;
        try {
            out.entry = self.storeResult(image);
        } catch (...) {
            out.error = std::current_exception();
        }
        return out;
    });
    const StoreOutcome outcome = co_await work;
    if (outcome.error) std::rethrow_exception(outcome.error);
    co_return *outcome.entry;
}

StoredGeneration GenerationService::storeResult(const GeneratedImage& image) const {
    if (image.providerID == QLatin1String("local")) {
        // The engine stored the image and its entry itself. Saving the downloaded copy as well
        // would list the image twice.
        if (std::optional<StoredGeneration> entry = engineEntry(image)) return *entry;
        // An unreadable manifest is no failure here: the image is saved below, and the store
        // leaves the unreadable file as it is.
    }

    const QString id = m_makeID();
    const QDateTime date = m_now();
    const QString fileName = FileNaming::make(image.modelID, image.seed, date, id);
    return m_store.save(image, id, fileName);
}

namespace {

// The entry of the very file the engine named is the one, rather than whatever happens to be
// newest; when none matches (an engine that names its files some other way), the newest entry
// is, as the engine prepends its entry before it answers.
std::optional<StoredGeneration> pickEngineEntry(const QList<StoredGeneration>& entries,
                                                const std::optional<QString>& engineFile) {
    if (engineFile) {
        auto it = std::find_if(entries.cbegin(), entries.cend(),
                               [&](const auto& e) { return e.file == *engineFile; });
        if (it != entries.cend()) return *it;
    }
    if (!entries.isEmpty()) return entries.constFirst();
    return std::nullopt;
}

}  // namespace

std::optional<StoredGeneration> GenerationService::engineEntry(const GeneratedImage& image) const {
    const QString& project = image.request.project;
    if (m_historyReader && m_historyReader->lastReadWas(m_store.manifestURL(project))) {
        // Decodes only what was written since the last read, and checks that the rest is
        // still what that read decoded.
        const HistoryReader::Result read = m_historyReader->readHistory(m_store, project);
        if (read.unreadable) return std::nullopt;
        return pickEngineEntry(read.history, image.engineFile);
    }
    try {
        // The engine's entry is nearly always the first: decode only that one, and the whole
        // list only when it names another file.
        const QList<StoredGeneration> newest = m_store.readManifest(project, 1);
        if (newest.isEmpty() || !image.engineFile || newest.constFirst().file == *image.engineFile)
            return pickEngineEntry(newest, std::nullopt);
        return pickEngineEntry(m_store.readManifest(project), image.engineFile);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QList<StoredGeneration> GenerationService::history(const std::optional<QString>& project) const {
    if (project) return m_store.readManifest(*project);

    QList<StoredGeneration> all;
    for (const QString& name : m_store.projects()) {
        try {
            all.append(m_store.readManifest(name));
        } catch (const std::exception&) {
            // One damaged project must not hide every other project's history.
        }
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const auto& a, const auto& b) { return a.createdAt > b.createdAt; });
    return all;
}

std::optional<QString> GenerationService::fileURL(const QString& project,
                                                  const QString& file) const {
    if (!FileNaming::isBareName(file)) return std::nullopt;
    return QDir(m_store.projectDir(project)).filePath(file);
}

QString GenerationService::projectFolder(const QString& project) const {
    return m_store.projectDir(project);
}

StoredGeneration GenerationService::registerImage(const QString& project, const QString& fileName,
                                                  int width, int height, const QString& label,
                                                  const QString& modelID,
                                                  const QDateTime& createdAt) const {
    // The name comes from a tool's reply: only a visible file of the folder is an image, never
    // the manifest itself or a hidden file beside a clip.
    if (!FileNaming::isOutputName(fileName))
        throw StoreError(QStringLiteral("Invalid image file name: %1").arg(fileName));
    return m_store.registerImage(project, fileName, width, height, label, modelID, createdAt);
}

QList<std::optional<StoredGeneration>> GenerationService::registerImages(
    const QString& project, const QList<ToolImage>& images, const QString& modelID,
    const QDateTime& createdAt) const {
    QList<ToolImage> valid;
    for (const ToolImage& image : images)
        if (FileNaming::isOutputName(image.fileName)) valid.append(image);
    const QList<StoredGeneration> entries =
        m_store.registerImages(project, valid, modelID, createdAt);
    QList<std::optional<StoredGeneration>> out;
    qsizetype next = 0;
    for (const ToolImage& image : images) {
        if (FileNaming::isOutputName(image.fileName))
            out.append(entries.at(next++));
        else
            out.append(std::nullopt);
    }
    return out;
}

}  // namespace kelmora
