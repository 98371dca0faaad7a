// The preferences' and the storage panel's work with the engine and the assistants.
#include <QDir>
#include <QFileInfo>

#include "PrefsActions.h"
#include "StorageGroups.h"
#include "app/generate/LoraSelection.h"
#include "app/window/WindowContext.h"

namespace kelmora {

namespace {

// A typed key to send: none for an empty or blank field (the engine keeps its key then).
std::optional<QString> keyToSend(const QString& typed) {
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

}  // namespace

QCoro::Task<> PrefsActions::saveCloudKeys() {
    const std::optional<QString> fal = keyToSend(m_state.falKeyInput);
    const std::optional<QString> eleven = keyToSend(m_state.elevenKeyInput);
    const std::optional<QString> hf = keyToSend(m_state.hfKeyInput);
    const QString typed[] = {m_state.falKeyInput, m_state.elevenKeyInput, m_state.hfKeyInput};
    m_state.falKeyInput.clear();
    m_state.elevenKeyInput.clear();
    m_state.hfKeyInput.clear();
    emit cloudInputsChanged();
    QPointer<PrefsActions> self(this);
    const bool saved = co_await m_context.engine().setCloudKeys(fal, eleven, hf);
    if (!self) co_return;
    if (!saved) {
        // The engine did not take them: a key a service shows only once must not be lost with
        // the attempt. Each goes back to its field unless something new was typed there.
        QString* inputs[] = {&m_state.falKeyInput, &m_state.elevenKeyInput, &m_state.hfKeyInput};
        for (int i = 0; i < 3; ++i)
            if (inputs[i]->isEmpty()) *inputs[i] = typed[i];
        emit cloudInputsChanged();
    }
    m_context.showToast(saved ? QStringLiteral("✓ Cloud keys saved")
                              : QStringLiteral("Couldn't save keys"));
}

QCoro::Task<> PrefsActions::loadModelsFolder() {
    if (!m_state.modelsFolder().isEmpty()) co_return;
    QPointer<PrefsActions> self(this);
    const std::optional<QString> path = co_await m_context.engine().modelsDir();
    if (!self) co_return;
    m_state.setModelsFolder(path.value_or(QString()));
}

QCoro::Task<> PrefsActions::chooseModelsFolder(QString path) {
    QPointer<PrefsActions> self(this);
    const std::optional<QString> error = co_await m_context.engine().setModelsDir(path);
    if (!self) co_return;
    if (error) {
        m_context.showToast(QStringLiteral("Couldn't set models folder: ") + *error);
        co_return;
    }
    m_state.setModelsFolder(path);
    co_await m_context.engine().refreshDTModels();
    if (!self) co_return;
    // The LoRAs live in the models folder too: the list (and the selection, which follows it)
    // shows the new folder's.
    co_await m_context.engine().refreshLoras();
    if (!self) co_return;
    m_context.showToast(QStringLiteral("Models folder set — new downloads go to ") +
                        QFileInfo(QDir::cleanPath(path)).fileName() + QStringLiteral("."));
}

void PrefsActions::connectAssistant(const MCPSetup::Client& client) {
    const std::optional<QString> error = MCPSetup::connect(client);
    m_state.setMcpStatus(error ? QStringLiteral("⚠️ ") + *error
                               : QStringLiteral("✓ ") + client.name +
                                     QStringLiteral(" connected — restart it to use Kelmora."));
}

QCoro::Task<> PrefsActions::loadStorage() {
    QPointer<PrefsActions> self(this);
    const quint64 read = ++m_storageReads;
    const std::optional<StorageInfo> info = co_await m_context.engine().storage();
    if (!self || read != m_storageReads) co_return;
    m_state.setStorageFailed(!info.has_value());
    m_state.setStorageInfo(info);
}

QCoro::Task<> PrefsActions::deleteStorage(StorageItem item) {
    m_state.setDeleting(item.path, true);
    QPointer<PrefsActions> self(this);
    const bool deleted = co_await m_context.engine().storageDelete(item.path);
    if (!self) co_return;
    m_state.setDeleting(item.path, false);
    if (!deleted) {
        m_context.showToast(QStringLiteral("Couldn't delete"));
        co_return;
    }
    m_context.showToast(QStringLiteral("✓ Freed ") + StorageGroups::size(item.bytes));
    // A LoRA deleted here is switched off too, as its own delete in the settings does: its row
    // leaves the list, so nothing would be left on screen to switch it off with.
    StudioModel& model = m_context.model();
    const QString file = QFileInfo(item.path).fileName();
    if (LoraSelection::isLoraOn(model, file))
        model.setSelectedLoras(LoraSelection::withoutFile(model.selectedLoras(), file));
    co_await loadStorage();
    if (!self) co_return;
    // A deleted model leaves every model list (the library, the pickers, the persona editor).
    co_await m_context.app.refreshModelLists();
}

}  // namespace kelmora
