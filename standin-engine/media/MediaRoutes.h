#pragma once
// The media route group (registerMediaRoutes in EngineContext.h): Civitai search and downloads,
// the video tools and cloud video, the timeline's sequence render, the image tools, and logos,
// one file each. What they share (fresh output names, ffprobe, clip arguments, PNG writing) is
// here; finding the project file a request names and rendering without half-written files is
// in RouteHelpers.h.

#include <QImage>
#include <QSize>
#include <QString>
#include <mutex>
#include <optional>
#include <string>

#include "core/EngineContext.h"
#include "core/RouteHelpers.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace standin {

void registerCivitaiRoutes(httplib::Server& server, EngineContext& ctx);
void registerVideoRoutes(httplib::Server& server, EngineContext& ctx);
void registerSequenceRoute(httplib::Server& server, EngineContext& ctx);
void registerImageToolRoutes(httplib::Server& server, EngineContext& ctx);
void registerLogoRoutes(httplib::Server& server, EngineContext& ctx);

namespace media {

// An add-on tool the stand-in only marks as installed: GET `route` answers whether the marker
// file exists, POST `route`/install writes it. `toolName` words the failure ("Cannot install
// the smoothing tool.").
void registerToolMarker(httplib::Server& server, const std::string& route, const QString& marker,
                        const QString& toolName);

// "<stem>_<tag>_<yyyyMMdd-HHmmss>_<6 hex>.<ext>": never an existing name, always bare.
QString freshName(const QString& sourceFile, const QString& tag, const QString& ext);

// "16:9" → 16×9. None unless both sides are whole numbers from 1 to 100.
std::optional<QSize> parseAspect(const QString& aspect);
// The size of a frame of that aspect whose shorter side is `shortSide`, both sides even.
QSize frameSize(const QSize& aspect, int shortSide);
int even(double v);

struct MediaInfo {
    int width = 0;
    int height = 0;
    double duration = 0;
    bool hasAudio = false;
};
// The first video stream's size, the playing time and whether there is sound; none when
// ffprobe cannot read the file as a clip (MediaKind::clip, core/Ffmpeg.h).
std::optional<MediaInfo> probe(const QString& path);

// The H.264 output arguments every clip is written with (plays everywhere).
QStringList videoOutputArgs();

// The motions a still can be animated with: "zoom_in", "zoom_out", "pan_right", "pan_left".
bool isMotion(const QString& motion);
// ffmpeg arguments (without the output) that animate a still image into a clip of `size`
// lasting `seconds` at 30 frames a second.
QStringList stillClipArgs(const QString& image, const QString& motion, const QSize& size,
                          double seconds);

// Renders a clip with `renderInto` (RouteHelpers.h), allowing for long clips.
std::optional<QString> renderInto(const QString& dir, const QString& name, QStringList args,
                                  const QString& what);
// Renders the clip as above and answers {file: name}, or 500 with the failure's detail.
void renderAndReply(httplib::Response& res, const QString& dir, const QString& name,
                    QStringList args, const QString& what);

// Writes PNG bytes of the image atomically. False when it cannot.
bool savePng(const QImage& image, const QString& path);

// Text drawing takes turns: the font database is shared by the request threads.
std::mutex& textMutex();

}  // namespace media
}  // namespace standin
