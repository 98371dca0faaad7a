#include "TimelineLayer.h"

#include <QPointer>

#include "TimelineEditor.h"
#include "TimelineState.h"
#include "app/window/ViewRegistry.h"
#include "app/window/WindowContext.h"

namespace kelmora {

namespace {
QList<TimelineLayer::Installer>& installers() {
    static QList<TimelineLayer::Installer> list;
    return list;
}
}  // namespace

TimelineLayer::TimelineLayer(WindowContext& context, QWidget* parent)
    : EditorLayer(QStringLiteral("timelineLayer"), fadeMs, fadeMs, Keep::whileShown, parent),
      m_context(context) {
    // The editor covers the whole layer and paints every pixel, so a repaint inside it never
    // paints the studio under it. (While the layer fades, its opacity effect makes it
    // see-through to Qt anyway.)
    setAttribute(Qt::WA_OpaquePaintEvent);
    OverlayState& overlays = context.state.overlays();
    connect(&overlays, &OverlayState::showTimelineChanged, this,
            [this, &overlays] { present(overlays.showTimeline()); });
    connect(&overlays, &OverlayState::timelineBusyChanged, this, [this, &overlays] {
        if (TimelineEditor* e = editor()) e->state().setBusy(overlays.timelineBusy());
    });
    // Quitting drops the timeline as leaving it does, so work not exported yet is asked about.
    QPointer<TimelineLayer> self(this);
    context.state.quitChecks().add([self]() -> std::optional<QString> {
        TimelineEditor* e = self ? self->editor() : nullptr;
        if (!e || !e->state().hasUnexportedEdits()) return std::nullopt;
        return quitQuestionText;
    });
    if (overlays.showTimeline()) {
        present(true);
        settle();
    }
}

void TimelineLayer::addInstaller(Installer installer) { installers().append(std::move(installer)); }

TimelineEditor* TimelineLayer::editor() const {
    return qobject_cast<TimelineEditor*>(editorWidget());
}

QWidget* TimelineLayer::focusTarget() const { return editor(); }

QWidget* TimelineLayer::makeEditor() {
    WindowContext& ctx = m_context;
    OverlayState& overlays = ctx.state.overlays();
    TimelineEditor::Callbacks callbacks;
    callbacks.onExit = [&overlays] { overlays.setShowTimeline(false); };
    auto* editor = new TimelineEditor(overlays.timelineAvailable(), overlays.timelineInitial(),
                                      std::move(callbacks), this);
    editor->state().setBusy(overlays.timelineBusy());
    for (const Installer& install : installers()) install(*editor, ctx);
    return editor;
}

void registerTimeline(ViewRegistry& registry) {
    registry.addOverlay(OverlayLevel::timeline, [](WindowContext& context, QWidget* parent) {
        return new TimelineLayer(context, parent);
    });
}

}  // namespace kelmora
