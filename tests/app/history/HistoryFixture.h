#pragma once
// The window's non-widget pieces with the tools area's services, on an engine at a given
// address (the stand-in engine or a scripted server), on a hand-driven clock, with every toast
// recorded; and a project whose history the test writes itself.
//
//     test::StandinEngine engine;
//     HistoryFixture f(QUrl(engine.baseUrl()));
//     f.seed({f.image("a"), f.image("b")});     // newest first
//     f.connect();                               // the engine online and told the projects root

#include <QDir>
#include <QImage>
#include <QStringList>
#include <QTimeZone>
#include <memory>

#include "Coro.h"
#include "ManualClock.h"
#include "TestEnv.h"
#include "app/history/HistoryActions.h"
#include "app/shell/AppContext.h"
#include "app/tools/Interrogation.h"
#include "app/tools/ToolsServices.h"
#include "app/window/WindowContext.h"
#include "app/window/WindowState.h"
#include "engine/installer/EngineProcess.h"
#include "kit/AppPaths.h"
#include "kit/InMemoryKeyStore.h"
#include "kit/ProjectName.h"
#include "kit/http/NetworkHTTPClient.h"
#include "kit/providers/Providers.h"

namespace kelmora::test {

struct ToastLog {
    QStringList shown;
    explicit ToastLog(ToastState& toast) {
        QObject::connect(&toast, &ToastState::toastChanged, &toast, [this, &toast] {
            if (toast.toast()) shown.append(*toast.toast());
        });
    }
};

inline std::shared_ptr<StudioModel> historyModelOn(const QUrl& engineBase,
                                                   const std::shared_ptr<Clock>& clock) {
    auto keys = std::make_shared<InMemoryKeyStore>();
    Providers::Options options;
    options.engineBaseURL = engineBase;
    options.clock = clock;
    auto registry = Providers::makeRegistry(keys, NetworkHTTPClient::makeDefault(), options);
    return std::make_shared<StudioModel>(
        GenerationService(registry, GenerationStore(AppPaths::projectsRoot())), keys, clock);
}

struct HistoryFixture {
    // 12 June 2025, 15:00 UTC unless a test starts the clock elsewhere.
    explicit HistoryFixture(QUrl base, QDateTime now = QDateTime(QDate(2025, 6, 12), QTime(15, 0),
                                                                 QTimeZone::utc()))
        : clock(std::make_shared<ManualClock>(now)),
          app(std::make_unique<EngineClient>(base, clock), historyModelOn(base, clock), clock),
          process(app.engine()),
          history(new HistoryActions(context, &app)),
          interrogation(new Interrogation(context, &app)),
          services{history, interrogation} {
        actions.navigateHistory = [this](int d) { history->navigateHistory(d); };
        actions.deleteGen = [this](const StoredGeneration& e) { history->deleteGen(e); };
        actions.loadSettings = [this](const StoredGeneration& e) { history->loadSettings(e); };
    }

    std::shared_ptr<ManualClock> clock;
    AppContext app;
    WindowState state{clock};
    EngineProcess process;
    WindowActions actions;
    WindowContext context{app, state, process, actions};
    HistoryActions* history;
    Interrogation* interrogation;
    ToolsServices services;
    ToastLog toasts{state.toast()};

    StudioModel& model() { return *app.model(); }
    CanvasState& canvas() { return state.canvas(); }

    // The engine answers: it learns the projects root and the client is online.
    void connect() { run(process.autoStartEngineOnce()); }

    QString projectDir() const {
        return QDir(AppPaths::projectsRoot()).filePath(ProjectName::defaultName);
    }

    // An entry of the selected project with a small picture file, made `minutesAgo` before now.
    StoredGeneration image(const QString& prompt, int minutesAgo = 0) {
        StoredGeneration g;
        g.id = QStringLiteral("id-%1").arg(++m_serial);
        g.file = QStringLiteral("img-%1.png").arg(m_serial);
        g.project = ProjectName::defaultName;
        g.prompt = prompt;
        g.width = 64;
        g.height = 48;
        g.steps = 20;
        g.guidance = 3.5;
        g.seed = 1000 + m_serial;
        g.modelID = QStringLiteral("flux_2_klein_4b_q6p.ckpt");
        g.providerID = QStringLiteral("local");
        g.elapsed = 4.2;
        g.createdAt = clock->now().addSecs(-60ll * minutesAgo);
        return g;
    }

    // Writes the entries' pictures and the manifest (entries newest first), then refreshes.
    void seed(const QList<StoredGeneration>& entries) {
        QDir().mkpath(projectDir());
        for (qsizetype i = entries.size() - 1; i >= 0; --i) {
            const StoredGeneration& e = entries[i];
            QImage picture(e.width, e.height, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(int((i * 37) % 360), 160, 200));
            picture.save(QDir(projectDir()).filePath(e.file));
            GenerationStore::prependEntry(projectDir(), e);
        }
        run(model().refresh());
    }

    int m_serial = 0;
};

}  // namespace kelmora::test
