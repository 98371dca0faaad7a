#include "VideoArea.h"

#include <algorithm>

#include "VideoStudio.h"
#include "VideoSettingsPanel.h"
#include "VideoView.h"
#include "app/video/tools/VideoToolsInstall.h"
#include "app/window/WindowContext.h"

namespace kelmora {

namespace {

bool hasTimeline(const ViewRegistry* registry) {
    if (!registry) return false;
    const auto& overlays = registry->overlays();
    return std::any_of(overlays.begin(), overlays.end(), [](const ViewRegistry::OverlayEntry& e) {
        return e.level == OverlayLevel::timeline;
    });
}

}  // namespace

void registerVideo(ViewRegistry& registry) {
    registry.addWorkspace(AppMode::video, [](WindowContext& context, QWidget* parent) -> QWidget* {
        auto* view = new VideoView(context, parent);
        installVideoTools(*view);
        WindowState& state = context.state;
        // The timeline editor, when the window has one, opens over the window with the clips.
        if (hasTimeline(context.registry)) {
            view->studio().setOpenTimeline(
                [&state](const QStringList& library, const QStringList& initial) {
                    OverlayState& overlays = state.overlays();
                    overlays.setTimelineAvailable(library);
                    overlays.setTimelineInitial(initial);
                    overlays.setShowTimeline(true);
                });
            // What the timeline made meanwhile (its generated clips, the exported video) is in
            // the project folder: the studio lists it again once the timeline has closed.
            QObject::connect(&state.overlays(), &OverlayState::showTimelineChanged, view,
                             [view, &state] {
                                 if (!state.overlays().showTimeline()) view->studio().reload();
                             });
        }
        if (!context.registry || context.registry->hasLeftPanel(LeftPanel::models, AppMode::video))
            view->setOpenModels([&state] {
                state.workspace().setLeftPanel(LeftPanel::models);
                state.workspace().setShowLeftPanel(true);
            });
        return view;
    });
    registry.addLeftPanel(
        LeftPanel::config,
        [](WindowContext& context, QWidget* parent) -> QWidget* {
            return new VideoSettingsPanel(context.engine(), parent);
        },
        AppMode::video);
}

}  // namespace kelmora
