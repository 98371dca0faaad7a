#pragma once
// The studio application: the objects that live as long as the process (engine client, update
// state, update checker), the studio model with its chain of collaborators, the one window,
// the start-up refresh against the local engine and the rebuild of the model when the output
// folder changes.
//
//     QApplication qt(argc, argv);
//     AppPaths::setUpApplicationIdentity();
//     Theme::apply(qt);
//     KelmoraApp studio;
//     studio.show();
//     return qt.exec();
//
// The engine is told where the projects are whenever it connects and whenever the output
// folder changes (the reset to the default included), so it always writes where the studio
// reads.

#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>

#include <qcoro/qcorotask.h>

#include "engine/core/EngineClient.h"
#include "kit/Clock.h"
#include "kit/StudioModel.h"
#include "kit/http/HTTPClient.h"

namespace kelmora {

class AppContext;
class StudioWindow;
class UpdateChecker;

class KelmoraApp : public QObject {
    Q_OBJECT

public:
    struct Options {
        // Where the local engine answers; the engine client and the local provider share it.
        QUrl engineBase = EngineClient::defaultBase();
        // Null: the system clock.
        std::shared_ptr<Clock> clock;
        // Fetches the update feed; null: a network client.
        std::shared_ptr<HTTPClient> updateHTTP;
        // The running version; empty: the application's own version.
        QString version;
    };

    KelmoraApp();
    explicit KelmoraApp(Options options, QObject* parent = nullptr);
    ~KelmoraApp() override;

    // A new studio model with every collaborator made anew: the keyring key store, the HTTP
    // client of the providers, the provider registry, the generation store on the projects
    // root as resolved now, and the generation service.
    static std::shared_ptr<StudioModel> buildModel(
        const QUrl& engineBase = EngineClient::defaultBase());

    AppContext& context() const { return *m_context; }
    StudioWindow& window() const { return *m_window; }
    UpdateChecker& updateChecker() const { return *m_updates; }

    // Shows the window filling its screen; the start-up refresh and the first update check
    // run once its content is on screen. Closing the window quits the studio.
    void show();

    // The start-up refresh: tell the engine the projects root, reload projects and history,
    // take the engine's models into the catalogue, reload its checkpoints and LoRAs. Each step
    // works on the model that is current when it begins. Never throws.
    QCoro::Task<> startUp();

    // After the output folder changed: tell the engine, build a new model on the folder as
    // now resolved, refresh it and give it the engine's models. Checkpoints and LoRAs stay.
    // When the folder changes again before the refresh ends, only the newest model is kept.
    QCoro::Task<> applyOutputRoot();

    // Tells the engine the projects root as resolved now. Calls never overlap: one that comes
    // while another is on its way waits for it, and the folder is sent once more when it
    // changed meanwhile, so the engine ends on the latest folder.
    QCoro::Task<> tellEngineOutputRoot();

    // The menu's "Check for Updates…": checks now and says what it found.
    void checkForUpdates();

signals:
    // A tellEngineOutputRoot() round has ended.
    void engineOutputRootSent();

private:
    QCoro::Task<> runFirstShow();
    QCoro::Task<> runUserUpdateCheck();

    Options m_options;
    AppContext* m_context;
    UpdateChecker* m_updates;
    std::unique_ptr<StudioWindow> m_window;
    bool m_sendingRoot = false;
    bool m_rootDirty = false;
    quint64 m_modelRound = 0;
    bool m_checkingUpdates = false;
};

}  // namespace kelmora
