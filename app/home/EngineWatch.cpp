#include "EngineWatch.h"

#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

#include "engine/core/EngineClient.h"

namespace kelmora {

EngineWatch::EngineWatch(EngineClient& engine, QObject* parent)
    : QObject(parent), m_engine(engine), m_timer(new QTimer(this)), m_socket(new QTcpSocket(this)) {
    m_timer->setInterval(interval);
    m_socket->setProxy(QNetworkProxy::NoProxy);
    connect(m_timer, &QTimer::timeout, this, &EngineWatch::look);
    // Something answers on the port: the engine is still there.
    connect(m_socket, &QTcpSocket::connected, m_socket, &QTcpSocket::abort);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        m_socket->abort();
        // A connection taken and then closed still means something listens on the port.
        if (error != QAbstractSocket::RemoteHostClosedError) lost();
    });
}

void EngineWatch::start() {
    m_timer->start();
    look();
}

void EngineWatch::stop() {
    m_timer->stop();
    m_socket->abort();
}

bool EngineWatch::running() const {
    return m_timer->isActive();
}

void EngineWatch::look() {
    if (!m_engine.online() || m_socket->state() != QAbstractSocket::UnconnectedState) return;
    const QUrl base = m_engine.base();
    m_socket->connectToHost(base.host(), quint16(base.port(80)));
}

void EngineWatch::lost() {
    // The status request decides: it sets the client offline when the engine does not answer.
    if (m_engine.online()) m_engine.ping();
}

}  // namespace kelmora
