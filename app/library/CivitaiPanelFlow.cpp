#include "CivitaiPanelFlow.h"

#include <QPointer>
#include <QSettings>
#include <algorithm>

#include "ModelToolsState.h"
#include "PrivateLock.h"
#include "app/shell/AppContext.h"
#include "app/window/WindowSettings.h"
#include "engine/core/EngineClient.h"
#include "engine/media/EngineCivitai.h"

namespace kelmora {

namespace {

const QString kDone = QStringLiteral("done");
const QString kError = QStringLiteral("error");
const QString kCancelled = QStringLiteral("cancelled");

// The engine's log ends the failure sentence's first part; a full stop of its own would make
// two.
QString withoutFinalStop(QString text) {
    text = text.trimmed();
    while (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

QString failureNotice(const std::optional<TrainStatus>& download) {
    if (!download) return QStringLiteral("Download didn't finish — nothing was added.");
    if (download->status == kError) {
        const QString log = download->log && !withoutFinalStop(*download->log).isEmpty()
                                ? withoutFinalStop(*download->log)
                                : QStringLiteral("unknown error");
        return QStringLiteral("Download/import failed: ") + log +
               QStringLiteral(". This model architecture may not be supported.");
    }
    if (download->status == kCancelled)
        return QStringLiteral("Download cancelled — nothing was added.");
    return QStringLiteral("Download didn't finish (") + download->status +
           QStringLiteral(") — nothing was added.");
}

}  // namespace

CivitaiPanelFlow::CivitaiPanelFlow(AppContext& app, EngineCivitai& civitai, ModelToolsState& state,
                                   WindowSettings& settings, QObject* parent)
    : QObject(parent), m_app(app), m_civitai(civitai), m_state(state), m_settings(settings) {}

QCoro::Task<> CivitaiPanelFlow::search() {
    const QString query = m_state.civitaiQuery();
    const QString type = m_state.civitaiType();
    const bool nsfw = m_settings.civitaiNSFW();
    co_await m_civitai.civitaiSearch(query, type, nsfw);
}

QCoro::Task<> CivitaiPanelFlow::saveToken() {
    const QPointer<CivitaiPanelFlow> self(this);
    // Sent exactly as typed; the field is emptied once the engine has it, so the key is held
    // only while it is on its way. Text typed into it meanwhile is not what the engine took,
    // and stays for the next Save.
    const QString token = m_state.civitaiTokenInput();
    co_await m_civitai.setCivitaiToken(token);
    if (self && m_state.civitaiTokenInput() == token) m_state.setCivitaiTokenInput(QString());
}

QCoro::Task<> CivitaiPanelFlow::refreshToken() {
    co_await m_civitai.refreshCivitaiToken();
}

QCoro::Task<> CivitaiPanelFlow::cancelDownload() {
    // The family ignores a failed cancel and reads the status afterwards either way.
    co_await m_civitai.cancelCivitaiDownload();
}

QCoro::Task<> CivitaiPanelFlow::followRunningDownload() {
    const QPointer<CivitaiPanelFlow> self(this);
    // A flow of ours reads the status every 2 s already.
    if (m_following > 0) co_return;
    co_await m_civitai.refreshCivitaiDownload();
    if (!self) co_return;
    co_await followOthersDownload();
}

QCoro::Task<bool> CivitaiPanelFlow::followToEnd() {
    const QPointer<CivitaiPanelFlow> self(this);
    const std::shared_ptr<Clock> clock = m_app.sharedClock();
    // No limit on the rounds: a download of many gigabytes takes as long as it takes.
    ++m_following;
    do {
        co_await clock->sleep(pollInterval);
        if (!self) co_return false;
        co_await m_civitai.refreshCivitaiDownload();
        if (!self) co_return false;
    } while (CivitaiPanelRules::isBusy(m_civitai.civitaiDownload()));
    --m_following;

    // Every model list follows, wherever it is shown.
    co_await m_app.refreshModelLists();
    co_return !self.isNull();
}

QCoro::Task<> CivitaiPanelFlow::followOthersDownload() {
    const QPointer<CivitaiPanelFlow> self(this);
    if (m_following > 0 || !CivitaiPanelRules::isBusy(m_civitai.civitaiDownload())) co_return;
    const bool followed = co_await followToEnd();
    if (!followed || !self) co_return;

    const std::optional<TrainStatus> outcome = m_civitai.civitaiDownload();
    if (!outcome || outcome->status != kDone) {
        m_state.setCivitaiNotice(failureNotice(outcome));
        co_return;
    }
    // Which model it was for is not known here: it is named, and the user picks it.
    if (m_civitai.civitaiResultKind() == QStringLiteral("lora")) {
        QString notice = QStringLiteral("LoRA downloaded");
        if (outcome->produced) notice += QStringLiteral(": ") + *outcome->produced;
        if (const OptionalText& base = m_civitai.civitaiResultBase())
            notice += QStringLiteral(" (") + *base + QStringLiteral(")");
        notice +=
            QStringLiteral(". Select a compatible model, then enable it from Settings → LoRA.");
        m_state.setCivitaiNotice(notice);
        co_return;
    }
    QString notice = QStringLiteral("Model downloaded and imported");
    if (const OptionalText& produced = m_civitai.civitaiProducedCkpt())
        notice += QStringLiteral(": ") + *produced;
    notice += QStringLiteral(". You can pick it from the model selector.");
    m_state.setCivitaiNotice(notice);
}

void CivitaiPanelFlow::downloadAndUse(const CivitaiModel& model, const CivitaiChoice& choice,
                                      bool replace) {
    downloadAndUseTask(model, choice, replace);
}

QCoro::Task<> CivitaiPanelFlow::downloadAndUseTask(CivitaiModel model, CivitaiChoice choice,
                                                   bool replace) {
    const QPointer<CivitaiPanelFlow> self(this);
    m_state.setCivitaiNotice(std::nullopt);
    if (choice.isLora && !replace) {
        // The library as it is now: the download would write over a LoRA of the same name.
        EngineClient& engine = m_app.engine();
        co_await engine.refreshLoras();
        if (!self) co_return;
        if (const std::optional<QString> file = LoRAFile::named(engine.loras(), choice.filename)) {
            emit replaceAsked(*file, model, choice);
            co_return;
        }
    }
    const bool allowNSFW = m_settings.civitaiNSFW();

    // Starting reads the status once, whether the engine took the download or not.
    const QString kind = choice.isLora ? QStringLiteral("lora") : QStringLiteral("checkpoint");
    const OptionalText startError = co_await m_civitai.startCivitaiDownload(
        choice.url, choice.filename, choice.sha256, choice.base, kind, allowNSFW);
    if (!self) co_return;
    if (startError) {
        m_state.setCivitaiNotice(QStringLiteral("Download couldn't start: ") + *startError);
        // Refused because the engine runs another download: the panel follows that one, so
        // its progress shows and the rows come back when it ends.
        co_await followOthersDownload();
        co_return;
    }

    const bool followed = co_await followToEnd();
    if (!followed) co_return;

    const std::optional<TrainStatus> outcome = m_civitai.civitaiDownload();
    if (!outcome || outcome->status != kDone) {
        m_state.setCivitaiNotice(failureNotice(outcome));
        co_return;
    }

    const QString file = outcome->produced.value_or(choice.filename);
    if (model.nsfw.value_or(false)) markNSFW(file);

    if (choice.isLora) {
        choice.filename = file;
        co_await useLora(std::move(choice));
    } else {
        co_await useCheckpoint();
    }
}

void CivitaiPanelFlow::markNSFW(const QString& file) {
    // The window's library state owns the marks: it stores them and every list follows.
    const QStringList names = CivitaiPanelRules::nsfwMarkNames(file);
    if (m_markNSFW) {
        m_markNSFW(names);
    } else {
        QSettings settings;
        QSet<QString> marks = PrivateLock::read(settings, true).nsfwModels;
        for (const QString& name : names) marks.insert(name);
        QStringList stored(marks.begin(), marks.end());
        std::sort(stored.begin(), stored.end());
        settings.setValue(PrivateLock::nsfwModelsKey, stored);
    }
    emit m_state.nsfwMarksChanged();
}

QCoro::Task<> CivitaiPanelFlow::useLora(CivitaiChoice choice) {
    const QPointer<CivitaiPanelFlow> self(this);
    EngineClient& engine = m_app.engine();
    co_await engine.refreshLoras();
    if (!self) co_return;

    const QString& file = choice.filename;
    const std::optional<QString> base =
        m_civitai.civitaiResultBase() ? m_civitai.civitaiResultBase() : choice.base;
    const std::shared_ptr<StudioModel> model = m_app.model();

    // The active model must be one of the engine's checkpoints, and one the LoRA was made for.
    bool fits = false;
    if (const std::optional<ModelInfo> active = model->selectedModel()) {
        const QList<DTModel>& checkpoints = engine.dtModels();
        const auto entry = std::find_if(checkpoints.begin(), checkpoints.end(),
                                        [&](const DTModel& m) { return m.ckpt == active->id; });
        fits =
            entry != checkpoints.end() && (!base || CivitaiPanelRules::baseMatches(*base, *entry));
    }

    if (fits) {
        QList<LoRARef> loras = model->selectedLoras();
        const bool present = std::any_of(loras.begin(), loras.end(),
                                         [&](const LoRARef& ref) { return ref.file == file; });
        if (!present) {
            loras.append(LoRARef{file, addedLoraWeight});
            model->setSelectedLoras(loras);
        }
        m_state.setCivitaiNotice(QStringLiteral("LoRA downloaded and added to the active model: ") +
                                 file + QStringLiteral(". Ready to generate."));
        co_return;
    }
    QString notice = QStringLiteral("LoRA downloaded: ") + file;
    if (base) notice += QStringLiteral(" (") + *base + QStringLiteral(")");
    notice += QStringLiteral(". Select a compatible model, then enable it from Settings → LoRA.");
    m_state.setCivitaiNotice(notice);
}

QCoro::Task<> CivitaiPanelFlow::useCheckpoint() {
    const QPointer<CivitaiPanelFlow> self(this);
    const QList<ModelInfo> models = co_await m_app.engine().localModels();
    if (!self) co_return;
    const std::shared_ptr<StudioModel> model = m_app.model();
    // An empty answer is a failed fetch: keep the models the studio has.
    if (!models.isEmpty()) model->setEngineModels(models);
    if (const OptionalText& produced = m_civitai.civitaiProducedCkpt()) {
        const QString name = *produced;
        model->setSelectedModelID(name);
        m_state.setCivitaiNotice(QStringLiteral("Model downloaded, imported and selected: ") +
                                 name + QStringLiteral(". Ready to generate."));
        co_return;
    }
    m_state.setCivitaiNotice(
        QStringLiteral("Model downloaded and imported. You can pick it from the model selector."));
}

}  // namespace kelmora
