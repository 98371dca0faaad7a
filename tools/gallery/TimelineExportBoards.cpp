// The timeline editor's sequence tools: the editor over the whole window (1080 × 720) with its
// Crossfade, Brand, Music and Export controls and the music lane, idle and while an export
// renders; and its two sheets (brand kit, AI clip) as the window frames them, 380 and 440 pixels
// wide on the window background with 20 pixels of margin, in their states.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QLineEdit>
#include <QVBoxLayout>

#include "Boards.h"
#include "WindowShot.h"
#include "app/design/DT.h"
#include "app/timeline/export/TimelineAIRun.h"
#include "app/timeline/export/TimelineAISheet.h"
#include "app/timeline/export/TimelineBrandSheet.h"
#include "app/timeline/export/TimelineExportState.h"
#include "app/timeline/TimelineEditor.h"
#include "app/timeline/TimelineLayer.h"
#include "app/timeline/TimelineState.h"
#include "app/root/ContentView.h"
#include "engine/core/EngineClient.h"

namespace kelmora::gallery {

namespace {

// A top-level page on the window background; the state objects live as its children.
QWidget* page(int width, int margin = 20) {
    // Builds a parentless page, so the caller owns it. Auto-fill with the window colour set to
    // DT::bg paints its background. The fixed width includes the margins: 380 wide with 20 on each
    // side leaves 340 for the sheet.
    auto* w = new QWidget;
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, DT::bg);
    w->setPalette(p);
    w->setFixedWidth(width);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(14);
    return w;
}

// The state is parented to owner, so it is deleted along with the page. The lambda supplies the
// project name the state asks for.
TimelineExportState* exportState(QWidget* owner) {
    return new TimelineExportState([] { return QStringLiteral("Genel"); }, owner);
}

// Clears the three brand keys from the default settings, so each board starts without the brand
// left over from the one before.
void resetBrand() {
    QSettings().remove(QStringLiteral("brand_color"));
    QSettings().remove(QStringLiteral("brand_logo"));
    QSettings().remove(QStringLiteral("brand_corner"));
}

// The editor over the whole window with its sequence tools: three clips, music chosen, the
// brand kit coloured, and, when `busy`, an export rendering.
QWidget* editorBoard(const QString& scratchDir, bool busy) {
    // The brand is reset first, so a colour, logo or corner saved by a brand board does not carry
    // over into this one.
    resetBrand();
    QDir dir(scratchDir);
    dir.mkpath(QStringLiteral("timelineexport"));
    QStringList files;
    const QStringList sources{QStringLiteral("testsrc2"), QStringLiteral("smptebars"),
                              QStringLiteral("rgbtestsrc")};
    // Three clips lasting 3 + i seconds (3, 4 and 5) are encoded into their own subfolder if
    // missing, and reused otherwise.
    for (int i = 0; i < sources.size(); ++i) {
        const QString path =
            dir.filePath(QStringLiteral("timelineexport/shot-%1.mp4").arg(i + 1));
        if (!QFile::exists(path)) {
            QProcess p;
            p.start(QStringLiteral("ffmpeg"),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("%1=size=640x360:rate=30:duration=%2")
                         .arg(sources[i])
                         .arg(3 + i),
                     QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                     QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"),
                     QStringLiteral("yuv420p"), path});
            p.waitForFinished(60000);
        }
        files.append(path);
    }
    // The song file is truncated and rewritten on every call, holding only the three bytes "ID3".
    const QString song = dir.filePath(QStringLiteral("timelineexport/Morning Tide.mp3"));
    {
        QFile f(song);
        if (f.open(QIODevice::WriteOnly)) f.write("ID3");
    }
    return windowShot(
        [files, song, busy](ContentView& v) {
            OverlayState& o = v.state().overlays();
            o.setTimelineAvailable(files);
            o.setTimelineInitial(files);
            o.setShowTimeline(true);
            auto* layer = qobject_cast<TimelineLayer*>(v.overlays(OverlayLevel::timeline).value(0));
            if (!layer) return;
            layer->settle();
            TimelineEditor* editor = layer->editor();
            if (!editor) return;
            QElapsedTimer t;
            t.start();
            while (editor->state().items().size() < files.size() && t.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // The export state is found among the editor's children. If there is none, the music
            // and the brand colour are skipped.
            if (auto* tools = editor->findChild<TimelineExportState*>()) {
                tools->useMusicFile(song);
                tools->brand().setColor(QStringLiteral("#F2A33A"));
            }
            // The busy flag is the only difference between the idle board and the rendering board.
            o.setTimelineBusy(busy);
            // Seeks to 2.0, then processes events for 400 ms so the preview and lanes repaint
            // before the shot.
            editor->state().seek(2.0);
            t.restart();
            while (t.elapsed() < 400) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        },
        QSize(1080, 720));
}

// With custom set, the colour, logo and corner are stored before the sheet is built, so the sheet
// opens already showing them.
QWidget* brandBoard(bool custom, const QString& typed = {}) {
    resetBrand();
    QWidget* w = page(380);
    TimelineExportState* state = exportState(w);
    if (custom) {
        state->brand().setColor(QStringLiteral("#F2A33A"));
        state->brand().setLogo(QStringLiteral("/home/user/Pictures/kelmora-mark.png"));
        state->brand().setCorner(QStringLiteral("bl"));
    }
    auto* sheet = new TimelineBrandSheet(*state, w);
    w->layout()->addWidget(sheet);
    // Sets the text, then emits textEdited and editingFinished in that order, as typing into the
    // field and then leaving it would.
    if (!typed.isEmpty()) {
        // Typed by hand and left: refused, with its reason, the stored accent kept.
        sheet->colorField()->setText(typed);
        emit sheet->colorField()->textEdited(typed);
        emit sheet->colorField()->editingFinished();
    }
    return w;
}

// The engine client and the run are parented to the page. The "empty" mode leaves the model unset;
// every other mode fills in a model, prompt and aspect, and "edit" also starts an edit of an
// existing clip.
QWidget* aiBoard(const QString& mode) {
    QWidget* w = page(440);
    auto* engine = new EngineClient(QUrl(QStringLiteral("http://127.0.0.1:9")),
                                    Clock::system(), w);
    auto* run = new TimelineAIRun(*engine, [] { return QStringLiteral("Genel"); }, w);
    run->openForNewClip();
    if (mode != QLatin1String("empty")) {
        run->setGenModel(QStringLiteral("wan_v2.1_1.3b_480p_q8p.ckpt"));
        run->setGenPrompt(QStringLiteral("Slow dolly over a misty harbour at dawn, gulls "
                                         "circling the masts"));
        run->setGenAspect(QStringLiteral("9:16"));
    }
    if (mode == QLatin1String("edit")) {
        run->beginAIEdit(1, {QStringLiteral("/nowhere/clip.mp4"), 0, 0}, 3.0, 4.0, 2.0);
        run->setGenStart(QStringLiteral("/run/user/1000/kelmora/tl_edit_frame.png"));
    }
    // The sheet is built last, so it reads the run after all of its fields are set.
    w->layout()->addWidget(new TimelineAISheet(*run, *engine, w));
    return w;
}

}  // namespace

// Only the two editor boards use the scratch folder. The brand and AI sheets are built as
// stand-alone pages.
QList<Board> timelineExportBoards(const QString& scratchDir) {
    return {
        {QStringLiteral("timeline-export-tools"),
         [scratchDir] { return editorBoard(scratchDir, false); }},
        {QStringLiteral("timeline-export-rendering"),
         [scratchDir] { return editorBoard(scratchDir, true); }},
        {QStringLiteral("timeline-brand-sheet"), [] { return brandBoard(false); }},
        {QStringLiteral("timeline-brand-sheet-logo"), [] { return brandBoard(true); }},
        {QStringLiteral("timeline-brand-sheet-not-a-colour"),
         [] { return brandBoard(true, QStringLiteral("not a colour")); }},
        {QStringLiteral("timeline-ai-sheet-no-model"), [] { return aiBoard("empty"); }},
        {QStringLiteral("timeline-ai-sheet-new"), [] { return aiBoard("new"); }},
        {QStringLiteral("timeline-ai-sheet-edit"), [] { return aiBoard("edit"); }},
    };
}

}  // namespace kelmora::gallery
