#pragma once
// The whole studio window (every area registered) on the stand-in engine, shown offscreen,
// with helpers to open a left panel and to give the studio model a key store of the test's.

#include <QCoreApplication>
#include <QDir>
#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QSet>
#include <memory>
#include <utility>

#include <qcoro/qcorofuture.h>

#include "app/prefs/PrefsActions.h"
#include "app/shell/AppContext.h"
#include "app/window/LeftModule.h"
#include "app/window/LeftPanelHost.h"
#include "kit/AppPaths.h"
#include "kit/InMemoryKeyStore.h"
#include "kit/http/NetworkHTTPClient.h"
#include "kit/providers/Providers.h"
#include "tests/app/window/WindowFixture.h"

namespace kelmora::test {

// A keyring that holds keys but refuses every change while `refuse` is set; the providers in
// `empty` answer with an empty key (a keyring item holding no text). While `locked` nothing can
// be read. It counts the questions whether a provider's key is there; while `hold` is set each
// such question waits for `answerHeld()`, as a keyring that is slow to answer or waits for the
// user to unlock it; while `holdWrites` is set, so does each change.
class RefusingKeyStore : public InMemoryKeyStore {
public:
    bool refuse = false;
    bool locked = false;
    bool hold = false;
    bool holdWrites = false;
    QSet<QString> empty;
    QHash<QString, int> asked;
    int waiting() const { return int(m_held.size()); }
    void answerHeld() {
        hold = false;
        holdWrites = false;
        for (const auto& gate : std::exchange(m_held, {})) gate->finish();
    }
    QCoro::Task<std::optional<QString>> key(QString provider) override {
        if (locked) co_return std::nullopt;
        if (empty.contains(provider)) co_return QString();
        co_return co_await InMemoryKeyStore::key(std::move(provider));
    }
    QCoro::Task<Presence> presence(QString provider) override {
        ++asked[provider];
        if (hold) {
            auto gate = std::make_shared<QPromise<void>>();
            gate->start();
            m_held.append(gate);
            co_await gate->future();
        }
        if (locked) co_return Presence::unreadable;
        co_return co_await KeyStore::presence(std::move(provider));
    }
    QCoro::Task<bool> setKey(std::optional<QString> key, QString provider) override {
        if (holdWrites) {
            auto gate = std::make_shared<QPromise<void>>();
            gate->start();
            m_held.append(gate);
            co_await gate->future();
        }
        if (refuse) co_return false;
        co_return co_await InMemoryKeyStore::setKey(std::move(key), std::move(provider));
    }

private:
    QList<std::shared_ptr<QPromise<void>>> m_held;
};

// Every window starts from empty settings, also when the whole program runs in one process.
struct ClearedSettings {
    ClearedSettings() { QSettings().clear(); }
};

struct PrefsWindow : ClearedSettings, WindowFixture {
    std::shared_ptr<RefusingKeyStore> keys = std::make_shared<RefusingKeyStore>();

    // The studio model over a key store of the test's: `keys`, unless another is given;
    // `engineOptions`: how the stand-in engine runs (one made before a route was added, say).
    explicit PrefsWindow(std::shared_ptr<KeyStore> store = nullptr,
                         StandinEngine::Options engineOptions = {})
        : WindowFixture(false, std::move(engineOptions)) {
        if (!store) store = keys;
        Providers::Options options;
        options.engineBaseURL = QUrl(engine.baseUrl());
        options.clock = clock;
        auto registry = Providers::makeRegistry(store, NetworkHTTPClient::makeDefault(), options);
        app->context().setModel(std::make_shared<StudioModel>(
            GenerationService(registry, GenerationStore(AppPaths::projectsRoot())), store, clock));
        state().workspace().setShowHome(false);
        app->window().resize(1080, 720);
        app->window().show();
        settle();
    }
    void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        view().leftModule()->panelHost()->settle();
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    }
    void open(LeftPanel panel) {
        state().workspace().setLeftPanel(panel);
        state().workspace().setShowLeftPanel(true);
        settle();
    }
    StudioModel& model() { return view().model(); }
    EngineClient& client() { return view().engine(); }
    PrefsActions& prefs() { return *view().findChild<PrefsActions*>(); }
    template <class Panel>
    Panel* panel() {
        for (Panel* p : view().findChildren<Panel*>())
            if (p->isVisible()) return p;
        return nullptr;
    }
};

}  // namespace kelmora::test
