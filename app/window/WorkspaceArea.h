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

#include <QHash>
#include <QPixmap>
#include <QWidget>
#include <memory>

#include "ViewRegistry.h"

class QStackedLayout;

namespace kelmora {

struct WindowContext;
class RightModule;
class WorkspaceFade;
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
    // Whether memory for the next switch's picture is made and free.
    bool isPictureMemoryReady() const;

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
    std::unique_ptr<screenpicture::PictureMemory> m_pictures;
};

}  // namespace kelmora
