#include "TrainingPanelFlow.h"

#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

#include "ModelToolsState.h"
#include "app/shell/AppContext.h"
#include "engine/core/EngineError.h"

namespace kelmora {

namespace {

const QString kRunning = QStringLiteral("running");
const QString kDone = QStringLiteral("done");
const QString kError = QStringLiteral("error");

bool madeALora(const std::optional<TrainStatus>& status) {
    return status && status->status == kDone && status->produced;
}

// The engine keeps one status and names no run: a run is told from another by all it reports.
bool sameReport(const TrainStatus& a, const TrainStatus& b) {
    return a.status == b.status && a.returncode == b.returncode && a.produced == b.produced &&
           a.log == b.log;
}

}  // namespace

TrainingPanelFlow::TrainingPanelFlow(AppContext& app, ModelToolsState& state, QObject* parent)
    : QObject(parent), m_app(app), m_state(state) {
    connect(&state, &ModelToolsState::trainNameChanged, this,
            &TrainingPanelFlow::clearSettledRefusal);
    connect(&state, &ModelToolsState::trainDatasetChanged, this,
            &TrainingPanelFlow::clearSettledRefusal);
}

void TrainingPanelFlow::clearSettledRefusal() {
    const std::optional<QString>& message = m_state.trainMsg();
    if (!message) return;
    if ((*message == nameRuleText && !nameProblem(m_state.trainName())) ||
        (*message == datasetMissingText && !datasetProblem(m_state.trainDataset())))
        m_state.setTrainMsg(std::nullopt);
}

bool TrainingPanelFlow::resultNotTaken(const std::optional<TrainStatus>& status) const {
    return madeALora(status) && !(m_taken && sameReport(*m_taken, *status));
}

void TrainingPanelFlow::markTaken(const std::optional<TrainStatus>& status) {
    if (madeALora(status)) m_taken = status;
}

QList<DTModel> TrainingPanelFlow::downloadedDTModels(const QList<DTModel>& models) {
    QList<DTModel> out;
    for (const DTModel& model : models)
        if (model.downloaded) out.append(model);
    return out;
}

QList<DTModel> TrainingPanelFlow::downloadedDTModels() const {
    return downloadedDTModels(m_app.engine().dtModels());
}

bool TrainingPanelFlow::canTrain() const {
    return !m_state.trainBase().isEmpty() && !m_state.trainDataset().isEmpty();
}

bool TrainingPanelFlow::isRunning() const {
    const std::optional<TrainStatus>& train = m_app.engine().train();
    return train && train->isRunning();
}

bool TrainingPanelFlow::canStart() const {
    return canTrain() && !isRunning() && !m_state.trainStarting();
}

std::optional<QString> TrainingPanelFlow::nameProblem(const QString& name) {
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    if (allowed.match(name).hasMatch()) return std::nullopt;
    return nameRuleText;
}

std::optional<QString> TrainingPanelFlow::datasetProblem(const QString& path) {
    const QFileInfo info(path);
    if (!path.isEmpty() && info.isAbsolute() && info.isDir()) return std::nullopt;
    return datasetMissingText;
}

void TrainingPanelFlow::offerFirstDownloadedBase() {
    if (!m_state.trainBase().isEmpty()) return;
    const QList<DTModel> downloaded = downloadedDTModels();
    if (!downloaded.isEmpty()) m_state.setTrainBase(downloaded.first().ckpt);
}

void TrainingPanelFlow::panelShown() {
    panelShownTask();
}

QCoro::Task<> TrainingPanelFlow::panelShownTask() {
    offerFirstDownloadedBase();
    const QPointer<TrainingPanelFlow> self(this);
    const QPointer<AppContext> app(&m_app);
    co_await m_app.engine().refreshTrainStatus();
    if (!self || !app) co_return;
    // A job that ended while nothing followed it (another run of the studio started it, or
    // the studio was closed meanwhile) left its LoRA in the engine's library: every model
    // list reads it again, so the LoRA the status line names is offered too. Once: the engine
    // goes on reporting that run until the next one starts.
    const std::optional<TrainStatus> train = m_app.engine().train();
    if (!resultNotTaken(train)) co_return;
    markTaken(train);
    co_await m_app.refreshModelLists();
}

std::optional<QString> TrainingPanelFlow::loraNamed(const QList<LoRAFile>& loras,
                                                    const QString& name) {
    for (const LoRAFile& l : loras)
        if (QFileInfo(l.file).completeBaseName().compare(name, Qt::CaseInsensitive) == 0)
            return l.file;
    return std::nullopt;
}

void TrainingPanelFlow::startTraining(bool dryRun, bool replace) {
    startTrainingTask(dryRun, replace);
}

QCoro::Task<> TrainingPanelFlow::startTrainingTask(bool dryRun, bool replace) {
    const QPointer<TrainingPanelFlow> self(this);
    EngineClient& engine = m_app.engine();
    m_state.setTrainMsg(std::nullopt);

    const QString base = m_state.trainBase();
    const QString dataset = m_state.trainDataset();
    const QString name = m_state.trainName();
    const int steps = m_state.trainSteps();
    const int rank = m_state.trainRank();
    if (auto problem = nameProblem(name)) {
        m_state.setTrainMsg(*problem);
        co_return;
    }
    if (auto problem = datasetProblem(dataset)) {
        m_state.setTrainMsg(*problem);
        co_return;
    }

    if (!dryRun && !replace) {
        // The library as it is now: a run under a name it holds would write over that LoRA.
        m_state.setTrainStarting(true);
        co_await engine.refreshLoras();
        if (!self) co_return;
        m_state.setTrainStarting(false);
        if (const std::optional<QString> file = loraNamed(engine.loras(), name)) {
            emit replaceAsked(*file);
            co_return;
        }
    }

    // The kind of job is remembered before the start's own status read, so the block never
    // words the new job's status by the old job's kind; a refused start puts the old one back.
    const std::optional<bool> previousKind = m_state.trainDryRun();
    m_state.setTrainDryRun(dryRun);
    m_state.setTrainStarting(true);
    std::optional<QString> failure;
    try {
        co_await engine.startTrain(base, dataset, name, steps, rank, dryRun);
    } catch (const EngineError& e) {
        failure = e.detail();
    } catch (const EngineTransportError& e) {
        failure = engine.online() ? e.message() : EngineClient::offlineText();
    } catch (const std::exception&) {
        failure = QStringLiteral("Engine error.");
    }
    if (!self) co_return;
    m_state.setTrainStarting(false);
    if (failure) {
        m_state.setTrainDryRun(previousKind);
        m_state.setTrainMsg(QStringLiteral("Couldn't start training: ") + *failure);
        co_return;
    }

    co_await engine.pollTrain();
    if (!self) co_return;
    // Every model list follows, the LoRA lists with the new LoRA included.
    markTaken(engine.train());
    co_await m_app.refreshModelLists();
}

QCoro::Task<> TrainingPanelFlow::cancel() {
    co_await m_app.engine().cancelTrain();
}

TrainingStatusLine TrainingPanelFlow::statusLine(const std::optional<TrainStatus>& status,
                                                 const std::optional<bool>& dryRun) {
    using Kind = TrainingStatusLine::Kind;
    if (!status) return {};
    if (status->status == kRunning)
        return {Kind::running, QStringLiteral("Training… (may take a while)"), QString()};
    if (status->status == kDone) {
        if (status->produced)
            return {Kind::produced,
                    QStringLiteral("Done — ") + *status->produced +
                        QStringLiteral(" added to the library"),
                    QStringLiteral("checkmark.seal.fill")};
        if (dryRun.value_or(false))
            return {Kind::dryRunOK, QStringLiteral("Dry-run OK (configuration is valid)"),
                    QStringLiteral("checkmark.circle")};
        return {Kind::noLora, QStringLiteral("Training produced no LoRA"),
                QStringLiteral("exclamationmark.triangle.fill")};
    }
    if (status->status == kError)
        return {Kind::error, QStringLiteral("Error"), QStringLiteral("xmark.octagon.fill")};
    return {};
}

TrainingStatusLine TrainingPanelFlow::statusLine() const {
    return statusLine(m_app.engine().train(), m_state.trainDryRun());
}

std::optional<QString> TrainingPanelFlow::logTail(const std::optional<TrainStatus>& status) {
    if (!status || !status->log || status->log->isEmpty()) return std::nullopt;
    QString tail = status->log->right(logTailLength);
    // Never start on the second half of a character that needs two code units.
    if (!tail.isEmpty() && tail.front().isLowSurrogate()) tail.remove(0, 1);
    return tail;
}

}  // namespace kelmora
