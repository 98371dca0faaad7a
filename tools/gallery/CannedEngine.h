#pragma once
// A tiny engine for window pictures: answers GET requests on 127.0.0.1 from a table of canned
// JSON replies and everything else with 404, on the gallery's own thread, so a window can show
// an online engine with exactly the rows a board wants. A key "POST <path>" answers POSTs to
// that path; an empty reply is never sent, so the request stays waiting.

#include <QByteArray>
#include <QHash>
#include <QTcpServer>
#include <QUrl>

namespace kelmora::gallery {

class CannedEngine : public QObject {
    Q_OBJECT
public:
    // Replies for "/api/status" and "/api/config" are built in; `replies` adds or replaces.
    explicit CannedEngine(QHash<QString, QByteArray> replies, QObject* parent = nullptr);
    QUrl baseUrl() const;

private:
    void serve(QTcpSocket* socket);

    QTcpServer m_server;
    QHash<QString, QByteArray> m_replies;
};

}  // namespace kelmora::gallery
