#pragma once
// The workspace state every view reads and writes: the generation settings, the model catalogue
// (the providers' models plus what the running local engine reports), the projects and the
// selected project's history, and the run state. It is the only place a generation is started
// and where its failure is put into words.
//
// Main thread only. Every property notifies only on a real change (kit/Observable.h), except
// `catalog`, which notifies on every write. Manifests are read and decoded on worker threads
// only; their results are published here.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "Clock.h"
#include "GenerationService.h"
#include "GenerationStore.h"
#include "HistoryReader.h"
#include "KeyStore.h"
#include "Models.h"

namespace kelmora {

class StudioModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(kelmora::ModelCatalog catalog READ catalog WRITE setCatalog NOTIFY catalogChanged)
    Q_PROPERTY(QList<kelmora::ModelInfo> engineModels READ engineModels NOTIFY engineModelsChanged)
    Q_PROPERTY(QString selectedModelID READ selectedModelID WRITE setSelectedModelID NOTIFY
                   selectedModelIDChanged)
    Q_PROPERTY(QString prompt READ prompt WRITE setPrompt NOTIFY promptChanged)
    Q_PROPERTY(QString negativePrompt READ negativePrompt WRITE setNegativePrompt NOTIFY
                   negativePromptChanged)
    Q_PROPERTY(int width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(int height READ height WRITE setHeight NOTIFY heightChanged)
    Q_PROPERTY(QString seedText READ seedText WRITE setSeedText NOTIFY seedTextChanged)
    Q_PROPERTY(int steps READ steps WRITE setSteps NOTIFY stepsChanged)
    Q_PROPERTY(double guidance READ guidance WRITE setGuidance NOTIFY guidanceChanged)
    Q_PROPERTY(std::optional<QString> initImagePath READ initImagePath WRITE setInitImagePath NOTIFY
                   initImagePathChanged)
    Q_PROPERTY(double strength READ strength WRITE setStrength NOTIFY strengthChanged)
    Q_PROPERTY(QList<kelmora::LoRARef> selectedLoras READ selectedLoras WRITE setSelectedLoras
                   NOTIFY selectedLorasChanged)
    Q_PROPERTY(QString scheduler READ scheduler WRITE setScheduler NOTIFY schedulerChanged)
    Q_PROPERTY(
        std::optional<int> dtSampler READ dtSampler WRITE setDtSampler NOTIFY dtSamplerChanged)
    Q_PROPERTY(bool autoDetail READ autoDetail WRITE setAutoDetail NOTIFY autoDetailChanged)
    Q_PROPERTY(QString selectedProject READ selectedProject WRITE setSelectedProject NOTIFY
                   selectedProjectChanged)
    Q_PROPERTY(QStringList projects READ projects WRITE setProjects NOTIFY projectsChanged)
    Q_PROPERTY(QList<kelmora::StoredGeneration> history READ history WRITE setHistory NOTIFY
                   historyChanged)
    Q_PROPERTY(bool isGenerating READ isGenerating WRITE setIsGenerating NOTIFY isGeneratingChanged)
    Q_PROPERTY(bool isQueued READ isQueued WRITE setIsQueued NOTIFY isQueuedChanged)
    Q_PROPERTY(
        std::optional<QString> lastError READ lastError WRITE setLastError NOTIFY lastErrorChanged)

public:
    // While the local engine is busy with another job a run waits this long between attempts,
    // at most busyRetryLimit times.
    static constexpr std::chrono::milliseconds busyRetryDelay{3000};
    static constexpr int busyRetryLimit = 200;

    // A null clock is the system clock; it paces the busy-engine wait and dates derived images.
    StudioModel(GenerationService service, std::shared_ptr<KeyStore> keyStore,
                std::shared_ptr<Clock> clock = nullptr, QObject* parent = nullptr);

    const GenerationService& service() const { return m_service; }
    const std::shared_ptr<KeyStore>& keyStore() const { return m_keyStore; }

    // ---- observable state --------------------------------------------------------------------
    ModelCatalog catalog() const { return m_catalog; }
    void setCatalog(const ModelCatalog& v);  // notifies on every write
    QList<ModelInfo> engineModels() const { return m_engineModels; }
    QString selectedModelID() const { return m_selectedModelID; }
    void setSelectedModelID(const QString& v);
    QString prompt() const { return m_prompt; }
    void setPrompt(const QString& v);
    QString negativePrompt() const { return m_negativePrompt; }
    void setNegativePrompt(const QString& v);
    int width() const { return m_width; }
    void setWidth(int v);
    int height() const { return m_height; }
    void setHeight(int v);
    QString seedText() const { return m_seedText; }
    void setSeedText(const QString& v);
    int steps() const { return m_steps; }
    void setSteps(int v);
    double guidance() const { return m_guidance; }
    void setGuidance(double v);
    std::optional<QString> initImagePath() const { return m_initImagePath; }
    void setInitImagePath(const std::optional<QString>& v);
    double strength() const { return m_strength; }
    void setStrength(double v);
    QList<LoRARef> selectedLoras() const { return m_selectedLoras; }
    void setSelectedLoras(const QList<LoRARef>& v);
    // LoRA files that stay selected but go out with no request: the window withholds the ones
    // its closed private lock hides, so they apply again, as selected, once it opens.
    QSet<QString> withheldLoras() const { return m_withheldLoras; }
    void setWithheldLoras(const QSet<QString>& v) { m_withheldLoras = v; }
    // What a request applies: the selected LoRAs without the withheld files, in order.
    QList<LoRARef> appliedLoras() const;
    QString scheduler() const { return m_scheduler; }
    void setScheduler(const QString& v);
    std::optional<int> dtSampler() const { return m_dtSampler; }
    void setDtSampler(const std::optional<int>& v);
    bool autoDetail() const { return m_autoDetail; }
    void setAutoDetail(bool v);
    QString selectedProject() const { return m_selectedProject; }
    void setSelectedProject(const QString& v);
    QStringList projects() const { return m_projects; }
    void setProjects(const QStringList& v);
    QList<StoredGeneration> history() const { return m_history; }
    void setHistory(const QList<StoredGeneration>& v);
    bool isGenerating() const { return m_isGenerating; }
    void setIsGenerating(bool v);
    bool isQueued() const { return m_isQueued; }
    void setIsQueued(bool v);
    std::optional<QString> lastError() const { return m_lastError; }
    void setLastError(const std::optional<QString>& v);
    // A local run's image in the selected project whose bytes have arrived (imageArrived) while
    // its entry is still being read: the image's file and the size the run asked for. The view
    // that shows the newest image shows this one at once, and the history, once it lists the
    // entry, takes over with the same file. Gone when the run ends (its history published by
    // then) and when another project is selected.
    struct ArrivedImage {
        QString path;
        QSize size;
        bool operator==(const ArrivedImage&) const = default;
    };
    std::optional<ArrivedImage> arrivedImage() const { return m_arrivedImage; }
    // A view that is to show the arrived image but has not taken its pixels yet (their decode
    // still runs) holds the run's history back until it has: the image is painted first, then
    // the history (a big one takes the window a while to take in) is published. The hold is of
    // the image arrived now; releasing it once it is taken (or once the view gives it up) ends
    // it, and a run waits at most arrivedHoldLimit for its holds.
    quint64 holdArrivedImage();
    void releaseArrivedImage(quint64 hold);
    bool isArrivedImageHeld() const { return m_arrivedHolds > 0; }
    static constexpr std::chrono::milliseconds arrivedHoldLimit{500};
    // The local engine answers again: a last error that says it could not be reached
    // ("Network error: Connection refused.") is stale and goes; any other error stays.
    void engineAnswered();
    // A last error that tells of the local engine gone away: it goes, as above, once the
    // engine answers again.
    void setLostEngineError(const QString& text);

    // ---- catalogue ---------------------------------------------------------------------------
    // The cloud models of `catalog` followed by the engine's models, or `catalog` itself while
    // the engine reports none.
    ModelCatalog effectiveCatalog() const;
    std::optional<ModelInfo> selectedModel() const;
    // "" without a selected model, "Ücretsiz" for a model without a price, else "~$0.040".
    QString estimatedCostText() const;
    // The effective catalogue grouped by provider, for the model menus.
    QList<ModelCatalog::Group> groupedModels() const { return effectiveCatalog().grouped(); }

    // Takes the models the running engine reports, one row per model (oneRowPerModel), and
    // keeps the selection valid: a selection that is still offered stays, one whose row was a
    // second name of a listed model moves to that row, else the first local model, else the
    // first model.
    void setEngineModels(const QList<ModelInfo>& models);

    // Takes over `other`'s generation settings as the user left them: the engine's models, the
    // selected model, prompt and negative prompt, size, seed, steps, guidance, input image,
    // strength, LoRAs (the withheld ones too), sampler and auto-detail (a model built for another
    // projects folder starts where the user was). Projects, history and runs stay this model's own.
    void takeSettings(const StudioModel& other);

    // The engine names some models twice: under its own short id ("z-image-turbo", "Z-Image
    // Turbo") and, once downloaded, under the checkpoint's file name ("z_image_turbo_1.0_q6p.ckpt",
    // "Z-Image Turbo 1.0"). Rows whose names agree in their letters and digits and in their
    // trailing release number are one model; a name without a release number is one model with
    // the only release listed under that name, and a model of its own beside two or more ("X",
    // "X 1.5", "X 2.1" stay three rows). The list keeps one row per model, the checkpoint's
    // when there is one (else the first), where the first of them stood. Two different files
    // are never one model (a checkpoint downloaded from Civitai beside the engine's own of the
    // same name): each keeps its row, and the short id goes with the first. `twins` receives
    // each left-out id with the id of the row kept for it.
    static QList<ModelInfo> oneRowPerModel(const QList<ModelInfo>& models,
                                           QHash<QString, QString>* twins = nullptr);

    // ---- keys --------------------------------------------------------------------------------
    // True when a key of at least one character is stored for the provider.
    QCoro::Task<bool> keyStatus(QString provider);
    // Stores the key, or removes it when absent; a refusal of the keyring shows in lastError.
    QCoro::Task<> setKey(std::optional<QString> key, QString provider);
    // The same, answering whether the keyring took it and leaving lastError alone. Both tell
    // keysChanged, whatever the answer.
    QCoro::Task<bool> storeKey(std::optional<QString> key, QString provider);

    // ---- runs and history --------------------------------------------------------------------
    // One generation from the current settings. Never throws: the outcome is left in
    // isGenerating, isQueued, lastError, projects and history. A busy local engine is retried
    // every busyRetryDelay, at most busyRetryLimit times, with isQueued showing the wait.
    QCoro::Task<> generate();
    // The same for a request built earlier (makeRequest), as it stands: a run of several images
    // sends each from the settings it started with, whatever the user has changed since. The
    // model is the one the request names, as the catalogue offers it now.
    QCoro::Task<> generate(GenerationRequest request);

    // The request a run would send for `model` with the current settings.
    GenerationRequest makeRequest(const ModelInfo& model) const;

    // The one user-facing sentence for a generation failure. The service's text is taken as it
    // is, and the sentence closes with a full stop after it, whatever it ends with.
    static QString friendly(const ProviderError& error);
    // A seed as typed: optional sign and ASCII digits only, within 64 bits; else nothing.
    static std::optional<qint64> parseSeed(const QString& text);

    // Reloads the project list and the selected project's history on a worker thread and
    // publishes them here when done (an unreadable manifest is an empty history). A manifest
    // unchanged since the last read is not decoded again. Refreshes may overlap: a result
    // older than one already published is dropped. Reports nothing.
    QCoro::Task<> refresh();
    // Whether the history was last read from the selected project's manifest as `stamp` (its
    // stamp now) finds it: a refresh would read nothing new.
    bool historyReadAt(const ManifestStamp& stamp) const;

    // Records an image a tool has already written into the selected project's folder (on a
    // worker thread), then refreshes. Nothing when it could not be recorded.
    QCoro::Task<std::optional<StoredGeneration>> registerDerived(QString fileName, int width,
                                                                 int height, QString label);
    // The same for an image written into `project`'s folder: the project of the image a tool
    // worked on, which need not be the selected one any more when the tool finishes.
    QCoro::Task<std::optional<StoredGeneration>> registerDerived(QString project, QString fileName,
                                                                 int width, int height,
                                                                 QString label);

    // The same for several images a tool wrote into `project`'s folder at once (the sizes of
    // an ad kit): one write of the manifest, the last image the newest, then one refresh. An
    // entry for each image in the given order, nothing for one that could not be recorded.
    QCoro::Task<QList<std::optional<StoredGeneration>>> registerDerivedImages(
        QString project, QList<ToolImage> images);

    // Where an entry's image lies (in the entry's own project); nothing for a file name that
    // would leave the project folder.
    std::optional<QString> imageURL(const StoredGeneration& entry) const;

    // The newest entries of one project (manifest order), or of every project as of the last
    // refresh (newest first); at most `limit`. Read on a worker thread; of one project only
    // the first `limit` entries are decoded. Unreadable manifests count as empty.
    QCoro::Task<QList<StoredGeneration>> recents(std::optional<QString> project,
                                                 qint64 limit) const;

signals:
    void catalogChanged();
    void engineModelsChanged();
    void selectedModelIDChanged();
    // A key was stored or removed: what keyStatus answers may have changed.
    void keysChanged();
    void promptChanged();
    void negativePromptChanged();
    void widthChanged();
    void heightChanged();
    void seedTextChanged();
    void stepsChanged();
    void guidanceChanged();
    void initImagePathChanged();
    void strengthChanged();
    void selectedLorasChanged();
    void schedulerChanged();
    void dtSamplerChanged();
    void autoDetailChanged();
    void selectedProjectChanged();
    void projectsChanged();
    void historyChanged();
    // The newest entries of a big history a refresh is still decoding (see
    // HistoryReader::Ahead), so views can start on what they will show first. The history itself
    // changes only when the refresh is done.
    void historyAhead(const QList<kelmora::StoredGeneration>& newest);
    // A local run's image as its bytes arrived from the engine, with the path its file has in
    // the project, before its entry is read and the history refreshed: a view that is to show
    // the newest image can decode it meanwhile.
    void imageArrived(const QString& path, const QByteArray& bytes);
    // Before that, the path of the file the engine stored a local run's image in, as soon as
    // its reply names it and while the bytes are fetched: a view that is to show the newest
    // image can read the file meanwhile, and check what it read against imageArrived's bytes.
    void imageNamed(const QString& path);
    // Before that, as a local run's request leaves: the folder the engine stores its image in.
    // A view that is to show the newest image can watch it and read the file as it lands.
    void imageExpected(const QString& folder);
    void arrivedImageChanged();
    // Every hold on the arrived image has been released.
    void arrivedImageReleased();
    void isGeneratingChanged();
    void isQueuedChanged();
    void lastErrorChanged();

private:
    GenerationService m_service;
    std::shared_ptr<KeyStore> m_keyStore;
    std::shared_ptr<Clock> m_clock;

    ModelCatalog m_catalog;
    QList<ModelInfo> m_engineModels;
    // Ids of the engine's second names for a listed model, with the listed model's id.
    QHash<QString, QString> m_engineTwins;
    QString m_selectedModelID;
    QString m_prompt;
    QString m_negativePrompt;
    int m_width = 1024;
    int m_height = 1024;
    QString m_seedText;
    int m_steps = 0;
    double m_guidance = 0;
    std::optional<QString> m_initImagePath;
    double m_strength = 0.6;
    QList<LoRARef> m_selectedLoras;
    QSet<QString> m_withheldLoras;
    QString m_scheduler;
    std::optional<int> m_dtSampler;
    bool m_autoDetail = false;
    QString m_selectedProject;
    QStringList m_projects;
    QList<StoredGeneration> m_history;
    bool m_isGenerating = false;
    bool m_isQueued = false;
    std::optional<QString> m_lastError;
    std::optional<ArrivedImage> m_arrivedImage;
    void setArrivedImage(const std::optional<ArrivedImage>& v);
    // The holds on the arrived image, and which arrival they are of (one more each time the
    // arrived image changes).
    int m_arrivedHolds = 0;
    quint64 m_arrivalSerial = 0;
    // m_lastError says a local run could not reach the engine.
    bool m_lastErrorIsLostEngine = false;

    // A refresh's read, started on a worker; refreshFrom() publishes what it read.
    struct RefreshRead {
        quint64 serial = 0;
        QString project;
        QFuture<HistoryReader::Result> reading;
    };
    // `ahead`: a big history's newest entries are handed on (historyAhead) before the rest.
    RefreshRead startRefreshRead(bool handAhead = true);
    // One generation of `request` with `model`, the run behind both generate().
    QCoro::Task<> runRequest(ModelInfo model, GenerationRequest request);
    QCoro::Task<> refreshFrom(RefreshRead read);

    // Shared with the reads still running on workers.
    std::shared_ptr<HistoryReader> m_historyReader = std::make_shared<HistoryReader>();
    // Refreshes are numbered as they start; the history shows the newest one that has ended.
    quint64 m_refreshes = 0;
    quint64 m_publishedRefresh = 0;
};

}  // namespace kelmora
