#pragma once
// Raw HTTP over a loopback socket, for requests no well-behaved client sends (foreign hosts,
// bodies the engine must refuse, several requests on one connection) and for counting what
// comes back on the connection.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QtGlobal>

namespace kelmora::test {

class RawConnection {
public:
    explicit RawConnection(quint16 port) : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd >= 0 &&
            ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        // Reads give up after a while rather than hang a test on a connection left open.
        timeval limit{10, 0};
        if (m_fd >= 0) ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    ~RawConnection() {
        if (m_fd >= 0) ::close(m_fd);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool isOpen() const { return m_fd >= 0; }

    bool send(const QByteArray& bytes) {
        qsizetype sent = 0;
        while (m_fd >= 0 && sent < bytes.size()) {
            const ssize_t n =
                ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += n;
        }
        return sent == bytes.size();
    }

    // Everything until the engine closes the connection (or the read limit passes).
    QByteArray readToEnd() {
        QByteArray out;
        char buffer[4096];
        while (m_fd >= 0) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            out.append(buffer, n);
        }
        return out;
    }

    // Reads until `count` answers in all have begun to arrive on this connection; everything
    // received so far.
    QByteArray readAnswers(int count) {
        char buffer[4096];
        while (m_fd >= 0 && statusCodes(m_received).size() < count) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            m_received.append(buffer, n);
        }
        return m_received;
    }

    // The status codes of the answers in `bytes`, in order.
    static QList<int> statusCodes(const QByteArray& bytes) {
        QList<int> codes;
        static const QRegularExpression line(QStringLiteral("HTTP/1\\.1 (\\d{3}) "));
        auto it = line.globalMatch(QString::fromLatin1(bytes));
        while (it.hasNext()) codes << it.next().captured(1).toInt();
        return codes;
    }

    // The body of the last answer in `bytes`.
    static QByteArray lastBody(const QByteArray& bytes) {
        const qsizetype headersEnd = bytes.lastIndexOf("\r\n\r\n");
        return headersEnd < 0 ? QByteArray() : bytes.mid(headersEnd + 4);
    }

private:
    int m_fd;
    QByteArray m_received;
};

// One request with the given head lines (request line and headers) and body; the engine's
// whole answer on a connection it is asked to close.
inline QByteArray exchange(quint16 port, const QByteArray& head, const QByteArray& body = {}) {
    RawConnection connection(port);
    QByteArray request = head;
    if (!request.endsWith("\r\n")) request += "\r\n";
    request += "Connection: close\r\n\r\n" + body;
    connection.send(request);
    return connection.readToEnd();
}

}  // namespace kelmora::test
