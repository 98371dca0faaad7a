/*
 * Static helpers choose the base checkpoint, a free run name and the resulting LoRA; run() chains
 * them around the engine calls: refresh the LoRAs, start the job, poll its status on the injected
 * clock, refresh the LoRAs again and pick the file. Because run() suspends between engine calls,
 * it holds QPointers to itself and to the engine plus its own share of the clock, and checks the
 * engine after each await; an engine gone mid-run ends with notFoundText. progress is emitted only
 * while this object still exists.
 */
#include "PersonaTraining.h"

#include <QFileInfo>
#include <QPointer>
#include <chrono>

#include "InfluencerRules.h"
#include "engine/core/EngineClient.h"
#include "engine/core/EngineError.h"

namespace kelmora {

PersonaTraining::PersonaTraining(EngineClient& engine, std::shared_ptr<Clock> clock,
                                 QObject* parent)
    : QObject(parent), m_engine(engine), m_clock(std::move(clock)) {}

std::optional<QString> PersonaTraining::baseFor(const QList<DTModel>& models,
                                                const QString& modelCkpt) {
    const QList<DTModel> installed = InfluencerRules::installedModels(models);
    if (installed.isEmpty()) return std::nullopt;
    // An empty modelCkpt never matches, so it falls through to the first installed checkpoint.
    for (const DTModel& m : installed)
        if (!modelCkpt.isEmpty() && m.ckpt == modelCkpt) return m.ckpt;
    return installed.first().ckpt;
}

QString PersonaTraining::freeName(const QString& name, const QList<LoRAFile>& loras) {
    const auto taken = [&loras](const QString& candidate) {
        for (const LoRAFile& l : loras)
            if (QFileInfo(l.file).completeBaseName().compare(candidate, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    if (!taken(name)) return name;
    // The loop ends because only finitely many names are taken; e.g. "persona_ana" taken by
    // "Persona_Ana.safetensors" yields "persona_ana_2".
    for (int n = 2;; ++n) {
        const QString candidate = name + QLatin1Char('_') + QString::number(n);
        if (!taken(candidate)) return candidate;
    }
}

std::optional<QString> PersonaTraining::trainedLora(const std::optional<TrainStatus>& last,
                                                    const QList<LoRAFile>& loras,
                                                    const QString& name) {
    // Any status other than "done" gives no LoRA, even when a matching file exists.
    if (!last || last->status != QLatin1String("done")) return std::nullopt;
    if (last->produced) {
        // `produced` may carry a folder; only its file name is compared, case included.
        const QString produced = QFileInfo(*last->produced).fileName();
        for (const LoRAFile& l : loras)
            if (l.file == produced) return l.file;
    }
    // This fallback match is case-sensitive, unlike the one in freeName.
    for (const LoRAFile& l : loras)
        if (QFileInfo(l.file).completeBaseName() == name) return l.file;
    return std::nullopt;
}

QCoro::Task<PersonaTraining::Outcome> PersonaTraining::run(QString base, QString dataset,
                                                           QString personaName) {
    const QPointer<PersonaTraining> self(this);
    const QPointer<EngineClient> engine(&m_engine);
    const std::shared_ptr<Clock> clock = m_clock;
    // The library as it is now, so the run's name is one no LoRA has.
    co_await m_engine.refreshLoras();
    if (!engine) co_return Outcome{notFoundText, std::nullopt};
    const QString name = freeName(InfluencerRules::trainingName(personaName), engine->loras());
    try {
        co_await engine->startTrain(base, dataset, name, steps, rank, false);
    } catch (const EngineError& e) {
        co_return Outcome{QStringLiteral("Couldn't start training: ") + e.detail(), std::nullopt};
    } catch (const std::exception& e) {
        co_return Outcome{QStringLiteral("Couldn't start training: ") + QString::fromUtf8(e.what()),
                          std::nullopt};
    }
    // The status read right after the start needs no wait, and its absence counts toward nothing
    // until the loop reads again.
    if (self) emit progress(runningText);

    // Follow the job; a failed read is tried again a few times before the wait ends.
    std::optional<TrainStatus> last = engine ? engine->train() : std::nullopt;
    int misses = 0;
    // The wait ends when the engine is gone, when a read status no longer runs, or after
    // readAttempts failed reads in a row: with 5 and 3 s sleeps, about 15 s without a reading.
    while (engine && (!last || last->isRunning()) && misses < readAttempts) {
        co_await clock->sleep(std::chrono::seconds(3));
        if (!engine) break;
        co_await engine->refreshTrainStatus();
        if (!engine) break;
        const std::optional<TrainStatus> read = engine->train();
        // A successful read resets the count, so only failures in a row end the wait.
        if (read) {
            last = read;
            misses = 0;
        } else {
            ++misses;
        }
    }
    if (!engine) co_return Outcome{notFoundText, std::nullopt};
    co_await engine->refreshLoras();
    if (!engine) co_return Outcome{notFoundText, std::nullopt};

    // A job still running when the reads gave out reaches trainedLora, which returns none, so it
    // ends with notFoundText rather than failedText.
    if (last && last->status == QLatin1String("error")) co_return Outcome{failedText, std::nullopt};
    const std::optional<QString> lora = trainedLora(last, engine->loras(), name);
    if (!lora) co_return Outcome{notFoundText, std::nullopt};
    co_return Outcome{
        QStringLiteral("✓ LoRA trained, attached, and saved: ") + *lora + QLatin1Char('.'), lora};
}

}  // namespace kelmora
