#pragma once
// The generation workflow's part of the window: the run's size and batch controls, the queue of
// job cards, the selected region, and the prompt lists the prompt bar keeps.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>
#include "app/design/GenJob.h"
#include "app/window/WindowEnums.h"

#include "kit/Observable.h"

namespace kelmora {

using ElapsedByModel = QHash<QString, double>;

class GenerationState : public QObject {
    Q_OBJECT
    Q_PROPERTY(int batch READ batch WRITE setBatch NOTIFY batchChanged)
    Q_PROPERTY(bool aspectLocked READ aspectLocked WRITE setAspectLocked NOTIFY aspectLockedChanged)
    Q_PROPERTY(double lockedRatio READ lockedRatio WRITE setLockedRatio NOTIFY lockedRatioChanged)
    Q_PROPERTY(QString sizeTier READ sizeTier WRITE setSizeTier NOTIFY sizeTierChanged)
    Q_PROPERTY(bool showModelPicker READ showModelPicker WRITE setShowModelPicker NOTIFY
                   showModelPickerChanged)
    Q_PROPERTY(kelmora::SettingsTab settingsTab READ settingsTab WRITE setSettingsTab NOTIFY
                   settingsTabChanged)
    Q_PROPERTY(
        QString historySearch READ historySearch WRITE setHistorySearch NOTIFY historySearchChanged)
    Q_PROPERTY(std::optional<QRectF> inpaintRegion READ inpaintRegion WRITE setInpaintRegion NOTIFY
                   inpaintRegionChanged)
    Q_PROPERTY(bool inpainting READ inpainting WRITE setInpainting NOTIFY inpaintingChanged)
    Q_PROPERTY(
        QList<kelmora::GenJob> genQueue READ genQueue WRITE setGenQueue NOTIFY genQueueChanged)
    Q_PROPERTY(kelmora::ElapsedByModel lastElapsed READ lastElapsed WRITE setLastElapsed NOTIFY
                   lastElapsedChanged)
    Q_PROPERTY(QStringList recentPrompts READ recentPrompts WRITE setRecentPrompts NOTIFY
                   recentPromptsChanged)
    Q_PROPERTY(QStringList favoritePrompts READ favoritePrompts WRITE setFavoritePrompts NOTIFY
                   favoritePromptsChanged)
    Q_PROPERTY(std::optional<QString> confirmFastTier READ confirmFastTier WRITE setConfirmFastTier
                   NOTIFY confirmFastTierChanged)
    Q_PROPERTY(
        bool generateArmed READ generateArmed WRITE setGenerateArmed NOTIFY generateArmedChanged)
    Q_PROPERTY(std::optional<QString> fastDownloading READ fastDownloading WRITE setFastDownloading
                   NOTIFY fastDownloadingChanged)
    Q_PROPERTY(std::optional<QString> activeTool READ activeTool WRITE setActiveTool NOTIFY
                   activeToolChanged)

public:
    explicit GenerationState(QObject* parent = nullptr) : QObject(parent) {}

