#pragma once
// The objects that live as long as the studio runs, handed to the window and to every view
// that needs them by constructor: the engine client, the update state, the clock and the
// current studio model.
//
// The studio model is replaced whole when the output folder changes. Views that show it listen
// to modelChanged and read model() again; work that outlives one call (a generation) keeps its
// own copy of the pointer, so a replaced model stays alive until that work is done.

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include <qcoro/qcorotask.h>

#include "UpdaterState.h"
#include "engine/core/EngineClient.h"
#include "kit/Clock.h"
#include "kit/StudioModel.h"

namespace kelmora {

class AppContext : public QObject {
    Q_OBJECT

public:
    // Takes ownership of the engine client; `model` must not be null.
    AppContext(std::unique_ptr<EngineClient> engine, std::shared_ptr<StudioModel> model,
               std::shared_ptr<Clock> clock, QObject* parent = nullptr);
    ~AppContext() override;

    EngineClient& engine() const { return *m_engine; }
    UpdaterState& updater() const { return *m_updater; }
    Clock& clock() const { return *m_clock; }
    const std::shared_ptr<Clock>& sharedClock() const { return m_clock; }

    // The current studio model; never null.
    const std::shared_ptr<StudioModel>& model() const { return m_model; }
    void setModel(std::shared_ptr<StudioModel> model);

    // The output folder chosen in the preferences ("outputRoot"); empty means the default
    // projects root.
    static QString outputRoot();
    // Writes the setting (empty text resets to the default). On a real change the studio
    // rebuilds its model on the new folder and tells the engine (outputRootChanged).
    void setOutputRoot(const QString& path);

    // Work that writes into the output folder besides a generation of the studio model (a region
    // edit) holds the folder while it runs: a folder chosen meanwhile is taken up once the work
    // is done, so its result lands where it started. Move-only; released when it goes.
    class [[nodiscard]] FolderHold {
    public:
        explicit FolderHold(AppContext* context);
        FolderHold(FolderHold&& other) noexcept;
        FolderHold(const FolderHold&) = delete;
        FolderHold& operator=(const FolderHold&) = delete;
        FolderHold& operator=(FolderHold&&) = delete;
        ~FolderHold();

    private:
        QPointer<AppContext> m_context;
    };
    FolderHold holdOutputFolder() { return FolderHold(this); }
    bool outputFolderHeld() const { return m_folderHolds > 0; }

    // The engine's models changed on disk (a download, an import, a training, a Civitai
    // download, a deletion in Storage), wherever that started: reads the engine's lists again
    // so every model list follows — the checkpoints and LoRAs (EngineClient::dtModelsChanged,
    // loraFilesChanged) and the studio model's engine models (engineModelsChanged). Rounds
    // asked for while one runs are joined into one more round. Ends when the lists are read.
    QCoro::Task<> refreshModelLists();

signals:
    void modelChanged();
    void outputRootChanged();
    // A round of refreshModelLists has read every list.
    void modelListsRefreshed();
    // The last hold on the output folder went.
    void outputFolderReleased();

private:
    EngineClient* m_engine;
    UpdaterState* m_updater;
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<StudioModel> m_model;
    // A round of refreshModelLists is running; another was asked for meanwhile.
    bool m_refreshingLists = false;
    bool m_listsDirty = false;
    int m_folderHolds = 0;
};

}  // namespace kelmora
