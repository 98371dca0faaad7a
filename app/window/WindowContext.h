#pragma once
// What a view of the window is built with: the application's shared objects, the window's
// state pieces, the engine process and the window's operation hooks. Views keep references to
// the pieces they read and never to the whole window.

#include <QString>
#include <memory>

#include <qcoro/qcorotask.h>

#include "WindowActions.h"
#include "WindowState.h"
#include "app/shell/AppContext.h"

namespace kelmora {

class EngineProcess;
class ViewRegistry;

struct WindowContext {
    AppContext& app;
    WindowState& state;
    EngineProcess& engineProcess;
    WindowActions& actions;
    // What the window has registered (panels, studios, editors), so commands offer only what
    // exists; none in tests that build a context by hand.
    const ViewRegistry* registry = nullptr;

    StudioModel& model() const { return *app.model(); }
    EngineClient& engine() const { return app.engine(); }
    void showToast(const QString& text) const { state.toast().showToast(text); }
    // Starts the engine, or shows the install sheet when none is installed.
    void startEngine() const;
    // The sentence for an action that needs the engine while it is offline.
    QString offlineText() const;
    // What Generate, the image tools and the sketch's Refine do when they find the engine
    // offline: say so (`installedText`, or offlineText() when empty) and start it. With no engine
    // installed the install sheet opens instead, and it alone tells the user what to do: a toast
    // sending them to Home would point past a sheet that keeps them from going there.
    void startOfflineEngine(const QString& installedText = QString()) const;
    // What Delete and the region edits do when they find the engine offline: they never start
    // it, so a toast says so when it is installed. With no engine installed the install sheet
    // opens instead, as it does for Generate.
    void refuseOffline() const;
    // Makes `name` the current project (the projects panel, the canvas's project menu): its
    // newest image is featured and fitted to the canvas once its history is read. Returns at
    // once.
    void chooseProject(const QString& name) const;

private:
    static QCoro::Task<> chooseProjectTask(std::shared_ptr<StudioModel> model, CanvasState& canvas,
                                           QString name);
};

}  // namespace kelmora
