// The timeline editor over the whole window at its smallest size (1080 × 720): empty, with
// clips, a selected clip and a title, the title editor (and its text grown to three lines), the
// razor tool, zoomed in, and the question Exit asks while edits are not exported.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>

#include "Boards.h"
#include "WindowShot.h"
#include "app/timeline/PreviewSurface.h"
#include "app/timeline/TimelineEditor.h"
#include "app/timeline/TimelineLayer.h"
#include "app/timeline/TimelineState.h"
#include "app/sketch/SketchButtons.h"
#include "app/root/ContentView.h"

namespace kelmora::gallery {

namespace {

// Every board here passes this size to the window shot.
constexpr QSize smallest{1080, 720};

// Colour-bar clips of a few lengths, made once per gallery run.
QStringList clips(const QString& scratchDir) {
    // The timeline subfolder is created if it is missing; mkpath also succeeds when the folder
    // already exists.
    QDir dir(scratchDir);
    dir.mkpath(QStringLiteral("timeline"));
    // Each entry is a file name and a duration in seconds. The sources list is indexed by the same
    // i, so both lists must keep the same length and order.
    const QList<std::pair<QString, double>> made{{QStringLiteral("harbour-dawn.mp4"), 4},
                                                 {QStringLiteral("market-walk.mp4"), 6},
                                                 {QStringLiteral("rooftops.mp4"), 3},
                                                 {QStringLiteral("night-ferry.mp4"), 5}};
    const QStringList sources{QStringLiteral("testsrc2"), QStringLiteral("smptebars"),
                              QStringLiteral("rgbtestsrc"), QStringLiteral("testsrc")};
    QStringList out;
    for (int i = 0; i < made.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("timeline/") + made[i].first);
        // A missing clip is encoded by ffmpeg from a generated test source. For example, i = 0
        // passes "testsrc2=size=640x360:rate=30:duration=4", which gives a 4-second, 640 × 360, 30
        // fps H.264 file. A clip that already exists is reused.
        if (!QFile::exists(path)) {
            QProcess p;
            p.start(QStringLiteral("ffmpeg"),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("%1=size=640x360:rate=30:duration=%2")
                         .arg(sources[i])
                         .arg(made[i].second),
                     QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                     QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"),
                     QStringLiteral("yuv420p"), path});
            // Waits up to 60 seconds. The path is appended in both branches, so out always holds
            // four paths in the order of made.
            p.waitForFinished(60000);
        }
        out.append(path);
    }
    return out;
}

// Sets the clip library and the starting clips before the timeline is shown, so the editor opens
// with them. It returns null if the layer or its editor is missing.
TimelineEditor* openEditor(ContentView& v, const QStringList& library, const QStringList& initial) {
    OverlayState& o = v.state().overlays();
    o.setTimelineAvailable(library);
    o.setTimelineInitial(initial);
    o.setShowTimeline(true);
    auto* layer = qobject_cast<TimelineLayer*>(v.overlays(OverlayLevel::timeline).value(0));
    if (!layer) return nullptr;
    layer->settle();
    TimelineEditor* editor = layer->editor();
    if (!editor) return nullptr;
    // Waits up to 10 seconds for the editor to hold as many items as it was given. With no
    // starting clips, the condition compares zero to zero.
    pumpUntil([&] { return editor->state().items().size() == initial.size(); }, 10000);
    return editor;
}

