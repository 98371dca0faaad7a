#pragma once
// A studio window with the rail and a few stand-in panels, shown offscreen on the stand-in
// engine. Panels are plain coloured widgets named after their view; the choices without one
// (Civitai, Persona, Training, Keys, Storage) have no chip.

#include <QPalette>
#include <QWidget>
#include <functional>
#include <memory>

#include "TestEnv.h"
#include "WindowFixture.h"
#include "app/design/DT.h"
#include "app/design/Spring.h"
#include "app/design/Theme.h"
#include "app/rail/RailChip.h"
#include "app/rail/RailColumn.h"
#include "app/rail/RailGlassSelection.h"
#include "app/window/LeftModule.h"
#include "app/window/LeftPanelHost.h"
#include "app/window/WorkspaceArea.h"

namespace kelmora::test {

inline QWidget* makePanel(const QString& name, QColor color, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, color);
    w->setPalette(p);
    return w;
}

inline ViewRegistry::ViewFactory panel(const QString& name, QColor color = QColor(40, 60, 90)) {
    return
        [name, color](WindowContext&, QWidget* parent) { return makePanel(name, color, parent); };
}

inline void registerTestPanels(ViewRegistry& r) {
    r.addLeftPanel(LeftPanel::config, panel(u"settings"_qs));
    r.addLeftPanel(LeftPanel::config, panel(u"videoSettings"_qs), AppMode::video);
    r.addLeftPanel(LeftPanel::projects, panel(u"projects"_qs));
    r.addLeftPanel(LeftPanel::models, panel(u"models"_qs));
    r.addLeftPanel(LeftPanel::models, panel(u"videoModels"_qs), AppMode::video);
    r.addLeftPanel(LeftPanel::models, panel(u"audioModels"_qs), AppMode::audio);
    r.addLeftPanel(LeftPanel::privacy, panel(u"privacy"_qs));
    r.addLeftPanel(LeftPanel::prefs, panel(u"prefs"_qs));
    r.setHome(panel(u"home"_qs));
    // The sketch editor's layer stays hidden; the rail only needs to know there is one.
    r.addOverlay(OverlayLevel::sketch, [](WindowContext&, QWidget* parent) {
        auto* layer = new QWidget(parent);
        layer->hide();
        return layer;
    });
}

struct RailWindow {
    WindowFixture base;
    std::unique_ptr<ContentView> view;

    explicit RailWindow(const std::function<void(ViewRegistry&)>& more = {}) {
        static bool look = false;
        if (!look) {
            look = true;
            Theme::apply(*qApp);
        }
        view = std::make_unique<ContentView>(base.app->context(), [&more](ViewRegistry& r) {
            registerRail(r);
            registerTestPanels(r);
            if (more) more(r);
        });
        view->resize(1280, 940);
        view->show();
        settle();
    }

    WindowState& state() { return view->state(); }
    WorkspaceState& workspace() { return view->state().workspace(); }
    LeftModule* module() { return view->leftModule(); }
    LeftPanelHost* host() { return view->leftModule()->panelHost(); }
    RailColumn* rail() { return qobject_cast<RailColumn*>(view->leftModule()->rail()); }
    // The panel the column shows, by its name; empty while the column is closed.
    QString shownPanel() {
        if (!host()->isOpen() || !host()->currentPanel()) return {};
        return host()->currentPanel()->objectName();
    }
    void settle() {
        QCoreApplication::processEvents();
        rail()->settle();
        host()->settle();
        // Size changes travel up the layouts one posted request per level.
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    }
};

}  // namespace kelmora::test
