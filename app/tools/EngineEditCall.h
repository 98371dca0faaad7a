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
#include <QStringList>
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
// (PrivateTempDir) and removed when this goes away. Only files the app made itself are ever
// removed: a file the user chose is copied (copyOf), and the copy is what goes.
class HandedFile {
public:
    HandedFile() = default;
    HandedFile(HandedFile&& other) noexcept;
    HandedFile& operator=(HandedFile&& other) noexcept;
    HandedFile(const HandedFile&) = delete;
    HandedFile& operator=(const HandedFile&) = delete;
    ~HandedFile();

    // A file the user chose (a brand logo, a start frame): always a private copy, wherever the
    // file lies (the private folder included); the file itself is never moved or removed. None
    // when it cannot be read, is larger than `maxBytes`, or the private folder cannot be used.
    // `nameTemplate` names the copy ("kelmora-logo-XXXXXX.png").
    static std::optional<HandedFile> copyOf(const QString& path, const QString& nameTemplate,
                                            qint64 maxBytes);
    // A file the app itself wrote for this request (a mask): one in the private folder is taken
    // over, and goes when this does, used or not; any other readable file is copied there (the
    // original is left alone). None as for copyOf.
    static std::optional<HandedFile> adopt(const QString& path, const QString& nameTemplate,
                                           qint64 maxBytes);

    const QString& path() const { return m_path; }

private:
    explicit HandedFile(QString path) : m_path(std::move(path)) {}
    QString m_path;
};

// True when `path` lies in the user's private temporary folder.
bool inPrivateFolder(const QString& path);

// True when `path` (links followed) lies inside the projects root, where the engine reads.
bool insideProjectsRoot(const QString& path);

// What the engine is told to read for a file the user picked: a file in the projects root as it
// is, any other as a private copy, removed when this goes away (so when the request holding it
// ends). A file that cannot be copied is named as chosen, for the engine to refuse in its own
// words.
//
//     const EngineEditCall::HandedPick start = EngineEditCall::handOver(chosen);
//     body.insert("image_path", start.path);
//     co_await ...;   // the copy lives until here
struct HandedPick {
    QString path;
    std::optional<HandedFile> copy;
};
// The largest picture handed over this way.
constexpr qint64 maxPickedImageBytes = qint64(64) << 20;
HandedPick handOver(const QString& chosen,
                    const QString& namePrefix = QStringLiteral("kelmora-pick-"),
                    qint64 maxBytes = maxPickedImageBytes);
// The same for a file that may not be set, and the path to send for it.
std::optional<HandedPick> handOverIfSet(const std::optional<QString>& chosen);
inline std::optional<QString> pathOf(const std::optional<HandedPick>& pick) {
    return pick ? std::optional<QString>(pick->path) : std::nullopt;
}

// Name prefixes of the private copies made by handOver and the timeline's brand logo.
inline const QStringList copyPrefixes = {QStringLiteral("kelmora-pick-"),
                                         QStringLiteral("kelmora-logo-")};
// Removes private copies (copyPrefixes) left by a studio that ended before its request did:
// only those older than the longest request can last, so another running studio's copies stay.
// Returns how many went. `folder` defaults to the private folder.
int removeStaleCopies(const std::optional<QString>& folder = std::nullopt);

}  // namespace EngineEditCall
}  // namespace kelmora
