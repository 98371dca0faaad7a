#pragma once
// The window's non-widget pieces on the stand-in engine: the application context with a studio
// model writing into the projects root, the window state, the engine process, the actions and
// the generation run, on a hand-driven clock, with every toast recorded. No widget is made.
//
//     RunFixture f;                 // engine up, not yet connected
//     f.connect();                  // online, models, checkpoints and speed tiers loaded
//     run(f.run.runGenerateTask());

#include <QSettings>
#include <QStringList>
#include <memory>

#include "Coro.h"
#include "ManualClock.h"
#include "PrintQt.h"
#include "StandinEngine.h"
#include "tests/app/ToastRecorder.h"
#include "app/generate/GenQueue.h"
#include "app/generate/GenerationRun.h"
#include "app/shell/AppContext.h"
#include "app/window/WindowContext.h"
#include "app/window/WindowState.h"
#include "engine/installer/EngineProcess.h"
#include "kit/AppPaths.h"
#include "kit/InMemoryKeyStore.h"
#include "kit/http/NetworkHTTPClient.h"
#include "kit/providers/Providers.h"

namespace kelmora::test {

inline std::shared_ptr<StudioModel> modelOn(const QUrl& engineBase,
                                            const std::shared_ptr<Clock>& clock) {
    auto keys = std::make_shared<InMemoryKeyStore>();
    Providers::Options options;
    options.engineBaseURL = engineBase;
    options.clock = clock;
    auto registry = Providers::makeRegistry(keys, NetworkHTTPClient::makeDefault(), options);
    return std::make_shared<StudioModel>(
        GenerationService(registry, GenerationStore(AppPaths::projectsRoot())), keys, clock);
}

struct RunFixture {
    explicit RunFixture(StandinEngine::Options engineOptions = {}, QUrl base = {})
        : engine(engineOptions),
          base(base.isEmpty() ? QUrl(engine.baseUrl()) : base),
          app(std::make_unique<EngineClient>(this->base, clock), modelOn(this->base, clock), clock),
          process(app.engine()),
          runner(context) {
        QObject::connect(
            &process, &EngineProcess::engineModelsLoaded, &app,
            [this](const QList<ModelInfo>& models) { model().setEngineModels(models); });
        // Generate is pressed on the canvas, where a selected region is shown.
        state.workspace().setShowHome(false);
    }

    StandinEngine engine;
    QUrl base;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    AppContext app;
    WindowState state{clock};
    EngineProcess process;
    WindowActions actions;
    WindowContext context{app, state, process, actions};
    GenerationRun runner;
    ToastRecorder toasts{state.toast()};

    StudioModel& model() { return *app.model(); }
    EngineClient& client() { return app.engine(); }
    GenerationState& generation() { return state.generation(); }
    GenQueue queue() { return GenQueue::forWindow(context); }

    // What the window does when the engine answers: the projects root, the engine's models and
    // speed tiers; then the checkpoint list.
    void connect() {
        run(process.autoStartEngineOnce());
        run(client().refreshDTModels());
    }
    // A small, quick image from the selected model into the history.
    void generateOne(const QString& prompt) {
        model().setWidth(64);
        model().setHeight(48);
        model().setPrompt(prompt);
        run(model().generate());
    }
    // Downloads a stand-in checkpoint to the end (each list read moves a download on).
    void download(const QString& ckpt) {
        run(client().downloadDTModel(ckpt));
        for (int i = 0; i < 8; ++i) run(client().refreshDTModels());
        // A downloaded image checkpoint is one of the engine's models, as every list shows.
        run(app.refreshModelLists());
    }
};

}  // namespace kelmora::test