// Waits for the preview to show the frame at the playhead.
void showFrame(TimelineEditor& editor) {
    // First waits up to 3 seconds for the preview to have a frame, then keeps processing events
    // for another 300 ms so that frame is painted before the shot.
    pumpUntil([&] { return !editor.preview()->frame().isNull(); }, 3000);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

// Each board makes the clips, or reuses them, first, then shoots the window at the smallest size.
QList<Board> timelineBoards(const QString& scratchDir) {
    return {
        {u"timeline-empty"_qs,
         [scratchDir] {
             const QStringList files = clips(scratchDir);
             return windowShot([files](ContentView& v) { openEditor(v, files, {}); }, smallest);
         }},
        {u"timeline-clips"_qs,
         [scratchDir] {
             const QStringList files = clips(scratchDir);
             return windowShot(
                 [files](ContentView& v) {
                     // Starts with three of the four clips, so the library keeps one that is not
                     // on the timeline.
                     TimelineEditor* e = openEditor(v, files, {files[0], files[1], files[2]});
                     if (!e) return;
                     TimelineState& s = e->state();
                     // The playhead is moved before clip 1 is clicked, so both the playhead and
                     // the selection appear in the picture.
                     s.seek(5.5);
                     s.clickClip(1);
                     showFrame(*e);
                 },
                 smallest);
         }},
        {u"timeline-title"_qs,
         [scratchDir] {
             const QStringList files = clips(scratchDir);
             return windowShot(
                 [files](ContentView& v) {
                     TimelineEditor* e = openEditor(v, files, {files[0], files[1]});
                     if (!e) return;
                     TimelineState& s = e->state();
                     s.seek(1.2);
                     s.addTitle();
                     s.setTitleText(0, u"Harbour at dawn"_qs);
                     s.setTitlePosition(0, u"top"_qs);
                     // The playhead moves to 6.0 before the second title is added, so that title
                     // is placed away from the first one at 1.2.
                     s.seek(6.0);
                     s.addTitle();
                     s.setTitleText(0, u"Harbour at dawn"_qs);
                     s.setTitleText(1, u"Into the market"_qs);
                     // A final seek to 6.5, so showFrame waits for the preview frame at that
                     // point.
                     s.seek(6.5);
                     showFrame(*e);
                 },
                 smallest);
         }},
        {u"timeline-title-long"_qs,
         [scratchDir] {
             const QStringList files = clips(scratchDir);
             return windowShot(
                 [files](ContentView& v) {
                     TimelineEditor* e = openEditor(v, files, {files[0], files[1]});
                     if (!e) return;
                     TimelineState& s = e->state();
                     s.seek(2.0);
                     s.addTitle();
                     // This text is long enough to wrap onto several lines in the title editor.
                     s.setTitleText(0, u"Harbour at dawn, with the whole crew and every friend "
                                       u"who came along to help, over the long years"_qs);
                     s.seek(2.5);
                     showFrame(*e);
                 },
                 smallest);
         }},
        // A title of two lines (Return in its field): the field, the preview and the lane.
        {u"timeline-title-two-lines"_qs,
         [scratchDir] {
             const QStringList files = clips(scratchDir);
             return windowShot(
                 [files](ContentView& v) {
                     TimelineEditor* e = openEditor(v, files, {files[0], files[1]});
                     if (!e) return;
                     TimelineState& s = e->state();
                     s.seek(1.0);
                     s.addTitle();
                     // The newline in the text is what splits the title into two lines.
                     s.setTitleText(0, u"Summer sale\nUp to 50% off"_qs);
                     s.seek(1.5);
                     showFrame(*e);
                 },
                 smallest);
         }},
        {u"timeline-exit-question"_qs,
         [scratchDir] {
             const QStringList files = clips(scratchDir);
             return windowShot(
                 [files](ContentView& v) {
                     TimelineEditor* e = openEditor(v, files, {files[0], files[1]});
                     if (!e) return;
                     // Adding a title leaves an edit that has not been exported, so Exit has
                     // something to ask about.
                     e->state().addTitle();
                     showFrame(*e);
                     // Exit is clicked only after the frame is shown, so the question opens over a
                     // loaded preview.
                     e->exitButton()->click();
                 },
                 smallest);
         }},
        {u"timeline-razor"_qs,
         [scratchDir] {
             const QStringList files = clips(scratchDir);
             return windowShot(
                 [files](ContentView& v) {
                     TimelineEditor* e = openEditor(v, files, files);
                     if (!e) return;
                     TimelineState& s = e->state();
                     // The razor tool is chosen first, then razorCut(1) is called with the
                     // playhead at 7.0. The playhead then moves on to 12.4 for the picture.
                     s.setTool(TimelineState::Tool::razor);
                     s.seek(7.0);
                     s.razorCut(1);
                     s.seek(12.4);
                     showFrame(*e);
                 },
                 smallest);
         }},
        {u"timeline-zoomed"_qs,
         [scratchDir] {
             const QStringList files = clips(scratchDir);
             return windowShot(
                 [files](ContentView& v) {
                     TimelineEditor* e = openEditor(v, files, files);
                     if (!e) return;
                     TimelineState& s = e->state();
                     // setPps(160) gives the zoomed-in lanes, and the seek to 3.3 picks the frame
                     // the preview shows.
                     s.setPps(160);
                     s.seek(3.3);
                     showFrame(*e);
                 },
                 smallest);
         }},
    };
}

}  // namespace kelmora::gallery