    // Images per run (1 to 8).
    int batch() const { return m_batch; }
    void setBatch(int v) { setIfChanged(this, m_batch, v, &GenerationState::batchChanged); }
    bool aspectLocked() const { return m_aspectLocked; }
    void setAspectLocked(bool v) {
        setIfChanged(this, m_aspectLocked, v, &GenerationState::aspectLockedChanged);
    }
    // Width ÷ height of the last chosen aspect.
    double lockedRatio() const { return m_lockedRatio; }
    void setLockedRatio(double v) {
        setIfChanged(this, m_lockedRatio, v, &GenerationState::lockedRatioChanged);
    }
    // The size control's tier: "s", "n" or "l".
    const QString& sizeTier() const { return m_sizeTier; }
    void setSizeTier(const QString& v) {
        setIfChanged(this, m_sizeTier, v, &GenerationState::sizeTierChanged);
    }
    // The settings panel's model picker popover is open.
    bool showModelPicker() const { return m_showModelPicker; }
    void setShowModelPicker(bool v) {
        setIfChanged(this, m_showModelPicker, v, &GenerationState::showModelPickerChanged);
    }
    const kelmora::SettingsTab& settingsTab() const { return m_settingsTab; }
    void setSettingsTab(const kelmora::SettingsTab& v) {
        setIfChanged(this, m_settingsTab, v, &GenerationState::settingsTabChanged);
    }
    // The history grid's search text.
    const QString& historySearch() const { return m_historySearch; }
    void setHistorySearch(const QString& v) {
        setIfChanged(this, m_historySearch, v, &GenerationState::historySearchChanged);
    }
    // The region selected on the canvas, in image pixels.
    const std::optional<QRectF>& inpaintRegion() const { return m_inpaintRegion; }
    void setInpaintRegion(const std::optional<QRectF>& v) {
        setIfChanged(this, m_inpaintRegion, v, &GenerationState::inpaintRegionChanged);
    }
    // A region edit is running.
    bool inpainting() const { return m_inpainting; }
    void setInpainting(bool v) {
        setIfChanged(this, m_inpainting, v, &GenerationState::inpaintingChanged);
    }
    // The job cards, newest first.
    const QList<kelmora::GenJob>& genQueue() const { return m_genQueue; }
    void setGenQueue(const QList<kelmora::GenJob>& v) {
        setIfChanged(this, m_genQueue, v, &GenerationState::genQueueChanged);
    }
    // Seconds the last finished job of each model took.
    const kelmora::ElapsedByModel& lastElapsed() const { return m_lastElapsed; }
    void setLastElapsed(const kelmora::ElapsedByModel& v) {
        setIfChanged(this, m_lastElapsed, v, &GenerationState::lastElapsedChanged);
    }
    // Read from "recentPrompts" when the window is made.
    const QStringList& recentPrompts() const { return m_recentPrompts; }
    void setRecentPrompts(const QStringList& v) {
        setIfChanged(this, m_recentPrompts, v, &GenerationState::recentPromptsChanged);
    }
    // Read from "favoritePrompts" when the window is made.
    const QStringList& favoritePrompts() const { return m_favoritePrompts; }
    void setFavoritePrompts(const QStringList& v) {
        setIfChanged(this, m_favoritePrompts, v, &GenerationState::favoritePromptsChanged);
    }
    // A speed tier awaiting the download confirmation.
    const std::optional<QString>& confirmFastTier() const { return m_confirmFastTier; }
    void setConfirmFastTier(const std::optional<QString>& v) {
        setIfChanged(this, m_confirmFastTier, v, &GenerationState::confirmFastTierChanged);
    }
    // While a batch run has the photoreal boost's words in the composer: the prompt and negative
    // prompt as the user wrote them, which the run puts back at its end. Anything that takes the
    // composer's words away meanwhile (the private lock) keeps these, not the boosted ones.
    struct UserWords {
        QString prompt;
        QString negativePrompt;
        bool operator==(const UserWords&) const = default;
    };
    const std::optional<UserWords>& wordsUnderBoost() const { return m_wordsUnderBoost; }
    void setWordsUnderBoost(const std::optional<UserWords>& v) { m_wordsUnderBoost = v; }
    // A batch run is under way: set before its first image starts, cleared after its last
    // step.
    bool generateArmed() const { return m_generateArmed; }
    void setGenerateArmed(bool v) {
        setIfChanged(this, m_generateArmed, v, &GenerationState::generateArmedChanged);
    }
    // The speed tier whose accelerator is being downloaded; written by that download.
    const std::optional<QString>& fastDownloading() const { return m_fastDownloading; }
    void setFastDownloading(const std::optional<QString>& v) {
        setIfChanged(this, m_fastDownloading, v, &GenerationState::fastDownloadingChanged);
    }
    // Why a tool that changes the generation settings holds the busy gate ("Variations are
    // being made."); none while no tool holds it. Written only through BusyGate::Lease.
    const std::optional<QString>& activeTool() const { return m_activeTool; }
    void setActiveTool(const std::optional<QString>& v) {
        setIfChanged(this, m_activeTool, v, &GenerationState::activeToolChanged);
    }

    // Images that runs of several images (a batch, variations, a persona's shots or pack) have
    // not started yet: quitting now would not make them. Each run keeps its own share through
    // an ImagesAhead, which takes it back on every way out.
    int imagesAhead() const { return m_imagesAhead; }
    class ImagesAhead {
    public:
        explicit ImagesAhead(GenerationState& state) : m_state(&state) {}
        ~ImagesAhead() { set(0); }
        ImagesAhead(const ImagesAhead&) = delete;
        ImagesAhead& operator=(const ImagesAhead&) = delete;
        // The run's images not started yet.
        void set(int images) {
            if (m_state) m_state->m_imagesAhead += images - m_images;
            m_images = images;
        }

    private:
        QPointer<GenerationState> m_state;
        int m_images = 0;
    };

signals:
    void batchChanged();
    void aspectLockedChanged();
    void lockedRatioChanged();
    void sizeTierChanged();
    void showModelPickerChanged();
    void settingsTabChanged();
    void historySearchChanged();
    void inpaintRegionChanged();
    void inpaintingChanged();
    void genQueueChanged();
    void lastElapsedChanged();
    void recentPromptsChanged();
    void favoritePromptsChanged();
    void confirmFastTierChanged();
    void generateArmedChanged();
    void fastDownloadingChanged();
    void activeToolChanged();

private:
    int m_imagesAhead = 0;
    int m_batch = 1;
    bool m_aspectLocked = false;
    double m_lockedRatio = 1.0;
    QString m_sizeTier = QStringLiteral("n");
    bool m_showModelPicker = false;
    kelmora::SettingsTab m_settingsTab = SettingsTab::basic;
    QString m_historySearch{};
    std::optional<QRectF> m_inpaintRegion{};
    bool m_inpainting = false;
    QList<kelmora::GenJob> m_genQueue{};
    kelmora::ElapsedByModel m_lastElapsed{};
    QStringList m_recentPrompts{};
    QStringList m_favoritePrompts{};
    std::optional<QString> m_confirmFastTier{};
    bool m_generateArmed = false;
    std::optional<UserWords> m_wordsUnderBoost;
    std::optional<QString> m_fastDownloading{};
    std::optional<QString> m_activeTool{};
};

}  // namespace kelmora
