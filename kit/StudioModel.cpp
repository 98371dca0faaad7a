#include "StudioModel.h"

#include <QRegularExpression>
#include <QSet>

#include "Observable.h"
#include "ProjectName.h"

namespace kelmora {

namespace {

// The first local model, else the first model; nothing for an empty list.
std::optional<QString> preferredModel(const QList<ModelInfo>& models) {
    for (const ModelInfo& m : models)
        if (m.kind == ModelKind::local) return m.id;
    if (!models.isEmpty()) return models.first().id;
    return std::nullopt;
}

// A display name split into what names the model and its trailing release number: letters and
// digits in lower case ("Z-Image Turbo 1.0" → "zimageturbo", "1.0"; "FLUX.1 [dev]" →
// "flux1dev", none).
struct ModelName {
    QString base;
    QString release;  // empty: the name carries none
};

ModelName modelName(const QString& name) {
    static const QRegularExpression release(QStringLiteral("\\s+[vV]?(\\d+(?:\\.\\d+)+)$"));
    QString trimmed = name.trimmed();
    ModelName out;
    const QRegularExpressionMatch m = release.match(trimmed);
    if (m.hasMatch()) {
        out.release = m.captured(1);
        trimmed.truncate(m.capturedStart());
    }
    for (const QChar c : trimmed)
        if (c.isLetterOrNumber()) out.base.append(c.toLower());
    return out;
}

// What rows of one model share. A release number is part of the model: "X 1.5" and "X 2.1" are
// two. A name without one ("Z-Image Turbo", the engine's short id) is the model of its one
// release listed ("Z-Image Turbo 1.0"); beside two releases it could be either, so it stays a
// row of its own rather than stand in for the wrong one.
QList<QString> sameModelKeys(const QList<ModelInfo>& models) {
    QHash<QString, QSet<QString>> releases;
    QList<ModelName> names;
    for (const ModelInfo& m : models) {
        names.append(modelName(m.displayName));
        if (!names.last().release.isEmpty())
            releases[names.last().base].insert(names.last().release);
    }
    QList<QString> keys;
    for (const ModelName& n : names) {
        if (n.base.isEmpty()) {
            keys.append(QString());
            continue;
        }
        QString release = n.release;
        if (release.isEmpty()) {
            const QSet<QString> listed = releases.value(n.base);
            if (listed.size() == 1)
                release = *listed.cbegin();
            else if (listed.size() > 1)
                release = QStringLiteral("?");
        }
        keys.append(n.base + QLatin1Char('@') + release);
    }
    return keys;
}

// A model kept as a file (a checkpoint) rather than under a short id of the engine.
bool isModelFile(const QString& id) {
    return id.contains(QLatin1Char('.'));
}

}  // namespace

QList<ModelInfo> StudioModel::oneRowPerModel(const QList<ModelInfo>& models,
                                             QHash<QString, QString>* twins) {
    QList<ModelInfo> unique;
    QSet<QString> ids;
    for (const ModelInfo& m : models) {
        if (ids.contains(m.id)) continue;
        ids.insert(m.id);
        unique.append(m);
    }
    const QList<QString> keys = sameModelKeys(unique);
    QList<ModelInfo> out;
    QHash<QString, qsizetype> rowOfKey;
    for (qsizetype i = 0; i < unique.size(); ++i) {
        const ModelInfo& m = unique[i];
        const QString& key = keys[i];
        const auto it = key.isEmpty() ? rowOfKey.cend() : rowOfKey.constFind(key);
        if (it == rowOfKey.cend()) {
            if (!key.isEmpty()) rowOfKey.insert(key, out.size());
            out.append(m);
            continue;
        }
        ModelInfo& kept = out[*it];
        // Two files are two models, whatever their names: a checkpoint the user downloaded
        // beside the engine's own of that model is offered, and sent, as the file it is.
        if (kept.kind != m.kind || (isModelFile(kept.id) && isModelFile(m.id))) {
            out.append(m);
            continue;
        }
        QString dropped = m.id;
        if (!isModelFile(kept.id) && isModelFile(m.id)) {
            dropped = kept.id;
            kept = m;
        }
        if (twins) {
            // Ids that pointed at the row now dropped point at the one kept.
            for (auto t = twins->begin(); t != twins->end(); ++t)
                if (t.value() == dropped) t.value() = kept.id;
            twins->insert(dropped, kept.id);
        }
    }
    return out;
}

StudioModel::StudioModel(GenerationService service, std::shared_ptr<KeyStore> keyStore,
                         std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent),
      m_service(std::move(service)),
      m_keyStore(std::move(keyStore)),
      m_clock(clock ? std::move(clock) : Clock::system()),
      m_catalog(m_service.catalog()),
      m_selectedModelID(preferredModel(m_catalog.models()).value_or(QString())),
      m_selectedProject(ProjectName::defaultName),
      m_projects(m_service.projects()) {
    // A local engine's entry is looked up through the reader of the history shown, so a
    // generation and the refresh after it read the manifest's old bytes once.
    m_service.setHistoryReader(m_historyReader);
}

// ---- observable state ---------------------------------------------------------------------------

void StudioModel::setCatalog(const ModelCatalog& v) {
    m_catalog = v;
    emit catalogChanged();
}
void StudioModel::setSelectedModelID(const QString& v) {
    // A second name of a listed engine model selects that model's row.
    setIfChanged(this, m_selectedModelID, m_engineTwins.value(v, v),
                 &StudioModel::selectedModelIDChanged);
}
void StudioModel::setPrompt(const QString& v) {
    setIfChanged(this, m_prompt, v, &StudioModel::promptChanged);
}
void StudioModel::setNegativePrompt(const QString& v) {
    setIfChanged(this, m_negativePrompt, v, &StudioModel::negativePromptChanged);
}
void StudioModel::setWidth(int v) {
    setIfChanged(this, m_width, v, &StudioModel::widthChanged);
}
void StudioModel::setHeight(int v) {
    setIfChanged(this, m_height, v, &StudioModel::heightChanged);
}
void StudioModel::setSeedText(const QString& v) {
    setIfChanged(this, m_seedText, v, &StudioModel::seedTextChanged);
}
void StudioModel::setSteps(int v) {
    setIfChanged(this, m_steps, v, &StudioModel::stepsChanged);
}
void StudioModel::setGuidance(double v) {
    setIfChanged(this, m_guidance, v, &StudioModel::guidanceChanged);
}
void StudioModel::setInitImagePath(const std::optional<QString>& v) {
    setIfChanged(this, m_initImagePath, v, &StudioModel::initImagePathChanged);
}
void StudioModel::setStrength(double v) {
    setIfChanged(this, m_strength, v, &StudioModel::strengthChanged);
}
void StudioModel::setSelectedLoras(const QList<LoRARef>& v) {
    setIfChanged(this, m_selectedLoras, v, &StudioModel::selectedLorasChanged);
}
QList<LoRARef> StudioModel::appliedLoras() const {
    QList<LoRARef> out = m_selectedLoras;
    out.removeIf([this](const LoRARef& r) { return m_withheldLoras.contains(r.file); });
    return out;
}
void StudioModel::setScheduler(const QString& v) {
    setIfChanged(this, m_scheduler, v, &StudioModel::schedulerChanged);
}
void StudioModel::setDtSampler(const std::optional<int>& v) {
    setIfChanged(this, m_dtSampler, v, &StudioModel::dtSamplerChanged);
}
void StudioModel::setAutoDetail(bool v) {
    setIfChanged(this, m_autoDetail, v, &StudioModel::autoDetailChanged);
}
void StudioModel::setSelectedProject(const QString& v) {
    // A run's image that arrived in the project left is not the newest of the one selected.
    if (v != m_selectedProject) setArrivedImage(std::nullopt);
    setIfChanged(this, m_selectedProject, v, &StudioModel::selectedProjectChanged);
}
void StudioModel::setProjects(const QStringList& v) {
    setIfChanged(this, m_projects, v, &StudioModel::projectsChanged);
}
void StudioModel::setHistory(const QList<StoredGeneration>& v) {
    setIfChanged(this, m_history, v, &StudioModel::historyChanged);
}
void StudioModel::setArrivedImage(const std::optional<ArrivedImage>& v) {
    if (v == m_arrivedImage) return;
    // Holds are of the image they were taken for.
    ++m_arrivalSerial;
    m_arrivedHolds = 0;
    m_arrivedImage = v;
    emit arrivedImageChanged();
}
quint64 StudioModel::holdArrivedImage() {
    if (m_arrivedImage) ++m_arrivedHolds;
    return m_arrivalSerial;
}
void StudioModel::releaseArrivedImage(quint64 hold) {
    if (hold != m_arrivalSerial || m_arrivedHolds == 0) return;
    if (--m_arrivedHolds == 0) emit arrivedImageReleased();
}
void StudioModel::setIsGenerating(bool v) {
    setIfChanged(this, m_isGenerating, v, &StudioModel::isGeneratingChanged);
}
void StudioModel::setIsQueued(bool v) {
    setIfChanged(this, m_isQueued, v, &StudioModel::isQueuedChanged);
}
void StudioModel::setLastError(const std::optional<QString>& v) {
    m_lastErrorIsLostEngine = false;
    setIfChanged(this, m_lastError, v, &StudioModel::lastErrorChanged);
}

void StudioModel::engineAnswered() {
    if (m_lastErrorIsLostEngine) setLastError(std::nullopt);
}

void StudioModel::setLostEngineError(const QString& text) {
    setLastError(text);
    m_lastErrorIsLostEngine = true;
}

// ---- catalogue ----------------------------------------------------------------------------------

ModelCatalog StudioModel::effectiveCatalog() const {
    if (m_engineModels.isEmpty()) return m_catalog;
    // What the running engine reports replaces the built-in local list as a whole.
    QList<ModelInfo> models;
    for (const ModelInfo& m : m_catalog.models())
        if (m.kind != ModelKind::local) models.append(m);
    models.append(m_engineModels);
    return ModelCatalog(std::move(models));
}

std::optional<ModelInfo> StudioModel::selectedModel() const {
    return effectiveCatalog().model(m_selectedModelID);
}

QString StudioModel::estimatedCostText() const {
    const std::optional<ModelInfo> model = selectedModel();
    if (!model) return QString();
    if (!model->approxCostPerImageUSD) return QStringLiteral("Ücretsiz");
    // asprintf ignores the locale, so the decimal separator is always a full stop.
    return QString::asprintf("~$%.3f", *model->approxCostPerImageUSD);
}

void StudioModel::setEngineModels(const QList<ModelInfo>& models) {
    QHash<QString, QString> twins;
    const QList<ModelInfo> rows = oneRowPerModel(models, &twins);
    m_engineTwins = twins;
    setIfChanged(this, m_engineModels, rows, &StudioModel::engineModelsChanged);
    // The same model under its other name stays selected, now under the name the list shows.
    if (const auto twin = m_engineTwins.constFind(m_selectedModelID); twin != m_engineTwins.cend())
        setSelectedModelID(*twin);
    const ModelCatalog effective = effectiveCatalog();
    if (effective.model(m_selectedModelID)) return;
    if (const auto id = preferredModel(effective.models())) setSelectedModelID(*id);
}

void StudioModel::takeSettings(const StudioModel& other) {
    m_engineTwins = other.m_engineTwins;
    setIfChanged(this, m_engineModels, other.m_engineModels, &StudioModel::engineModelsChanged);
    setSelectedModelID(other.selectedModelID());
    setPrompt(other.prompt());
    setNegativePrompt(other.negativePrompt());
    setWidth(other.width());
    setHeight(other.height());
    setSeedText(other.seedText());
    setSteps(other.steps());
    setGuidance(other.guidance());
    setInitImagePath(other.initImagePath());
    setStrength(other.strength());
    setSelectedLoras(other.selectedLoras());
    setWithheldLoras(other.withheldLoras());
    setScheduler(other.scheduler());
    setDtSampler(other.dtSampler());
    setAutoDetail(other.autoDetail());
}

// ---- keys ---------------------------------------------------------------------------------------

QCoro::Task<bool> StudioModel::keyStatus(QString provider) {
    const std::shared_ptr<KeyStore> store = m_keyStore;
    if (!store) co_return false;
    const std::optional<QString> key = co_await store->key(provider);
    co_return key && !key->isEmpty();
}

QCoro::Task<bool> StudioModel::storeKey(std::optional<QString> key, QString provider) {
    const std::shared_ptr<KeyStore> store = m_keyStore;
    QPointer<StudioModel> self(this);
    bool saved = false;
    if (store) saved = co_await store->setKey(std::move(key), provider);
    if (self) emit keysChanged();
    co_return saved;
}

QCoro::Task<> StudioModel::setKey(std::optional<QString> key, QString provider) {
    QPointer<StudioModel> self(this);
    const bool saved = co_await storeKey(std::move(key), std::move(provider));
    if (!self || saved) co_return;
    setLastError(QStringLiteral(
        "The API key couldn't be saved to the keyring — check that the keyring is unlocked and "
        "try again."));
}

}  // namespace kelmora
