// The timeline editor's header, music row and its two sheets (brand kit, AI clip) as the window
// frames them: the sheets 380 and 440 pixels wide on the window background with 20 pixels of
// margin, in their states.
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QVBoxLayout>

#include "Boards.h"
#include "app/design/DT.h"
#include "app/timeline/export/TimelineAIRun.h"
#include "app/timeline/export/TimelineAISheet.h"
#include "app/timeline/export/TimelineBrandSheet.h"
#include "app/timeline/export/TimelineExportState.h"
#include "app/timeline/export/TimelineHeader.h"
#include "app/timeline/export/TimelineMusicLane.h"
#include "engine/core/EngineClient.h"

namespace kelmora::gallery {

namespace {

// A top-level page on the window background; the state objects live as its children.
QWidget* page(int width, int margin = 20) {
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

TimelineExportState* exportState(QWidget* owner) {
    return new TimelineExportState([] { return QStringLiteral("Genel"); }, owner);
}

void resetBrand() {
    QSettings().remove(QStringLiteral("brand_color"));
    QSettings().remove(QStringLiteral("brand_logo"));
    QSettings().remove(QStringLiteral("brand_corner"));
}

QWidget* headerBoard(const QString& scratchDir, bool music, bool busy) {
    resetBrand();
    QWidget* w = page(1080, 16);
    TimelineExportState* state = exportState(w);
    auto* header = new TimelineHeader(*state, w);
    header->setHasClips(true);
    if (music) {
        const QString song = QDir(scratchDir).filePath(QStringLiteral("song.mp3"));
        QFile f(song);
        if (f.open(QIODevice::WriteOnly)) f.write("ID3");
        f.close();
        state->useMusicFile(song);
    }
    state->setBusy(busy);
    w->layout()->addWidget(header);
    auto* lane = new TimelineMusicLane(*state, w);
    lane->setExtent(9.5, 70);
    w->layout()->addWidget(lane);
    return w;
}

QWidget* brandBoard(bool custom) {
    resetBrand();
    QWidget* w = page(380);
    TimelineExportState* state = exportState(w);
    if (custom) {
        state->brand().setColor(QStringLiteral("#abc"));
        state->brand().setLogo(QStringLiteral("/home/user/Pictures/kelmora-mark.png"));
        state->brand().setCorner(QStringLiteral("bl"));
    }
    w->layout()->addWidget(new TimelineBrandSheet(*state, w));
    return w;
}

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
    w->layout()->addWidget(new TimelineAISheet(*run, *engine, w));
    return w;
}

}  // namespace

QList<Board> timelineExportBoards(const QString& scratchDir) {
    return {
        {QStringLiteral("timeline-header"), [scratchDir] { return headerBoard(scratchDir, false, false); }},
        {QStringLiteral("timeline-header-music-exporting"),
         [scratchDir] { return headerBoard(scratchDir, true, true); }},
        {QStringLiteral("timeline-brand-sheet"), [] { return brandBoard(false); }},
        {QStringLiteral("timeline-brand-sheet-logo"), [] { return brandBoard(true); }},
        {QStringLiteral("timeline-ai-sheet-no-model"), [] { return aiBoard("empty"); }},
        {QStringLiteral("timeline-ai-sheet-new"), [] { return aiBoard("new"); }},
        {QStringLiteral("timeline-ai-sheet-edit"), [] { return aiBoard("edit"); }},
    };
}

}  // namespace kelmora::gallery
