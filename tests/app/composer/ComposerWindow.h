#pragma once
// A window with the home page and what the composer puts on it, shown offscreen so real mouse
// and key events reach it. The hooks the composer calls (runGenerate, selectFastMode, startKit)
// are recorded instead of run; `more` registers extra studios and panels, so the tiles that
// need them appear.

#include <QCoreApplication>
#include <QSettings>
#include <QStringList>
#include <QTest>
#include <functional>
#include <memory>

#include "LoopbackServer.h"
#include "ManualClock.h"
#include "TestEnv.h"
#include "app/design/Theme.h"
#include "app/home/BlueprintCards.h"
#include "app/home/HomeArea.h"
#include "app/home/HomeComposer.h"
#include "app/home/HomeComposerArea.h"
#include "app/home/HomeComposerParts.h"
#include "app/home/HomeHero.h"
#include "app/home/HomeView.h"
#include "app/home/QuickStartTiles.h"
#include "app/root/ContentView.h"
#include "app/shell/KelmoraApp.h"
#include "app/window/ViewRegistry.h"
#include "app/window/WindowContext.h"
#include "kit/StudioModel.h"

namespace kelmora::test {

// A plain widget standing in for a studio or a panel.
inline ViewRegistry::ViewFactory standIn(const QString& name) {
    return [name](WindowContext&, QWidget* parent) {
        auto* w = new QWidget(parent);
        w->setObjectName(name);
        return w;
    };
}

// Every studio and panel a tile can open.
inline void registerEverything(ViewRegistry& r) {
    for (AppMode mode : {AppMode::video, AppMode::audio, AppMode::logo})
        r.addWorkspace(mode, standIn(appModeName(mode)));
    for (LeftPanel panel : {LeftPanel::influencer, LeftPanel::models, LeftPanel::civitai,
                            LeftPanel::training, LeftPanel::prefs})
        r.addLeftPanel(panel, standIn(leftPanelName(panel)));
}

struct ComposerWindow {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<KelmoraApp> app;
    std::unique_ptr<ContentView> view;
    int runs = 0;
    QStringList fastModes;
    QStringList kits;

    explicit ComposerWindow(const std::function<void(ViewRegistry&)>& more = {},
                            const QUrl& engineBase = closedPortBase(), QSize size = {1560, 940}) {
        // The first-run tour would lie over the page.
        QSettings().setValue(QStringLiteral("didOnboardV1"), true);
        static bool look = false;
        if (!look) {
            look = true;
            Theme::apply(*qApp);
        }
        KelmoraApp::Options options;
        options.engineBase = engineBase;
        options.clock = clock;
        options.version = QStringLiteral("0.1.0");
        app = std::make_unique<KelmoraApp>(options);
        view = std::make_unique<ContentView>(app->context(), [&more](ViewRegistry& r) {
            registerHome(r);
            registerHomeComposer(r);
            if (more) more(r);
        });
        WindowActions& actions = view->actions();
        actions.runGenerate = [this] { ++runs; };
        actions.selectFastMode = [this](const QString& mode) { fastModes.append(mode); };
        actions.startKit = [this](const QString& kitID) { kits.append(kitID); };
        view->resize(size);
        view->show();
        view->activateWindow();
        (void)QTest::qWaitForWindowActive(view.get());
        settle();
    }

    WindowState& state() { return view->state(); }
    WorkspaceState& workspace() { return view->state().workspace(); }
    WindowSettings& settings() { return view->state().settings(); }
    WindowContext& context() { return view->windowContext(); }
    StudioModel& model() { return view->model(); }
    HomeView* page() { return view->findChild<HomeView*>(); }
    HomeComposer* composer() { return view->findChild<HomeComposer*>(); }
    QuickStartTiles* quickStart() { return view->findChild<QuickStartTiles*>(); }
    BlueprintCards* blueprints() { return view->findChild<BlueprintCards*>(); }

    void settle() {
        for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
        if (HomeView* home = page()) home->settle();
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    }
};

}  // namespace kelmora::test
