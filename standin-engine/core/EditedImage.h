#pragma once
// What the engine's image edits (inpaint, outpaint) share: reading the project picture they
// start from, and writing their result as a new image of the project with its manifest entry,
// named like every other image there. The reply names the written file only once both are on
// disk, so the app finds the entry as soon as it has the answer.

#include <QImage>
#include <QString>
#include <optional>

#include "core/EngineContext.h"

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

// The picture at `path` as ARGB32, or none when it cannot be read or is larger than
// kMaxEditSide on a side.
std::optional<QImage> readEditPicture(const QString& path);

// Writes `image` into the project's folder and prepends its entry (under the project lock),
// then answers {file, url, width, height}. Any failure is answered with a detail, and nothing
// is left behind.
void replyWithEditedImage(EngineContext& ctx, const QString& project, const QImage& image,
                          const EditedImage& meta, httplib::Response& res);

}  // namespace standin
