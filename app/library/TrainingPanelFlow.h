#pragma once
// The LoRA training panel's work, without widgets: the form's rules, starting a job (a real run
// or a dry run that only checks the configuration), following it every 3 s until the engine no
// longer reports it running, and what the status block says about it.
//
// The engine keeps one training status for the whole studio (the persona editor trains through
// it too). When a job this panel started has ended, the engine's LoRA list and model list are
// read again, so a new LoRA is offered at once.
//
// The name becomes the LoRA's file name on the engine, so it is checked before anything is sent:
// 1 to 64 letters, digits, "_" or "-". The dataset must be an existing folder. Either refusal
// stays under the name field only while it is true: it goes as soon as the name, or the dataset,
// is one that would be taken. The engine writes the LoRA over any file of that name, so a real
// run whose name is already in the library asks first (replaceAsked) and starts only when the
// user says to replace it.
//
// A finished run's LoRA reaches the model lists once: the result of the run this panel followed,
// or the first time the panel finds an unfollowed run done, is remembered as taken, and opening
// the panel again reads the lists again only for another run's result.

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "engine/core/DTModel.h"
#include "engine/core/LoRAFile.h"
#include "engine/core/TrainStatus.h"

namespace kelmora {

class AppContext;
class ModelToolsState;

// The line of the status block for the engine's training status.
struct TrainingStatusLine {
    enum class Kind { none, running, produced, dryRunOK, noLora, error };
    Kind kind = Kind::none;
    QString text;
    QString icon;  // symbol name; empty for the running line, which shows a spinner
    bool operator==(const TrainingStatusLine&) const = default;
};

class TrainingPanelFlow : public QObject {
    Q_OBJECT
public:
    // The status block shows this many characters from the end of the engine's log.
    static constexpr qsizetype logTailLength = 600;
    static constexpr qsizetype maxNameLength = 64;
    // The lines under the name field when a start is refused before anything is sent.
    static inline const QString nameRuleText =
        QStringLiteral("Use 1–64 letters, digits, _ or - for the name.");
    static inline const QString datasetMissingText =
        QStringLiteral("The dataset folder is missing — choose it again.");

    TrainingPanelFlow(AppContext& app, ModelToolsState& state, QObject* parent = nullptr);

    ModelToolsState& state() const { return m_state; }

    // The engine's checkpoints that are on disk, in the engine's order.
    static QList<DTModel> downloadedDTModels(const QList<DTModel>& models);
    QList<DTModel> downloadedDTModels() const;
    // A base and a dataset are chosen (nothing trimmed).
    bool canTrain() const;
    // The engine reports a training job running.
    bool isRunning() const;
    // Both start buttons: a job can be started now.
    bool canStart() const;

    // "Use 1–64 letters, …" for a name the engine would not take as a file name; none when fine.
    static std::optional<QString> nameProblem(const QString& name);
    // Why a dataset path cannot be trained on; none for an existing folder.
    static std::optional<QString> datasetProblem(const QString& path);

    // The first downloaded checkpoint is offered when no base is chosen yet.
    void offerFirstDownloadedBase();
    // The panel came into view: the base is offered as above, and the engine's status is read
    // once; when it tells of a finished run that made a LoRA and whose result was not taken
    // yet, the model lists are read again so the library holds it. Returns at once; the task
    // form is awaitable (tests).
    void panelShown();
    QCoro::Task<> panelShownTask();

    // The library's LoRA that a run named `name` would replace (its file name without
    // extension, case ignored); none when the name is free.
    static std::optional<QString> loraNamed(const QList<LoRAFile>& loras, const QString& name);

    // Starts a job and follows it to its end in a task of its own; returns at once. A real run
    // whose name a LoRA in the library has starts only with `replace`; without it the run
    // stops before anything is sent and replaceAsked names the file.
    void startTraining(bool dryRun, bool replace = false);
    QCoro::Task<> startTrainingTask(bool dryRun, bool replace = false);
    // Asks the engine to stop the running job and reads the status again (failures ignored).
    QCoro::Task<> cancel();

    // What the status block says: running, the produced LoRA, a good dry run, a run that
    // produced nothing, an error, or no line for any other status. Only a job known to be a dry
    // run ends as "Dry-run OK".
    static TrainingStatusLine statusLine(const std::optional<TrainStatus>& status,
                                         const std::optional<bool>& dryRun);
    TrainingStatusLine statusLine() const;
    // The last 600 characters of the log; none without a log or with an empty one.
    static std::optional<QString> logTail(const std::optional<TrainStatus>& status);

signals:
    // A real run would replace `file`, a LoRA in the library: the panel asks the user.
    void replaceAsked(const QString& file);

private:
    // Takes a refusal line back once the field it is about would be taken.
    void clearSettledRefusal();
    // The status tells of a finished run that made a LoRA whose lists were not read yet.
    bool resultNotTaken(const std::optional<TrainStatus>& status) const;
    void markTaken(const std::optional<TrainStatus>& status);

    AppContext& m_app;
    ModelToolsState& m_state;
    // The finished run whose LoRA the model lists were last read for.
    std::optional<TrainStatus> m_taken;
};

}  // namespace kelmora
