#pragma once
// A studio window on the stand-in engine with a hand-driven clock, and a recorder of every toast
// it shows (toasts clear at once on that clock, so tests read what was shown).

#include <QCoreApplication>
#include <QSettings>
#include <QStringList>
#include <QTest>
#include <memory>

#include "ManualClock.h"
#include "StandinEngine.h"
#include "app/design/Theme.h"
#include "app/root/ContentView.h"
#include "app/shell/KelmoraApp.h"
#include "app/shell/StudioWindow.h"
#include "app/window/LeftModule.h"
#include "app/window/LeftPanelHost.h"
#include "app/window/WorkspaceArea.h"
#include "tests/app/ToastRecorder.h"

namespace kelmora::test {

// Waits until the studio the window switched to is on screen (false if it never comes): in a
// shown window, a studio shown for the first time comes a round of events after the switch.
inline bool waitForStudio(ContentView& view) {
    WorkspaceArea* area = view.workspaceArea();
    return QTest::qWaitFor([area] { return !area->pendingView(); }, 5000);
}

struct WindowFixture {
    StandinEngine engine;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<KelmoraApp> app;
    std::unique_ptr<ToastRecorder> toasts;

    // `tour`: show the first-run tour (it covers the window until it is left). `engineOptions`:
    // how the stand-in engine runs (a slow generation, say).
    explicit WindowFixture(bool tour = false, StandinEngine::Options engineOptions = {})
        : engine(std::move(engineOptions)) {
        // The program's look, as its start applies it: the style sheet's sizes are part of
        // every layout a user sees.
        static const bool look = (Theme::apply(*qApp), true);
        (void)look;
        QSettings().setValue(QStringLiteral("didOnboardV1"), !tour);
        KelmoraApp::Options options;
        options.engineBase = QUrl(engine.baseUrl());
        options.clock = clock;
        options.version = QStringLiteral("0.1.0");
        app = std::make_unique<KelmoraApp>(options);
        toasts = std::make_unique<ToastRecorder>(view().state().toast());
    }
    ContentView& view() { return app->window().contentView(); }
    WindowState& state() { return view().state(); }
    WindowContext& context() { return view().windowContext(); }

    // Opens the projects panel and clicks `project`'s row there, as a user chooses a project in
    // it; false when the panel shows no such row.
    bool clickProjectRow(const QString& project) {
        state().workspace().setLeftPanel(LeftPanel::projects);
        state().workspace().setShowLeftPanel(true);
        QCoreApplication::processEvents();
        view().leftModule()->panelHost()->settle();
        QWidget* row = nullptr;
        for (QWidget* r : view().findChildren<QWidget*>(QStringLiteral("projectRow")))
            if (r->isVisible() && r->property("project") == project) row = r;
        if (!row) return false;
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 10));
        return true;
    }
};

}  // namespace kelmora::test
