/*
 * Keeps StudioModel's selected LoRAs within the files the engine lists, and sets the model's
 * withheld LoRAs from the private lock. m_listed holds the engine's files as last seen, and m_gone
 * every file that left that list and has not come back. listChanged updates both and trims the
 * selection to listed files; a write to the selection on the current model drops only gone files.
 */
#include "LoraSelectionFollow.h"

#include <QGuiApplication>

#include "app/shell/AppContext.h"
#include "app/window/WindowContext.h"
#include "engine/core/EngineClient.h"
#include "kit/StudioModel.h"

namespace kelmora {

namespace {

QSet<QString> filesOf(const QList<LoRAFile>& loras) {
    QSet<QString> out;
    for (const LoRAFile& l : loras) out.insert(l.file);
    return out;
}

}  // namespace

// m_listed starts from the engine's list at construction, so a file missing from the first change
// is recorded as gone.
LoraSelectionFollow::LoraSelectionFollow(WindowContext& context, QObject* parent)
    : QObject(parent), m_context(context), m_listed(filesOf(context.engine().loras())) {
    connect(&context.engine(), &EngineClient::lorasChanged, this,
            &LoraSelectionFollow::listChanged);
    connect(&context.app, &AppContext::modelChanged, this, &LoraSelectionFollow::watchModel);
    WindowState& state = context.state;
    connect(&state.privacy(), &PrivacyState::unlockedChanged, this,
            &LoraSelectionFollow::withholdHidden);
    connect(&state.settings(), &WindowSettings::passHashChanged, this,
            &LoraSelectionFollow::withholdHidden);
    connect(&state.library(), &LibraryState::nsfwModelsChanged, this,
            &LoraSelectionFollow::withholdHidden);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive) studioActivated();
    });
    watchModel();
}

void LoraSelectionFollow::studioActivated() {
    EngineClient& engine = m_context.engine();
    if (engine.online()) engine.refreshLoras();
}

// Example: listed {a,b}, gone {}; the engine now lists {b,c}: gone becomes {a}, listed {b,c}, and
// a selection [a,b,x] keeps only [b]. A file that comes back leaves m_gone through the subtract.
void LoraSelectionFollow::listChanged() {
    const QSet<QString> listed = filesOf(m_context.engine().loras());
    m_gone.unite(m_listed);
    m_gone.subtract(listed);
    m_listed = listed;
    dropFiles(m_gone, &m_listed);
}

// Disconnecting the previous watch first keeps a single connection to whichever model is current;
// the drop and withhold then apply to the model that just replaced the old one.
void LoraSelectionFollow::watchModel() {
    disconnect(m_modelWatch);
    StudioModel* model = m_context.app.model().get();
    m_modelWatch = connect(model, &StudioModel::selectedLorasChanged, this,
                           [this] { dropFiles(m_gone, nullptr); });
    dropFiles(m_gone, nullptr);
    withholdHidden();
}

void LoraSelectionFollow::withholdHidden() {
    WindowState& state = m_context.state;
    m_context.model().setWithheldLoras(state.privateLocked() ? state.library().nsfwModels()
                                                             : NameSet());
}

// removeIf only removes, so a changed size means an entry went, and the model is written only
// then.
void LoraSelectionFollow::dropFiles(const QSet<QString>& keepOut, const QSet<QString>* onlyListed) {
    StudioModel& model = m_context.model();
    QList<LoRARef> kept = model.selectedLoras();
    kept.removeIf([&](const LoRARef& r) {
        return keepOut.contains(r.file) || (onlyListed && !onlyListed->contains(r.file));
    });
    if (kept.size() != model.selectedLoras().size()) model.setSelectedLoras(kept);
}

}  // namespace kelmora
