#include "WindowContext.h"

#include <QFileInfo>
#include <QPointer>

#include "engine/installer/EngineProcess.h"
#include "kit/TextTrim.h"

namespace kelmora {

void WindowContext::startEngine() const {
    engineProcess.startEngine();
}

QString WindowContext::offlineText() const {
    if (QFileInfo::exists(engineProcess.resolvedEnginePath()))
        return QStringLiteral("The engine is offline — start it from the banner on Home.");
    return QStringLiteral(
        "Set up the local engine first — use the banner on Home (one-time install).");
}

void WindowContext::startOfflineEngine(const QString& installedText) const {
    if (QFileInfo::exists(engineProcess.resolvedEnginePath()))
        showToast(installedText.isEmpty() ? offlineText() : installedText);
    engineProcess.startEngine();
}

void WindowContext::refuseOffline() const {
    if (QFileInfo::exists(engineProcess.resolvedEnginePath()))
        showToast(offlineText());
    else
        engineProcess.startEngine();  // nothing to start: it opens the install sheet
}

void WindowContext::chooseProject(const QString& name) const {
    chooseProjectTask(app.model(), state.canvas(), name);
}

QCoro::Task<> WindowContext::chooseProjectTask(std::shared_ptr<StudioModel> model,
                                               CanvasState& canvas, QString name) {
    model->setSelectedProject(name);
    // The newest image of the project is featured, and fitted once the history is read, so a
    // larger image never sits past the card at the zoom of the one before. The size the user
    // set stays: featuring would take it from the image the old history holds.
    const int width = model->width(), height = model->height();
    canvas.setFeaturedID(std::nullopt);
    model->setWidth(width);
    model->setHeight(height);
    const QPointer<CanvasState> alive(&canvas);
    co_await model->refresh();
    if (!alive || model->selectedProject() != name) co_return;
    canvas.setFitToken(canvas.fitToken() + 1);
}

}  // namespace kelmora
