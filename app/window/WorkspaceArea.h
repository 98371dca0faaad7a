#pragma once
// The right-hand side of the window: the workspace chosen by the window's mode. The photo
// workspace is the home page or the canvas area with the tools module; the other workspaces
// are the studios registered for them. Each view is made the first time its workspace shows
// and kept, so switching back finds it as it was. On screen, the view being left fades out over
// the new one (0.3 s for a workspace switch, 0.24 s for leaving or returning to the home page).
// The photo workspace behind the home page is made as soon as the home page's first screen is on
// screen whole (ViewRegistry::setHomeShown: its posters painted), else after its first paint:
// made before, it would hold back the pictures the page still waits for.
// The picture of the view being left is copied into memory kept for it (`PictureMemory`), made
// on a worker once the area's size has settled, so a switch spends no time on fresh memory.
// A studio shown for the first time is made in the switch but put on screen a round of events
// later (afterNextRound): the switch, its first showing (styles, layout, the start of its visit)
// and its first paint then each come in a stretch of the window's thread of their own. Meanwhile
// the view being left stays on screen as it was; the fade starts from its picture, taken in the
// switch, once the studio is in place. Where the left column makes the studio's panel a round
// after the switch (LeftPanelHost), the studio waits a round more and comes on screen with it;
// in that round between, the studio, still hidden, is painted once off screen at its size
// (screenpicture::prepareFirstPaint), so what its first paint makes once (font engines, glyphs,
// style rules, cached shapes) is made in a stretch of its own.
// While a fade's picture still lies whole and opaque over the new view (its first frame), the
// view is not painted under it: the window shows the picture alone, and the view's first paint
// comes with the fade's next frame, in a stretch of the window's thread of its own.

#include <QHash>
#include <QPixmap>
#include <QSet>
#include <QWidget>
#include <memory>

#include "ViewRegistry.h"

class QStackedLayout;

namespace kelmora {

struct WindowContext;
class RightModule;
class WorkspaceFade;
class LeftPanelHost;
namespace screenpicture {
class PictureMemory;
}

class WorkspaceArea : public QWidget {
    Q_OBJECT
public:
    WorkspaceArea(WindowContext& context, const ViewRegistry& registry, QWidget* parent);
    ~WorkspaceArea() override;

    // The view shown now (the photo workspace's home page or studio row, or a studio).
    QWidget* currentView() const;
    QWidget* homeView() const { return m_home; }
    QWidget* canvasArea() const { return m_canvasArea; }
    RightModule* rightModule() const { return m_rightModule; }
    static constexpr int switchMs = 300;
    static constexpr int homeMs = 240;
    bool isFading() const;
    // Ends a running fade at once.
    void settle();
    // The picture the running fade starts from (the view being left); null when none runs.
    QPixmap fadePicture() const;
    // The studio a switch made that comes on screen a round of events later; null when none.
    QWidget* pendingView() const { return m_pending; }
    // Whether memory for the next switch's picture is made and free.
    bool isPictureMemoryReady() const;
    // The left column beside the area, whose panel for a studio shown for the first time the
    // studio waits for.
    void setPanelHost(const LeftPanelHost* host) { m_panelHost = host; }

signals:
    void currentViewChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Without a hook for the home page's first screen, its first paint starts building the
    // canvas behind it (prepareCanvas).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* viewFor(AppMode mode);
    QWidget* photoStudio();
    void sync(int fadeMs);
    // Puts the studio waiting for its first showing on screen and starts its fade.
    void showPending();
    // The same, a round later while the column still makes the studio's panel.
    void showPendingWithPanel();
    // Builds the photo workspace (canvas, prompt bar, tools) while the home page shows, once
    // the home page is on screen: leaving the home page, or its first Generate, then finds it
    // made instead of waiting for it with nothing on screen.
    void prepareCanvas();

    WindowContext& m_context;
    const ViewRegistry& m_registry;
    QStackedLayout* m_stack;
    QHash<int, QWidget*> m_studios;
    QWidget* m_empty = nullptr;
    QWidget* m_home = nullptr;
    QWidget* m_photoStudio = nullptr;
    QWidget* m_canvasArea = nullptr;
    RightModule* m_rightModule = nullptr;
    WorkspaceFade* m_fade = nullptr;
    // A studio made in a switch, shown in the event after it, and how long its fade lasts.
    QWidget* m_pending = nullptr;
    int m_pendingFadeMs = 0;
    const LeftPanelHost* m_panelHost = nullptr;
    QSet<const QWidget*> m_shown;
    std::unique_ptr<screenpicture::PictureMemory> m_pictures;
};

}  // namespace kelmora
