#pragma once
// What the route groups that work on a project's own files share: finding the file a request
// names, the folder a result goes to, and writing a result through ffmpeg without a
// half-written file ever being visible in the project.

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

#include "core/EngineContext.h"

namespace httplib {
struct Response;
}  // namespace httplib

namespace standin {

// The existing file a request names inside its project. Answers the request (422 for a name
// with separators or "..", 409 without an output folder, 404 for a missing file) and returns
// none when there is no such file.
std::optional<QString> inputFile(EngineContext& ctx, const QString& project, const QString& file,
                                 httplib::Response& res);
// The project's folder for a new file; answers and returns none when there is none to write
// into (409 without an output folder, 422 for a name too long to be a folder's
// (projectNameFits), 404 for a project folder that is a link leading out of the projects root,
// 500 when it cannot be made).
std::optional<QString> outputDir(EngineContext& ctx, const QString& project,
                                 httplib::Response& res);
// False after answering 422 when the project's folder name (the name as it is cleaned for a
// folder) is longer than a folder's name may be, so its folder could never be made.
bool projectNameFits(const QString& project, httplib::Response& res);

// A file the app hands over by its full path (a mask, a logo, a music bed): its canonical path
// when it is an existing file inside the projects root or inside the app's private temporary
// folder ("kelmora" in the user's runtime folder, else "kelmora-<uid>" in the temporary
// folder; used only while it is a real folder of this user that nobody else may enter). Links
// are followed before the check, so a link cannot lead out. None for anything else: the
// engine reads no other file it is named.
std::optional<QString> handedFile(EngineContext& ctx, const QString& path);

// Runs ffmpeg (with the arguments given, the output left out) into a hidden temporary file in
// `dir` with `name`'s suffix (".rendering-<id>.<suffix>"), and renames it to `name` only when it
// succeeded. None on success, else a detail text ("<what> failed: …"). `stop`, when given, is
// asked while ffmpeg runs: true kills it, and nothing is left in `dir`.
std::optional<QString> renderInto(const QString& dir, const QString& name, QStringList args,
                                  const QString& what,
                                  std::chrono::milliseconds limit = std::chrono::minutes(2),
                                  const std::function<bool()>& stop = {});

// Hidden temporary files of one render made of several steps (".rendering-<id>.<suffix>" in a
// project folder): counted as a render under way while this lives, so a sweep for leftovers
// leaves them alone, and removed when it goes, whatever became of the render. An engine killed
// meanwhile leaves them to the next sweep.
class RenderScratch {
public:
    explicit RenderScratch(QString dir);
    ~RenderScratch();
    RenderScratch(const RenderScratch&) = delete;
    RenderScratch& operator=(const RenderScratch&) = delete;

    // A new hidden path in the folder with the suffix given. Thread-safe.
    QString newPath(const QString& suffix);

private:
    QString m_dir;
    std::mutex m_mutex;
    QStringList m_paths;
};

// Removes the hidden temporary files renders left in the project folders of `root` when an
// engine was killed before it could (renders under way in this engine are left alone). Returns
// how many went.
int removeRenderLeftovers(const QString& root);

}  // namespace standin
