// The video studio in the whole window: without any model (also refusing a still that "To
// Video" handed over), with clips (at the default size, at 1080×720 and at 1920×1080), in select
// mode with picks (at the same sizes), with the cloud bar and a start image, playing a clip in
// the sheet, and with the video settings panel in the left column (local and cloud, at 1080×720
// and 1920×1080); and its header row alone at 1080×720 and 1920×1080, as it first shows and in
// select mode with picks, on a project of a short name and on one of a long name (cut with "…");
// a clip tool under way with its Cancel and once cancelled, the line after the engine stopped
// under a tool, and the question before quitting while a clip is made.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <memory>

#include "Boards.h"
#include "engine/core/EngineStoppedText.h"
#include "CannedEngine.h"
#include "WindowShot.h"
#include "app/design/DT.h"
#include "app/root/ContentView.h"
#include "app/video/MediaPlayer.h"
#include "app/video/PlayerView.h"
#include "app/video/VideoClipTile.h"
#include "app/video/VideoGenerationBar.h"
#include "app/video/VideoStudio.h"
#include "app/video/VideoView.h"
#include "app/window/WorkspaceArea.h"
#include "kit/AppPaths.h"

namespace kelmora::gallery {

namespace {

const QByteArray kVideoRows = R"([
 {"ckpt":"wan_v2.1_1.3b_480p_q8p.ckpt","label":"Wan 2.1 T2V 1.3B 480p","family":"Official","downloaded":true},
 {"ckpt":"ltx_2_19b_distilled_q6p.ckpt","label":"LTX-2 19B Distilled","family":"Official","downloaded":true},
 {"ckpt":"wan_v2.2_5b_ti2v_q8p.ckpt","label":"Wan 2.2 TI2V 5B","family":"Official","downloaded":true}
])";
const QByteArray kNoKeys = R"({"fal":false,"elevenlabs":false,"hf":false})";

QString videoBoardProject() {
    return QStringLiteral("Genel");
}

// A project name longer than the header has room for.
QString videoBoardLongProject() {
    return QStringLiteral(
        "Café ñ שלום עולם مرحبا - the summer campaign - every cut and every take ZZ");
}

QString projectFolder(const QString& project = videoBoardProject()) {
    const QString folder = QDir(AppPaths::projectsRoot()).filePath(project);
    QDir().mkpath(folder);
    return folder;
}

// Short clips drawn by ffmpeg's test sources, the newest last in the list.
void writeClips(int count, const QString& project = videoBoardProject()) {
    const QString folder = projectFolder(project);
    const QStringList sources = {u"testsrc2=size=640x360:rate=16"_qs,
                                 u"mandelbrot=size=640x360:rate=16"_qs,
                                 u"smptebars=size=360x640:rate=16"_qs,
                                 u"gradients=size=640x360:rate=16"_qs,
                                 u"cellauto=size=640x360:rate=16"_qs,
                                 u"life=size=640x360:rate=16:mold=10"_qs};
    for (int i = 0; i < count; ++i) {
        const QString name = QDir(folder).filePath(u"video_clip_%1.mp4"_qs.arg(i + 1));
        QProcess::execute(u"ffmpeg"_qs, {u"-loglevel"_qs, u"error"_qs, u"-y"_qs, u"-f"_qs,
                                         u"lavfi"_qs, u"-i"_qs, sources[i % sources.size()],
                                         u"-t"_qs, u"1"_qs, u"-pix_fmt"_qs, u"yuv420p"_qs, name});
        QFile(name).open(QIODevice::Append);  // a later file is newer
        QFile f(name);
        if (f.open(QIODevice::ReadWrite))
            f.setFileTime(QDateTime::currentDateTime().addSecs(i), QFileDevice::FileModificationTime);
    }
}

QString writeStill() {
    const QString path = QDir(projectFolder()).filePath(u"still.png"_qs);
    QImage image(320, 200, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(40 + x / 3, 60 + y / 2, 160));
    image.save(path);
    return path;
}

