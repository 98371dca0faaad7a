#pragma once
// A studio window with only the model tools registered, on a scripted engine (LoopbackServer)
// and a hand-driven clock: tests script the engine's replies, open a panel and drive it, or
// call the flows directly, and read back the requests, the state and every toast shown.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <memory>

#include "Coro.h"
#include "LoopbackServer.h"
#include "ManualClock.h"
#include "TestEnv.h"
#include "WindowFixture.h"
#include "app/design/Theme.h"
#include "app/library/ModelToolsArea.h"
#include "app/root/ContentView.h"
#include "app/shell/KelmoraApp.h"
#include "app/window/LeftModule.h"
#include "app/window/LeftPanelHost.h"

namespace kelmora::test {

inline ScriptedReply jsonReply(const QJsonValue& value, int status = 200) {
    const QByteArray body = value.isArray()    ? QJsonDocument(value.toArray()).toJson()
                            : value.isObject() ? QJsonDocument(value.toObject()).toJson()
                                               : QByteArray("null");
    return ScriptedReply{.status = status, .body = body};
}

inline ScriptedReply detailReply(int status, const QString& detail) {
    return jsonReply(QJsonObject{{"detail", detail}}, status);
}

// One engine checkpoint row as /api/dt/models lists it.
inline QJsonObject checkpointRow(const QString& ckpt, const QString& label, const QString& family,
                                 bool downloaded) {
    return {{"ckpt", ckpt}, {"label", label}, {"family", family}, {"downloaded", downloaded}};
}

struct ModelToolsWindow {
    LoopbackServer server;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<KelmoraApp> app;
    std::unique_ptr<ContentView> view;
    std::unique_ptr<ToastRecorder> toasts;

    ModelToolsWindow() {
        static bool look = false;
        if (!look) {
            look = true;
            Theme::apply(*qApp);
        }
        KelmoraApp::Options options;
        options.engineBase = QUrl(server.baseUrl());
        options.clock = clock;
        options.version = QStringLiteral("0.1.0");
        app = std::make_unique<KelmoraApp>(options);
        view = std::make_unique<ContentView>(app->context(), registerModelTools);
        toasts = std::make_unique<ToastRecorder>(view->state().toast());
        view->resize(1280, 900);
    }

    EngineClient& engine() { return app->context().engine(); }
    StudioModel& model() { return *app->context().model(); }
    WindowState& state() { return view->state(); }
    ModelToolsState& tools() { return services().state(); }
    ModelToolsServices& services() { return *view->findChild<ModelToolsServices*>(); }

    // Shows the window with a left panel open and waits for its first engine calls.
    template <class Panel>
    Panel* open(LeftPanel panel, AppMode mode = AppMode::photo) {
        WorkspaceState& ws = view->state().workspace();
        ws.setAppMode(mode);
        ws.setShowHome(false);
        ws.setShowLeftPanel(true);
        ws.setLeftPanel(panel);
        view->show();
        if (LeftPanelHost* host = view->leftModule()->findChild<LeftPanelHost*>()) host->settle();
        QCoreApplication::processEvents();
        return view->findChild<Panel*>();
    }

    // The engine's checkpoints, read into the client.
    void setCheckpoints(const QJsonArray& rows) {
        server.reply("GET", "/api/dt/models", jsonReply(rows));
        run(engine().refreshDTModels());
    }

    // The engine's models, read into the studio model's catalogue.
    void setEngineModels(const QStringList& ids) {
        QJsonArray rows;
        for (const QString& id : ids) rows.append(QJsonObject{{"id", id}, {"label", id}});
        server.reply("GET", "/api/config", jsonReply(QJsonObject{{"models", rows}}));
        model().setEngineModels(run(engine().localModels()));
    }

    QList<RecordedRequest> requestsTo(const QString& method, const QString& path) const {
        QList<RecordedRequest> out;
        for (const RecordedRequest& r : server.requests())
            if (r.method == method && r.path == path) out.append(r);
        return out;
    }
};

}  // namespace kelmora::test
