#pragma once
// What the window remembers for its model tools: the Civitai browser's search, key field and
// outcome notice, the Piper voice catalogue with the voices being installed, and the LoRA
// training form with its last start failure. Nothing here is persisted: it lives as long as the
// window, so closing and reopening a panel keeps its drafts.
//
// The Civitai key typed into the browser is held here only until "Save" hands it to the engine;
// it is never written to the settings, a log or an error text.

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <algorithm>
#include <optional>

#include "engine/audio/EngineAudioRecords.h"
#include "kit/Observable.h"

namespace kelmora {

using PiperCatalog = QList<PiperCatalogItem>;
using VoiceIDs = QSet<QString>;

class ModelToolsState : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        QString civitaiQuery READ civitaiQuery WRITE setCivitaiQuery NOTIFY civitaiQueryChanged)
    Q_PROPERTY(QString civitaiType READ civitaiType WRITE setCivitaiType NOTIFY civitaiTypeChanged)
    Q_PROPERTY(QString civitaiTokenInput READ civitaiTokenInput WRITE setCivitaiTokenInput NOTIFY
                   civitaiTokenInputChanged)
    Q_PROPERTY(std::optional<QString> civitaiNotice READ civitaiNotice WRITE setCivitaiNotice NOTIFY
                   civitaiNoticeChanged)
    Q_PROPERTY(kelmora::PiperCatalog piperCatalog READ piperCatalog WRITE setPiperCatalog NOTIFY
                   piperCatalogChanged)
    Q_PROPERTY(kelmora::VoiceIDs piperDownloading READ piperDownloading WRITE setPiperDownloading
                   NOTIFY piperDownloadingChanged)
    Q_PROPERTY(QString trainBase READ trainBase WRITE setTrainBase NOTIFY trainBaseChanged)
    Q_PROPERTY(
        QString trainDataset READ trainDataset WRITE setTrainDataset NOTIFY trainDatasetChanged)
    Q_PROPERTY(int trainSteps READ trainSteps WRITE setTrainSteps NOTIFY trainStepsChanged)
    Q_PROPERTY(int trainRank READ trainRank WRITE setTrainRank NOTIFY trainRankChanged)
    Q_PROPERTY(QString trainName READ trainName WRITE setTrainName NOTIFY trainNameChanged)
    Q_PROPERTY(
        std::optional<QString> trainMsg READ trainMsg WRITE setTrainMsg NOTIFY trainMsgChanged)
    Q_PROPERTY(std::optional<bool> trainDryRun READ trainDryRun WRITE setTrainDryRun NOTIFY
                   trainDryRunChanged)
    Q_PROPERTY(
        bool trainStarting READ trainStarting WRITE setTrainStarting NOTIFY trainStartingChanged)

