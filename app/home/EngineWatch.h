#pragma once
// Notices, while the home page or the Preferences panel is shown, that the local engine has gone
// away (it crashed or was stopped outside the studio), so the engine banner comes up and the
// engine card turns to "Offline" without the user having to go elsewhere first. Nothing else
// asks the engine while the page just stands there.
//
// Every `interval`, and at once when started, it opens a bare connection to the engine's port
// (no request: the engine's log and request counts stay as they were). Only while the engine
// counts as online, and only when that connection fails, does it ask the engine client to ping,
// which sets the client offline and so brings up the banner. An engine that is already offline
// is shown as such; starting it is the banner's work.
//
//     auto* watch = new EngineWatch(engine, page);
//     watch->start();   // in the page's showEvent
//     watch->stop();    // in its hideEvent

#include <QObject>
#include <chrono>

class QTcpSocket;
class QTimer;

namespace kelmora {

class EngineClient;

class EngineWatch : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds interval{3000};

    explicit EngineWatch(EngineClient& engine, QObject* parent = nullptr);

    // Looks now, then every `interval` until stop().
    void start();
    void stop();
    bool running() const;

private:
    void look();
    void lost();

    EngineClient& m_engine;
    QTimer* m_timer;
    QTcpSocket* m_socket;
};

}  // namespace kelmora
