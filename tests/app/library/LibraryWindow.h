#pragma once
// A studio window on any engine address (the stand-in or a scripted server) with a hand-driven
// clock, its library services, and a recorder of every toast it shows.

#include <QUrl>
#include <memory>

#include "ManualClock.h"
#include "app/library/ModelLibraryActions.h"
#include "app/library/SpeedTierActions.h"
#include "kit/StudioModel.h"
#include "tests/app/window/WindowFixture.h"

namespace kelmora::test {

struct LibraryWindow {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<KelmoraApp> app;
    std::unique_ptr<ToastRecorder> toasts;

    explicit LibraryWindow(const QUrl& engineBase) {
        KelmoraApp::Options options;
        options.engineBase = engineBase;
        options.clock = clock;
        options.version = QStringLiteral("0.1.0");
        app = std::make_unique<KelmoraApp>(options);
        toasts = std::make_unique<ToastRecorder>(state().toast());
    }
    ContentView& view() { return app->window().contentView(); }
    WindowState& state() { return view().state(); }
    WindowContext& context() { return view().windowContext(); }
    EngineClient& engine() { return view().engine(); }
    StudioModel& model() { return view().model(); }
    ModelLibraryActions& library() { return *view().findChild<ModelLibraryActions*>(); }
    SpeedTierActions& speed() { return *view().findChild<SpeedTierActions*>(); }

    const DTModel* row(const QString& ckpt) {
        for (const DTModel& m : engine().dtModels())
            if (m.ckpt == ckpt) return &m;
        return nullptr;
    }
};

}  // namespace kelmora::test