public:
    // The two kinds of search, as the engine takes them.
    static inline const QString checkpointType = QStringLiteral("Checkpoint");
    static inline const QString loraType = QStringLiteral("LORA");

    // The ranges of the training steppers and their steps.
    static constexpr int minSteps = 1, maxSteps = 5000, stepsStep = 50;
    static constexpr int minRank = 1, maxRank = 128, rankStep = 4;

    explicit ModelToolsState(QObject* parent = nullptr) : QObject(parent) {}

    // ---- Civitai browser ---------------------------------------------------------------------
    const QString& civitaiQuery() const { return m_civitaiQuery; }
    void setCivitaiQuery(const QString& v) {
        setIfChanged(this, m_civitaiQuery, v, &ModelToolsState::civitaiQueryChanged);
    }
    // "Checkpoint" or "LORA".
    const QString& civitaiType() const { return m_civitaiType; }
    void setCivitaiType(const QString& v) {
        setIfChanged(this, m_civitaiType, v, &ModelToolsState::civitaiTypeChanged);
    }
    // The key being typed; cleared once it was handed to the engine.
    const QString& civitaiTokenInput() const { return m_civitaiTokenInput; }
    void setCivitaiTokenInput(const QString& v) {
        setIfChanged(this, m_civitaiTokenInput, v, &ModelToolsState::civitaiTokenInputChanged);
    }
    // The outcome of the last download-and-use; none hides the notice card.
    const std::optional<QString>& civitaiNotice() const { return m_civitaiNotice; }
    void setCivitaiNotice(const std::optional<QString>& v) {
        setIfChanged(this, m_civitaiNotice, v, &ModelToolsState::civitaiNoticeChanged);
    }

    // ---- audio models ------------------------------------------------------------------------
    const PiperCatalog& piperCatalog() const { return m_piperCatalog; }
    void setPiperCatalog(const PiperCatalog& v) {
        setIfChanged(this, m_piperCatalog, v, &ModelToolsState::piperCatalogChanged);
    }
    // Voices whose install this window started and that have not answered yet.
    const VoiceIDs& piperDownloading() const { return m_piperDownloading; }
    void setPiperDownloading(const VoiceIDs& v) {
        setIfChanged(this, m_piperDownloading, v, &ModelToolsState::piperDownloadingChanged);
    }

    // ---- LoRA training -----------------------------------------------------------------------
    // The base checkpoint's file name.
    const QString& trainBase() const { return m_trainBase; }
    void setTrainBase(const QString& v) {
        setIfChanged(this, m_trainBase, v, &ModelToolsState::trainBaseChanged);
    }
    // The dataset folder's path.
    const QString& trainDataset() const { return m_trainDataset; }
    void setTrainDataset(const QString& v) {
        setIfChanged(this, m_trainDataset, v, &ModelToolsState::trainDatasetChanged);
    }
    // Kept within 1…5000.
    int trainSteps() const { return m_trainSteps; }
    void setTrainSteps(int v) {
        setIfChanged(this, m_trainSteps, std::clamp(v, minSteps, maxSteps),
                     &ModelToolsState::trainStepsChanged);
    }
    // Kept within 1…128.
    int trainRank() const { return m_trainRank; }
    void setTrainRank(int v) {
        setIfChanged(this, m_trainRank, std::clamp(v, minRank, maxRank),
                     &ModelToolsState::trainRankChanged);
    }
    const QString& trainName() const { return m_trainName; }
    void setTrainName(const QString& v) {
        setIfChanged(this, m_trainName, v, &ModelToolsState::trainNameChanged);
    }
    // Why the last start did not go through; none once a start is pressed again.
    const std::optional<QString>& trainMsg() const { return m_trainMsg; }
    void setTrainMsg(const std::optional<QString>& v) {
        setIfChanged(this, m_trainMsg, v, &ModelToolsState::trainMsgChanged);
    }
    // Whether the job this window last started was a dry run; none before the first start.
    // A finished job without a LoRA is a good dry run only when it was one.
    const std::optional<bool>& trainDryRun() const { return m_trainDryRun; }
    void setTrainDryRun(const std::optional<bool>& v) {
        setIfChanged(this, m_trainDryRun, v, &ModelToolsState::trainDryRunChanged);
    }
    // A start request is on its way (the buttons wait for its answer).
    bool trainStarting() const { return m_trainStarting; }
    void setTrainStarting(bool v) {
        setIfChanged(this, m_trainStarting, v, &ModelToolsState::trainStartingChanged);
    }

signals:
    void civitaiQueryChanged();
    void civitaiTypeChanged();
    void civitaiTokenInputChanged();
    void civitaiNoticeChanged();
    void piperCatalogChanged();
    void piperDownloadingChanged();
    void trainBaseChanged();
    void trainDatasetChanged();
    void trainStepsChanged();
    void trainRankChanged();
    void trainNameChanged();
    void trainMsgChanged();
    void trainDryRunChanged();
    void trainStartingChanged();
    // The names marked NSFW under "nsfwModels" changed (a Civitai download marked its files);
    // lists that hide marked models read them again.
    void nsfwMarksChanged();

private:
    QString m_civitaiQuery;
    QString m_civitaiType = checkpointType;
    QString m_civitaiTokenInput;
    std::optional<QString> m_civitaiNotice;
    PiperCatalog m_piperCatalog;
    VoiceIDs m_piperDownloading;
    QString m_trainBase;
    QString m_trainDataset;
    int m_trainSteps = 200;
    int m_trainRank = 16;
    QString m_trainName = QStringLiteral("benim_lora");
    std::optional<QString> m_trainMsg;
    std::optional<bool> m_trainDryRun;
    bool m_trainStarting = false;
};

}  // namespace kelmora
