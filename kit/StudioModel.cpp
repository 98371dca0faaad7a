#include "StudioModel.h"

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

}  // namespace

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
    setIfChanged(this, m_selectedModelID, v, &StudioModel::selectedModelIDChanged);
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
    setIfChanged(this, m_selectedProject, v, &StudioModel::selectedProjectChanged);
}
void StudioModel::setProjects(const QStringList& v) {
    setIfChanged(this, m_projects, v, &StudioModel::projectsChanged);
}
void StudioModel::setHistory(const QList<StoredGeneration>& v) {
    setIfChanged(this, m_history, v, &StudioModel::historyChanged);
}
void StudioModel::setIsGenerating(bool v) {
    setIfChanged(this, m_isGenerating, v, &StudioModel::isGeneratingChanged);
}
void StudioModel::setIsQueued(bool v) {
    setIfChanged(this, m_isQueued, v, &StudioModel::isQueuedChanged);
}
void StudioModel::setLastError(const std::optional<QString>& v) {
    setIfChanged(this, m_lastError, v, &StudioModel::lastErrorChanged);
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
    setIfChanged(this, m_engineModels, models, &StudioModel::engineModelsChanged);
    const ModelCatalog effective = effectiveCatalog();
    if (effective.model(m_selectedModelID)) return;
    if (const auto id = preferredModel(effective.models())) setSelectedModelID(*id);
}

// ---- keys ---------------------------------------------------------------------------------------

QCoro::Task<bool> StudioModel::keyStatus(QString provider) {
    const std::shared_ptr<KeyStore> store = m_keyStore;
    if (!store) co_return false;
    const std::optional<QString> key = co_await store->key(provider);
    co_return key && !key->isEmpty();
}

QCoro::Task<> StudioModel::setKey(std::optional<QString> key, QString provider) {
    const std::shared_ptr<KeyStore> store = m_keyStore;
    QPointer<StudioModel> self(this);
    bool saved = false;
    if (store) saved = co_await store->setKey(std::move(key), provider);
    if (!self || saved) co_return;
    setLastError(QStringLiteral(
        "The API key couldn't be saved to the keyring — check that the keyring is unlocked and "
        "try again."));
}

}  // namespace kelmora
