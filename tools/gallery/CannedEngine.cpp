/*
 * Serves canned JSON over HTTP on the loopback interface. The constructor adds default status and
 * config replies unless the table already has them, listens on a port the system picks, and routes
 * each accepted socket's readyRead to serve. serve gathers bytes for each socket until the headers
 * and any declared body have arrived. It then looks the reply up by path or by "POST path", writes
 * one response and closes. Sockets delete themselves once disconnected.
 */
#include "CannedEngine.h"

#include <QTcpSocket>

namespace kelmora::gallery {

CannedEngine::CannedEngine(QHash<QString, QByteArray> replies, QObject* parent)
    : QObject(parent), m_replies(std::move(replies)) {
    // Checked first so that an entry the caller passed for the same path wins over the default.
    if (!m_replies.contains(QStringLiteral("/api/status")))
        m_replies.insert(QStringLiteral("/api/status"), R"({"status":"ok","busy":false})");
    if (!m_replies.contains(QStringLiteral("/api/config")))
        m_replies.insert(QStringLiteral("/api/config"),
                         R"({"models":[{"id":"z-image-turbo","label":"Z-Image Turbo"}]})");
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // Drains every pending connection, since one newConnection signal can stand for several.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QUrl CannedEngine::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

void CannedEngine::serve(QTcpSocket* socket) {
    // Partial input is kept in the socket's "request" property, so bytes from successive readyRead
    // calls join up.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    const qsizetype headerEnd = request.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        socket->setProperty("request", request);
        return;
    }
    // Bodies are never looked at, but they are read to the end before answering.
    qsizetype length = 0;
    // Header lines are split on '\n', so each keeps its '\r', which trimmed removes. mid(15) skips
    // the 15 characters of "content-length:", a value that does not parse gives 0, and a later
    // header replaces an earlier one.
    for (const QByteArray& line : request.left(headerEnd).split('\n'))
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    // If the headers end at 100 and the length is 20, 124 bytes must be in before an answer is
    // sent.
    if (request.size() < headerEnd + 4 + length) {
        socket->setProperty("request", request);
        return;
    }
    socket->setProperty("request", QByteArray());
    const QList<QByteArray> first = request.left(request.indexOf("\r\n")).split(' ');
    // QUrl's path drops any query, so "GET /api/status?x=1" looks up "/api/status".
    const QString path = QUrl(QString::fromLatin1(first.value(1))).path();
    const QString key = first.value(0) == "POST" ? QStringLiteral("POST ") + path : path;
    const bool known =
        (first.value(0) == "GET" || first.value(0) == "POST") && m_replies.contains(key);
    const QByteArray body = known ? m_replies.value(key) : QByteArray(R"({"detail":"Not here."})");
    if (known && body.isEmpty()) return;  // held: the caller keeps waiting
    QByteArray reply = known ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n";
    reply +=
        "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
        "\r\nConnection: close\r\n\r\n" + body;
    socket->write(reply);
    socket->disconnectFromHost();
}

}  // namespace kelmora::gallery
