#pragma once
// The one road from a GenerationRequest to a stored image, and the facade for reading what is
// stored (catalogue, projects, history, file locations) and registering images that a tool has
// already written into a project folder.

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "GenerationStore.h"
#include "ProviderRegistry.h"

namespace kelmora {

class HistoryReader;

class GenerationService {
public:
    using NowFunction = std::function<QDateTime()>;
    using IdFunction = std::function<QString()>;

    // `now` and `makeID` are called on a worker thread. Defaults: the system time, and a new
    // random UUID in upper-case canonical form.
    GenerationService(std::shared_ptr<ProviderRegistry> registry, GenerationStore store,
                      NowFunction now = {}, IdFunction makeID = {});

    const std::shared_ptr<ProviderRegistry>& registry() const { return m_registry; }
    const GenerationStore& store() const { return m_store; }

    // The reader that keeps what was last read of a project's history (the studio model's).
    // A local engine's entry is then looked up through it when its last read was of the same
    // project: only the entries written since are decoded, and the refresh that follows finds
    // the manifest already read.
    void setHistoryReader(std::shared_ptr<HistoryReader> reader) {
        m_historyReader = std::move(reader);
    }

    // Makes one image and returns its manifest entry. Provider and registry errors propagate
    // unchanged and nothing is written. A local-engine image is the entry the engine itself
    // wrote for the file it named, else the manifest's newest entry; only when the manifest is
    // missing, empty or unreadable (or for a cloud image) is the image saved here under a name
    // of our own. Reading and writing files happen on a worker thread; the caller's thread is
    // never blocked.
    // `arrived`, when given, is told of the provider's image on the caller's thread as soon as
    // it is there, before its entry is looked up or it is saved. `named`, when given, is told
    // before that of the file the provider's service stored the image in, as soon as it is
    // named (ImageProvider::generateNamed).
    using Arrived = std::function<void(const GeneratedImage&)>;
    QCoro::Task<StoredGeneration> generate(GenerationRequest request, Arrived arrived = {},
                                           ImageProvider::FileNamed named = {}) const;

    ModelCatalog catalog() const { return m_registry->catalog(); }
    QStringList projects() const { return m_store.projects(); }

    // With a name: that project's manifest in stored order (empty when there is none); read and
    // decode errors are thrown. Without: every project's entries, newest first (stable), with
    // unreadable manifests skipped; never throws.
    QList<StoredGeneration> history(const std::optional<QString>& project) const;

    // Where a file of a project lies. Nothing for a name that is not a bare file name, so no
    // entry can point outside its project folder.
    std::optional<QString> fileURL(const QString& project, const QString& file) const;
    // The folder a project's images are stored in.
    QString projectFolder(const QString& project) const;

    // Records an image a tool already wrote into the project folder (GenerationStore::
    // registerImage). A name that is no tool output (FileNaming::isOutputName) throws StoreError.
    StoredGeneration registerImage(const QString& project, const QString& fileName, int width,
                                   int height, const QString& label, const QString& modelID,
                                   const QDateTime& createdAt) const;

    // Records several images a tool already wrote into the project folder with one write of
    // the manifest (GenerationStore::registerImages), the last as the newest. A name that is no
    // tool output is left out and has nothing in its place; the others are recorded. Throws
    // StoreError when the manifest could not be written.
    QList<std::optional<StoredGeneration>> registerImages(const QString& project,
                                                          const QList<ToolImage>& images,
                                                          const QString& modelID,
                                                          const QDateTime& createdAt) const;

    // The part of generate() after the provider: pick the engine's entry or save the image.
    // Blocking file work; generate() runs it on a worker thread.
    StoredGeneration storeResult(const GeneratedImage& image) const;

private:
    // The entry the local engine wrote for `image`; nothing when the manifest is missing,
    // empty or unreadable.
    std::optional<StoredGeneration> engineEntry(const GeneratedImage& image) const;

    std::shared_ptr<ProviderRegistry> m_registry;
    GenerationStore m_store;
    NowFunction m_now;
    IdFunction m_makeID;
    std::shared_ptr<HistoryReader> m_historyReader;
};

}  // namespace kelmora
