#pragma once
// Shows each studio of the built window in turn (the home page, every workspace, a clip's menu,
// every left panel, the persona editor, the timeline and the sketch pad), for rules that must
// hold in all of them.

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTest>
#include <functional>

#include "Coro.h"
#include "TestEnv.h"
#include "WindowFixture.h"
#include "app/video/VideoView.h"
#include "app/window/LeftModule.h"
#include "app/window/LeftPanelHost.h"

namespace kelmora::test {

inline void paintNow(QWidget& window) {
    QCoreApplication::processEvents();
    window.repaint();
    QCoreApplication::processEvents();
}

// Shows each studio of the window once and calls `visit` with its name while it is on screen.
inline void everyStudio(WindowFixture& w, QSize size,
                        const std::function<void(const QString&)>& visit) {
    QWidget& window = w.app->window();
    window.resize(size);
    window.show();
    paintNow(window);
    run(w.view().autoStartEngineOnce());
    waitUntil([&] { return !w.view().model().engineModels().isEmpty(); });
    paintNow(window);
    visit(u"home"_qs);

    WorkspaceState& workspace = w.state().workspace();
    workspace.setShowHome(false);
    for (AppMode mode : allAppModes) {
        workspace.setAppMode(mode);
        paintNow(window);
        visit(appModeName(mode));
    }
    // A clip's menu in the video studio, built as a right-click builds it.
    workspace.setAppMode(AppMode::video);
    paintNow(window);
    if (auto* video = w.view().findChild<VideoView*>()) {
        QMenu* menu = video->clipMenu(u"clip.mp4"_qs, &window);
        visit(u"clip menu"_qs);
        delete menu;
    }
    workspace.setAppMode(AppMode::photo);
    workspace.setShowLeftPanel(true);
    for (LeftPanel panel : allLeftPanels) {
        workspace.setLeftPanel(panel);
        paintNow(window);
        w.view().leftModule()->panelHost()->settle();
        paintNow(window);
        visit(leftPanelName(panel));
        if (panel != LeftPanel::influencer) continue;
        // The persona editor, opened by the "New" card.
        if (QWidget* add = w.view().findChild<QWidget*>(u"newPersonaCard"_qs)) {
            QTest::mouseClick(add, Qt::LeftButton);
            paintNow(window);
            visit(u"persona editor"_qs);
            for (QDialog* sheet : window.findChildren<QDialog*>())
                if (sheet->isVisible()) sheet->reject();
            paintNow(window);
        }
    }
    workspace.setShowLeftPanel(false);
    OverlayState& overlays = w.state().overlays();
    overlays.setShowTimeline(true);
    paintNow(window);
    visit(u"timeline"_qs);
    overlays.setShowTimeline(false);
    overlays.setShowSketch(true);
    paintNow(window);
    visit(u"sketch"_qs);
    overlays.setShowSketch(false);
    paintNow(window);
}

}  // namespace kelmora::test
