#include "TimelineExportArea.h"

#include <QHBoxLayout>
#include <QPointer>

#include "TimelineAIClip.h"
#include "TimelineAIRun.h"
#include "TimelineExportState.h"
#include "TimelineHeader.h"
#include "TimelineMusicLane.h"
#include "TimelineSheetHost.h"
#include "app/timeline/MediaProbe.h"
#include "app/timeline/TimelineCanvas.h"
#include "app/timeline/TimelineEditor.h"
#include "app/timeline/TimelineLayer.h"
#include "app/timeline/TimelineState.h"
#include "app/window/OverlayState.h"
#include "app/window/WindowActions.h"
#include "app/window/WindowContext.h"
#include "kit/StudioModel.h"

namespace kelmora {

namespace {

QList<TimelineExport::Clip> exportClips(const TimelineState& state) {
    QList<TimelineExport::Clip> out;
    for (const TLClip& c : state.items()) out.append({c.url, c.start, c.end});
    return out;
}

QList<TimelineExport::Title> exportTitles(const TimelineState& state) {
    QList<TimelineExport::Title> out;
    for (const TLTitle& t : state.titles()) out.append({t.text, t.start, t.end, t.position});
    return out;
}

}  // namespace

void installTimelineExport(TimelineEditor& editor, WindowContext& context) {
    TimelineState& timeline = editor.state();
    WindowContext* ctx = &context;
    auto project = [ctx] { return ctx->model().selectedProject(); };
    auto* tools = new TimelineExportState(project, &editor);
    tools->setObjectName(QStringLiteral("timelineExportState"));
    auto* run = new TimelineAIRun(context.engine(), project, &editor);
    run->setObjectName(QStringLiteral("timelineAIRun"));

    // The editor's summary shows the rendered length, which the cross-fades shorten; a music
    // file chosen is work that Exit would lose.
    timeline.setCrossfade(tools->crossfade());
    QObject::connect(tools, &TimelineExportState::changed, &timeline, [tools, &timeline] {
        timeline.setCrossfade(tools->crossfade());
        if (tools->music()) timeline.noteEdit();
    });

    // The window renders the export and says how it went; the editor only mirrors its busy flag.
    tools->setBusy(timeline.busy());
    QObject::connect(&timeline, &TimelineState::busyChanged, tools,
                     [tools, &timeline] { tools->setBusy(timeline.busy()); });
    // What the export under way renders: an edit made meanwhile that changes it is noted, so a
    // successful export does not close the editor on it.
    auto rendering = std::make_shared<std::optional<TimelineExport::Sequence>>();
    tools->onExport = [ctx, rendering](const TimelineExport::Sequence& s) {
        *rendering = s;
        WindowActions::call(ctx->actions.renderSequence, s.clips, s.aspect, s.crossfade, s.music,
                            s.titles, s.brand);
    };
    const auto noteEdit = [ctx, rendering, tools, &timeline] {
        OverlayState& overlays = ctx->state.overlays();
        if (!overlays.timelineBusy() || !*rendering) return;
        const TimelineExport::Sequence now = TimelineExport::describe(
            exportClips(timeline), exportTitles(timeline), (*rendering)->aspect, tools->crossfade(),
            tools->music(), tools->brand().brandMap());
        overlays.setTimelineEditedSinceExport(now != **rendering);
    };
    // An editor opened while the export of an editor left earlier still renders holds none of
    // that export: its end, which closes the editor it rendered, leaves this one open.
    if (ctx->state.overlays().timelineBusy())
        ctx->state.overlays().setTimelineEditedSinceExport(true);
    QObject::connect(&timeline, &TimelineState::itemsChanged, tools, noteEdit);
    QObject::connect(&timeline, &TimelineState::titlesChanged, tools, noteEdit);
    QObject::connect(tools, &TimelineExportState::changed, tools, noteEdit);

    auto* header = new TimelineHeader(*tools, &editor);
    header->setHasClips(!timeline.items().isEmpty());
    QObject::connect(&timeline, &TimelineState::itemsChanged, header,
                     [header, &timeline] { header->setHasClips(!timeline.items().isEmpty()); });
    header->onExport = [tools, &timeline](const QString& aspect) {
        tools->exportSeq(aspect, exportClips(timeline), exportTitles(timeline));
    };
    editor.headerControls()->addWidget(header);

    TimelineCanvas* canvas = editor.canvas();
    QPointer<TimelineEditor> owner(&editor);
    canvas->setMusicLane(
        [tools](QPainter& p, const QRectF& lane) {
            TimelineMusicLane::paint(p, lane, tools->musicLabel());
        },
        [tools, owner] {
            if (owner) tools->pickMusic(owner->window());
        });
    QObject::connect(tools, &TimelineExportState::changed, canvas,
                     qOverload<>(&QWidget::update));

    editor.setGenerateAction([run] { run->openForNewClip(); });
    editor.setAIEditAction([run, &timeline](int i) {
        if (i < 0 || i >= timeline.items().size()) return;
        const TLClip& clip = timeline.items().at(i);
        run->beginAIEdit(i, {clip.url, clip.start, clip.end}, clip.sourceDur, timeline.playhead(),
                         timeline.startOf(i));
    });
    run->onPlace = [&timeline](const QString& file, std::optional<int> editIndex) {
        const TimelineAIClip::Placement where =
            TimelineAIClip::placement(editIndex, int(timeline.items().size()));
        if (where.kind == TimelineAIClip::Placement::Kind::replace) {
            // The new clip's length is read at once, so it takes the edited clip's place now.
            const MediaInfo info = MediaProbe::read(file, !timeline.posters().contains(file));
            timeline.replaceClip(where.index, file, info);
        } else {
            timeline.addClip(file);
        }
    };

    new TimelineSheetHost(&editor, *tools, *run, context.engine());
}

void registerTimelineExport(ViewRegistry&) {
    // The installer list outlives windows; one entry serves them all.
    static const bool added = [] {
        TimelineLayer::addInstaller(installTimelineExport);
        return true;
    }();
    (void)added;
}

}  // namespace kelmora