// Until every tile in view shows its clip's poster (a still player has no frame of its own yet).
void waitForPosters(VideoView& video) {
    QElapsedTimer t;
    t.start();
    const auto ready = [&] {
        for (VideoClipTile* tile : video.tiles())
            if (tile->player() && tile->player()->poster().isNull()) return false;
        return true;
    };
    while (!ready() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

VideoView* showVideo(ContentView& view) {
    view.state().workspace().setShowHome(false);
    view.state().workspace().setAppMode(AppMode::video);
    pumpFor(300);
    return view.findChild<VideoView*>();
}

// The window on an engine that lists three video models and no cloud key, with `clips` clips
// in `project`, the project chosen. `header`, when given, receives where the studio's header
// row was drawn.
QWidget* onlineShot(int clips, const std::function<void(ContentView&, VideoView&)>& setUp,
                    QSize size, QRect* header = nullptr,
                    const QString& project = videoBoardProject()) {
    writeClips(clips, project);
    CannedEngine engine({{u"/api/dt/models"_qs, kVideoRows}, {u"/api/config/keys"_qs, kNoKeys}});
    return windowShot(
        [setUp, header, project](ContentView& view) {
            pumpFor(300);
            if (project != videoBoardProject()) view.model().setSelectedProject(project);
            VideoView* video = showVideo(view);
            if (!video) return;
            video->studio().reload();
            if (setUp) setUp(view, *video);
            video->bar()->settle();
            pumpFor(300);
            waitForPosters(*video);
            // Measured where the picture is taken: the columns at rest.
            if (WorkspaceArea* area = view.workspaceArea()) area->settle();
            pumpFor(50);
            auto* row = video->findChild<QWidget*>(u"videoHeader"_qs);
            if (header && row) *header = QRect(row->mapTo(&view, QPoint(0, 0)), row->size());
        },
        size, engine.baseUrl());
}

// A board of that window.
Board online(const QString& name, int clips, std::function<void(ContentView&, VideoView&)> setUp,
             QSize size = windowSize) {
    return {name, [clips, setUp, size] { return onlineShot(clips, setUp, size); }};
}

// Select mode with the third and the first clip picked, in that order.
void selectTwo(ContentView&, VideoView& video) {
    VideoStudio& s = video.studio();
    s.setSelecting(true);
    s.togglePick(s.videos().value(2));
    s.togglePick(s.videos().value(0));
}

// The header row cut out of the window at `size` on `project`: as it first shows, then in
// select mode with two picks, one above the other with a gap between them.
Board headerStrips(const QString& name, QSize size, const QString& project = videoBoardProject()) {
    return {name, [size, project] {
                QList<QPixmap> strips;
                for (const bool selecting : {false, true}) {
                    QRect header;
                    std::unique_ptr<QWidget> shot(onlineShot(
                        4, selecting ? selectTwo : std::function<void(ContentView&, VideoView&)>(),
                        size, &header, project));
                    const QPixmap whole = static_cast<QLabel*>(shot.get())->pixmap();
                    const qreal dpr = whole.devicePixelRatio();
                    QPixmap strip = whole.copy(QRectF(QPointF(header.topLeft()) * dpr,
                                                      QSizeF(header.size()) * dpr)
                                                   .toRect());
                    strip.setDevicePixelRatio(dpr);
                    strips.append(strip);
                }
                constexpr int gap = 12;
                const QSizeF one = strips.first().deviceIndependentSize();
                const QSize total(int(one.width()), int(2 * one.height()) + 3 * gap);
                QPixmap board(total * 2);
                board.setDevicePixelRatio(2);
                board.fill(DT::bg);
                QPainter p(&board);
                p.drawPixmap(QPointF(0, gap), strips[0]);
                p.drawPixmap(QPointF(0, 2 * gap + one.height()), strips[1]);
                p.end();
                auto* label = new QLabel;
                label->setPixmap(board);
                label->setFixedSize(total);
                return static_cast<QWidget*>(label);
            }};
}

}  // namespace

QList<Board> videoBoards(const QString&) {
    auto noModel = [](QSize size) {
        return [size] {
            return windowShot([](ContentView& view) { showVideo(view); }, size);
        };
    };
    // "To Video" pressed with no model here: the refusal on the no-model state.
    auto refusedStill = [](QSize size) {
        return [size] {
            return windowShot(
                [](ContentView& view) {
                    if (VideoView* video = showVideo(view)) {
                        video->studio().applyStartImage(writeStill());
                        pumpFor(50);
                    }
                },
                size);
        };
    };
    // The settings panel open in the left column, the bar on the provider.
    auto withPanel = [](const QString& provider) {
        return [provider](ContentView& view, VideoView& video) {
            view.state().workspace().setLeftPanel(LeftPanel::config);
            view.state().workspace().setShowLeftPanel(true);
            video.studio().setProvider(provider);
        };
    };
    auto withStatus = [](ContentView&, VideoView& video) {
        video.studio().setPrompt(u"ocean waves at sunset, slow dolly"_qs);
        video.studio().setStatus(u"✓ Clip ready"_qs);
    };
    auto upscaling = [](ContentView&, VideoView& video) {
        video.studio().setPrompt(u"ocean waves at sunset, slow dolly"_qs);
        video.studio().beginJob(u"Upscaling to 2160p… (fast)"_qs);
    };
    auto engineStopped = [](ContentView&, VideoView& video) {
        video.studio().setStatus(EngineStoppedText::runningAgain(u"the upscale"_qs));
    };
    auto quitWhileMaking = [](ContentView& view, VideoView& video) {
        video.studio().beginJob(u"Generating video… this can take a few minutes on this "
                                "computer. You can keep working."_qs);
        video.bar()->settle();
        pumpFor(150);
        view.window()->close();
        pumpFor(100);
    };
    return {
        {u"video-no-model"_qs, noModel(windowSize)},
        {u"video-no-model-1080x720"_qs, noModel(QSize(1080, 720))},
        {u"video-no-model-refused-1080x720"_qs, refusedStill(QSize(1080, 720))},
        online(u"video-empty"_qs, 0, {}),
        online(u"video-clips"_qs, 5, withStatus),
        online(u"video-clips-1080x720"_qs, 5, withStatus, QSize(1080, 720)),
        online(u"video-clips-1920x1080"_qs, 6, withStatus, QSize(1920, 1080)),
        online(u"video-select"_qs, 4, selectTwo),
        online(u"video-select-1080x720"_qs, 4, selectTwo, QSize(1080, 720)),
        online(u"video-select-1920x1080"_qs, 6, selectTwo, QSize(1920, 1080)),
        headerStrips(u"video-header-1080x720"_qs, QSize(1080, 720)),
        headerStrips(u"video-header-1920x1080"_qs, QSize(1920, 1080)),
        headerStrips(u"video-header-long-name-1080x720"_qs, QSize(1080, 720),
                     videoBoardLongProject()),
        headerStrips(u"video-header-long-name-1920x1080"_qs, QSize(1920, 1080),
                     videoBoardLongProject()),
        online(u"video-generating-1080x720"_qs, 2,
               [](ContentView&, VideoView& video) {
                   video.studio().beginJob(u"Generating video… this can take a few minutes on "
                                           "this computer. You can keep working."_qs);
               },
               QSize(1080, 720)),
        // A clip tool under way: the bar offers Cancel; stopped, the line says so.
        online(u"video-tool-cancel-1080x720"_qs, 3, upscaling, QSize(1080, 720)),
        online(u"video-tool-cancel-1920x1080"_qs, 4, upscaling, QSize(1920, 1080)),
        online(u"video-tool-cancelled-1080x720"_qs, 3,
               [upscaling](ContentView& view, VideoView& video) {
                   upscaling(view, video);
                   video.studio().cancelGenerate();
               },
               QSize(1080, 720)),
        // The engine was killed under a tool, and started again.
        online(u"video-engine-stopped-1080x720"_qs, 3, engineStopped, QSize(1080, 720)),
        online(u"video-engine-stopped-1920x1080"_qs, 4, engineStopped, QSize(1920, 1080)),
        // Quitting while a clip is made asks first.
        online(u"video-quit-while-making-1080x720"_qs, 3, quitWhileMaking, QSize(1080, 720)),
        online(u"video-quit-while-making-1920x1080"_qs, 4, quitWhileMaking, QSize(1920, 1080)),
        online(u"video-start-image-local-1080x720"_qs, 2,
               [](ContentView&, VideoView& video) {
                   video.studio().applyStartImage(writeStill());
               },
               QSize(1080, 720)),
        online(u"video-cloud-1080x720"_qs, 2,
               [](ContentView&, VideoView& video) {
                   VideoStudio& s = video.studio();
                   s.setProvider(u"cloud"_qs);
                   s.applyStartImage(writeStill());
                   s.setPrompt(u"the camera pushes in"_qs);
               },
               QSize(1080, 720)),
        online(u"video-cloud-1920x1080"_qs, 3,
               [](ContentView&, VideoView& video) {
                   VideoStudio& s = video.studio();
                   s.setProvider(u"cloud"_qs);
                   s.applyStartImage(writeStill());
                   s.applyTailImage(writeStill());
               },
               QSize(1920, 1080)),
        online(u"video-settings-panel-1080x720"_qs, 3, withPanel(u"local"_qs), QSize(1080, 720)),
        online(u"video-settings-panel-cloud-1080x720"_qs, 3, withPanel(u"cloud"_qs),
               QSize(1080, 720)),
        online(u"video-settings-panel-1920x1080"_qs, 4, withPanel(u"local"_qs), QSize(1920, 1080)),
        online(u"video-settings-panel-cloud-1920x1080"_qs, 4, withPanel(u"cloud"_qs),
               QSize(1920, 1080)),
        online(u"video-player-sheet"_qs, 2,
               [](ContentView&, VideoView& video) {
                   // Playback readied first, as it is by the time a user plays a clip, so the
                   // sheet shows its player loaded rather than waiting for it.
                   auto ready = std::make_shared<bool>(false);
                   MediaPlayer::whenPrepared(&video, [ready] { *ready = true; });
                   QElapsedTimer waited;
                   waited.start();
                   while (!*ready && waited.elapsed() < 10000)
                       QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                   video.studio().setPlaying(video.studio().videos().value(0));
               }),
    };
}

}  // namespace kelmora::gallery
