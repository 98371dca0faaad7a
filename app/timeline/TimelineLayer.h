#pragma once
// The timeline editor's place in the window: a full-window layer that shows a fresh
// TimelineEditor while OverlayState::showTimeline is true, fading in and out. Each showing starts
// from the window's timelineAvailable (the library) and timelineInitial (the clips placed at
// once); the editor is dropped once it has faded out, so nothing but the brand settings outlives
// a visit. The window's timelineBusy reaches the editor's state; Exit clears showTimeline.
//
// registerTimeline adds the layer to the window (OverlayLevel::timeline).

#include <functional>

#include "app/canvas/EditorLayer.h"

namespace kelmora {

class TimelineEditor;
class ViewRegistry;
struct WindowContext;

class TimelineLayer : public EditorLayer {
    Q_OBJECT
public:
    static constexpr int fadeMs = 220;
    // What quitting asks while the editor holds work not exported yet.
    static inline const QString quitQuestionText = QStringLiteral(
        "Your timeline's cuts, titles and music haven't been exported. Quit anyway?");
    // Runs on every new editor, after its own controls are in place: where the sequence tools
    // (music, brand, export, AI clips) add theirs.
    using Installer = std::function<void(TimelineEditor& editor, WindowContext& context)>;

    TimelineLayer(WindowContext& context, QWidget* parent = nullptr);

    // The editor while the layer shows one; none before or after.
    TimelineEditor* editor() const;
    static void addInstaller(Installer installer);

protected:
    QWidget* makeEditor() override;
    QWidget* focusTarget() const override;

private:
    WindowContext& m_context;
};

// The timeline editor's area: its full-window layer.
void registerTimeline(ViewRegistry& registry);

}  // namespace kelmora
