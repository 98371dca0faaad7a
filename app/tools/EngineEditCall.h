#pragma once
// What the engine-backed image tools (mask edits, expansions, the timeline export) do alike:
// one request on the engine's long session, given up after 60 s without a byte
// (EditRequest::post), that ends in an error text or the name of the file
// the engine wrote, finding the history entry of that file afterwards, and handing the engine
// files through the user's private temporary folder.
//
//     const EngineEditCall::Outcome out = co_await EngineEditCall::post(engine, path, body);
//     if (out.error) return toast(prefix + *out.error);
//     const auto made = co_await EngineEditCall::resultEntry(model, project, out.file);

#include <QJsonObject>
#include <QString>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "kit/GenerationStore.h"

namespace kelmora {

class EngineClient;
class StudioModel;

namespace EngineEditCall {

struct Outcome {
    // None on success, else what the user reads: the engine's "detail", "Engine error (HTTP
    // <code>).", or the sentence of the connection failure.
    std::optional<QString> error;
    // The file the engine says it wrote, when its reply names one a tool may write.
    std::optional<QString> file;
};

// POSTs the JSON body on the long session (the engine answers when its work is done, which
// can take minutes). Never throws.
QCoro::Task<Outcome> post(EngineClient& engine, QString path, QJsonObject body);

// Reloads the history and finds the entry the engine wrote into `project`: the one named
// `file`, looked for in the history and, when that shows another project, in the project's own
// newest entries; the newest entry of the history only when the engine named no file. None
// when the named file has no entry.
QCoro::Task<std::optional<StoredGeneration>> resultEntry(std::shared_ptr<StudioModel> model,
                                                         QString project,
                                                         std::optional<QString> file);

// A file the engine reads during one request, kept in the user's private temporary folder
// (PrivateTempDir) and removed when this goes away. A file already in that folder is taken
// over; any other readable file is copied there (the original is left alone).
class HandedFile {
public:
    HandedFile() = default;
    HandedFile(HandedFile&& other) noexcept;
    HandedFile& operator=(HandedFile&& other) noexcept;
    HandedFile(const HandedFile&) = delete;
    HandedFile& operator=(const HandedFile&) = delete;
    ~HandedFile();

    // None when the file cannot be read (or is larger than `maxBytes`) or the private folder
    // cannot be used. `nameTemplate` names a copy ("kelmora-mask-XXXXXX.png").
    static std::optional<HandedFile> from(const QString& path, const QString& nameTemplate,
                                          qint64 maxBytes);

    const QString& path() const { return m_path; }

private:
    explicit HandedFile(QString path) : m_path(std::move(path)) {}
    QString m_path;
};

// True when `path` lies in the user's private temporary folder.
bool inPrivateFolder(const QString& path);

}  // namespace EngineEditCall
}  // namespace kelmora
