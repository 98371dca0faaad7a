#pragma once
// One-button training of a persona's LoRA on the engine: the persona editor picks a folder of
// face photos; this posts the training job (1000 steps, rank 16, named "persona_<slug>"),
// follows it every 3 s until it stops running, reloads the engine's LoRAs and finds the new
// one. The engine has one training job, which the Training panel shows and can cancel too.
//
// The engine writes the LoRA under the run's name, over any file of that name. A name already in
// the library (another persona whose name gives the same slug, or this persona's earlier
// training) takes the first free "_2", "_3" … after it, so a training never replaces a LoRA.
//
// A status read that fails while the job runs is tried again (a busy engine can miss a poll)
// before the wait gives up. A LoRA is attached only when the job ended "done": the file the
// engine names, else the LoRA whose name without extension is exactly the run's name.
//
//     PersonaTraining::Outcome out = co_await training->run(base, dataset, persona.name);
//
// Main thread only.

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "engine/core/DTModel.h"
#include "engine/core/LoRAFile.h"
#include "engine/core/TrainStatus.h"
#include "kit/Clock.h"

namespace kelmora {

class EngineClient;

class PersonaTraining : public QObject {
    Q_OBJECT

public:
    static constexpr int steps = 1000;
    static constexpr int rank = 16;
    static constexpr double attachedWeight = 0.85;
    // Status reads in a row that may fail before the wait ends.
    static constexpr int readAttempts = 5;

    static inline const QString startingText = QStringLiteral("Starting training…");
    static inline const QString runningText =
        QStringLiteral("Training… You can also follow progress from the Training panel.");
    static inline const QString failedText =
        QStringLiteral("Training failed (check the Training panel log).");
    static inline const QString notFoundText = QStringLiteral(
        "Training finished but no LoRA found; pick one manually from the LoRA list.");

    struct Outcome {
        // The status line to show.
        QString message;
        // The LoRA to attach, when one was made.
        std::optional<QString> lora;
    };

    PersonaTraining(EngineClient& engine, std::shared_ptr<Clock> clock, QObject* parent = nullptr);

    // The checkpoint to train on: the persona's own when it is downloaded, else the first
    // downloaded one; none without any.
    static std::optional<QString> baseFor(const QList<DTModel>& models, const QString& modelCkpt);
    // `name`, or the first of `name`_2, `name`_3 … that no LoRA in `loras` is named (its file
    // name without extension, case ignored).
    static QString freeName(const QString& name, const QList<LoRAFile>& loras);
    // The trained LoRA among the engine's, by the rules above.
    static std::optional<QString> trainedLora(const std::optional<TrainStatus>& last,
                                              const QList<LoRAFile>& loras, const QString& name);

    // Runs one training job to its end; `progress` gets the status line as it changes.
    QCoro::Task<Outcome> run(QString base, QString dataset, QString personaName);

signals:
    void progress(const QString& message);

private:
    EngineClient& m_engine;
    std::shared_ptr<Clock> m_clock;
};

}  // namespace kelmora
