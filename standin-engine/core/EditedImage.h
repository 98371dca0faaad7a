#pragma once
// What the engine's image routes share. Generation and the edits (inpaint, outpaint) write
// their result as a new image of the project with its manifest entry, named like every other
// image there; the reply comes only once both are on disk, so the app finds the entry as soon
// as it has the answer. The edits also share what they ask for and how they find and read the
// project picture they start from.

#include <QImage>
#include <QString>
#include <optional>

#include "core/EngineContext.h"
#include "kit/GenerationStore.h"
#include "kit/Json.h"

namespace httplib {
struct Response;
}  // namespace httplib

namespace standin {

// Pictures the edits open; a larger one is refused before it is decoded.
inline constexpr int kMaxEditSide = 8192;

// The settings recorded with an edited picture.
struct EditedImage {
    QString model;
    QString prompt;
    std::optional<QString> negativePrompt;
    std::optional<int> steps;
    std::optional<double> guidance;
    qint64 seed = 0;
    double elapsed = 0;  // seconds
};

// What both edits ask for besides their own settings.
struct EditAsk {
    QString model;
    QString project;
    QString prompt;
    QString baseFile;
    std::optional<QString> negativePrompt;
    std::optional<int> steps;
    std::optional<double> guidance;
    std::optional<qint64> seed;

    // Reads model, project, prompt and base_file (the optional settings each edit reads in its
    // own order, with its own keys).
    void readNames(const kelmora::json::Object& o);
    // The asked seed, else a random one.
    qint64 seedOrRandom() const;
    EditedImage settings(qint64 usedSeed, double elapsed) const;
};

// The existing project picture an edit starts from. Answers the request (409 without an output
// folder, 422 for a name with separators or "..", 404 for a missing file) and returns none
// when there is no such picture.
std::optional<QString> editBaseFile(EngineContext& ctx, const EditAsk& ask,
                                    httplib::Response& res);

// The picture at `path` as ARGB32, or none when it cannot be read or is larger than
// kMaxEditSide on a side.
std::optional<QImage> readEditPicture(const QString& path);

// How a failed image write is told: by the file's name, or by its full path and the system's
// reason (what generation has always answered).
enum class WriteFailureDetail { FileName, PathAndReason };

// Writes the PNG bytes of a `size` picture into the project's folder and prepends its entry
// (under the project lock). Returns the entry, or none after answering the failure; a picture
// whose entry could not be written is removed again.
std::optional<kelmora::StoredGeneration> storeNewImage(
    EngineContext& ctx, const QString& project, const QByteArray& png, const QSize& size,
    const EditedImage& meta, httplib::Response& res,
    WriteFailureDetail failure = WriteFailureDetail::FileName);

// Writes `image` into the project's folder and prepends its entry (under the project lock),
// then answers {file, url, width, height}. Any failure is answered with a detail, and nothing
// is left behind.
void replyWithEditedImage(EngineContext& ctx, const QString& project, const QImage& image,
                          const EditedImage& meta, httplib::Response& res);

}  // namespace standin
