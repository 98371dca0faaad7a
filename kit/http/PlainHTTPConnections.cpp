/*
 * Speaks HTTP/1.1 over raw QTcpSockets for plain http URLs and keeps finished connections for
 * reuse. PlainHTTPConnections::send() creates a PlainHTTPCall as a child of the pool and starts
 * it. The call checks and writes the request head, reuses an idle socket for the same host and
 * port or connects a new one, and then feeds arriving bytes through a stage machine: status line,
 * headers, then a length-framed, until-close or chunked body. finish() runs once per call. It
 * records the outcome, then either returns the socket to the pool through keep(), which happens
 * only on success with keep-alive, or aborts it, and emits finished(). Sockets belong to the pool,
 * which holds at most maxIdle of them and drops any that signal while idle.
 */
#include "PlainHTTPConnections.h"

#include <QNetworkProxy>
#include <QPointer>
#include <QTcpSocket>
#include <algorithm>

namespace kelmora {

namespace {

// RFC 9110's token characters: a method or a header name.
bool isToken(QByteArrayView text) {
    // An empty method or header name is refused.
    if (text.isEmpty()) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Control characters, space, DEL and every byte above 127 are refused.
        if (u <= 32 || u >= 127) return false;
        return !QByteArrayView("\"(),/:;<=>?@[\\]{}").contains(c);
    });
}

// Only CR, LF and NUL are refused, so no value can split the head into extra lines.
bool isFieldValue(QByteArrayView text) {
    return !text.contains('\r') && !text.contains('\n') && !text.contains('\0');
}

// Compares the comma-separated items case-insensitively after trimming, so "Keep-Alive, Upgrade"
// contains "keep-alive".
bool hasToken(QByteArrayView list, QByteArrayView token) {
    for (const QByteArray& part : list.toByteArray().split(','))
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// A decimal length with nothing else in it; -1 when it isn't one.
qint64 decimalLength(QByteArrayView text) {
    text = text.trimmed();
    // At most 18 digits, so value * 10 cannot overflow qint64, whose maximum has 19 digits. Signs
    // and inner spaces are refused.
    if (text.isEmpty() || text.size() > 18) return -1;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A chunk's size line (hex digits, then perhaps extensions); -1 when it isn't one.
qint64 chunkSize(QByteArrayView line) {
    qsizetype end = 0;
    while (end < line.size() && std::isxdigit(static_cast<unsigned char>(line[end]))) ++end;
    // At most 15 hex digits, which is 60 bits and fits in qint64. For example, "1a;ext=x" gives
    // 26.
    if (end == 0 || end > 15) return -1;
    const QByteArrayView rest = line.sliced(end);
    // After the digits only an extension or whitespace may follow, so "1g" is refused.
    if (!rest.isEmpty() && rest.front() != ';' && rest.front() != ' ' && rest.front() != '\t')
        return -1;
    bool ok = false;
    const qint64 size = line.first(end).toByteArray().toLongLong(&ok, 16);
    return ok ? size : -1;
}

}  // namespace

// Returns the first match, case-insensitively. An absent header and an empty one both come back
// empty.
QByteArray PlainHTTPResponse::header(QByteArrayView name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

PlainHTTPCall::PlainHTTPCall(PlainHTTPConnections* pool, PlainHTTPRequest request,
                             std::chrono::milliseconds idle, qint64 cap)
    : QObject(pool), m_pool(pool), m_request(std::move(request)), m_cap(std::max<qint64>(0, cap)) {
    // The timer is single-shot and restarted by activity(), so it measures silence, not the total
    // time.
    m_idle.setSingleShot(true);
    m_idle.setInterval(idle);
    // A connection still not made when the limit comes means nobody takes calls there; a
    // silence after it is a slow answer.
    connect(&m_idle, &QTimer::timeout, this, [this] {
        finish(m_stage == Stage::connecting ? Failure::cannotConnect : Failure::timedOut);
    });
}

PlainHTTPCall::~PlainHTTPCall() {
    // Deleted while open: the connection goes with it, answer half-read or not.
    if (!m_finished) detachSocket(false);
}

// finish() ignores repeated calls, so aborting an already finished call changes nothing.
void PlainHTTPCall::abort() {
    finish(Failure::aborted);
}

void PlainHTTPCall::start() {
    const QUrl& url = m_request.url;
    bool valid = url.isValid() &&
                 url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 &&
                 !url.host().isEmpty() && isToken(m_request.method);
    for (const auto& [name, value] : m_request.headers)
        valid = valid && isToken(name) && isFieldValue(value);
    // A refused request finishes inside start(), so send() returns the call already finished and
    // with no socket.
    if (!valid) return finish(Failure::invalidRequest);

    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) target = "/";
    if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray head = m_request.method + ' ' + target + " HTTP/1.1\r\nHost: " +
                      url.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toLatin1() +
                      "\r\n";
    // Host and Content-Length are always written by this code, so the caller's values for them are
    // skipped.
    for (const auto& [name, value] : m_request.headers) {
        if (name.compare("Host", Qt::CaseInsensitive) == 0 ||
            name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            continue;
        head += name + ": " + value + "\r\n";
    }
    // POST, PUT and PATCH announce a length even with an empty body ("Content-Length: 0").
    const bool sendsLength = !m_request.body.isEmpty() || m_request.method == "POST" ||
                             m_request.method == "PUT" || m_request.method == "PATCH";
    if (sendsLength)
        head += "Content-Length: " + QByteArray::number(m_request.body.size()) + "\r\n";
    head += "\r\n";
    m_head = std::move(head);

    // A URL without a port uses 80. A kept socket is already connected, so the request goes out at
    // once.
    if (QTcpSocket* kept = m_pool->takeIdle(url.host(), quint16(url.port(80)))) {
        attach(kept, true);
        writeRequest();
    } else {
        connectNew();
    }
    // Starts the idle limit, which covers the connection, the sending and the wait for the first
    // bytes.
    activity();
}

void PlainHTTPCall::connectNew() {
    // The socket's parent is the pool, not the call, so the socket can outlive the call when it is
    // kept. NoProxy connects straight to the host.
    auto* socket = new QTcpSocket(m_pool);
    socket->setProxy(QNetworkProxy::NoProxy);
    socket->setReadBufferSize(PlainHTTPConnections::readAhead);
    attach(socket, false);
    socket->connectToHost(m_request.url.host(), quint16(m_request.url.port(80)));
}

// Resets the per-connection counters and the buffer, because attach() also runs for the one retry
// on a new connection.
void PlainHTTPCall::attach(QTcpSocket* socket, bool reused) {
    m_socket = socket;
    m_reused = reused;
    m_received = 0;
    m_headBytes = 0;
    m_in.clear();
    m_stage = Stage::connecting;
    connect(socket, &QTcpSocket::connected, this, [this] {
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        writeRequest();
    });
    connect(socket, &QTcpSocket::readyRead, this, &PlainHTTPCall::readAvailable);
    connect(socket, &QTcpSocket::bytesWritten, this, &PlainHTTPCall::activity);
    connect(socket, &QTcpSocket::disconnected, this, &PlainHTTPCall::socketEnded);
    // An error before the connection is made means the host cannot be reached. Later errors are
    // handled like a closed connection.
    connect(socket, &QTcpSocket::errorOccurred, this, [this] {
        if (m_stage == Stage::connecting) return finish(Failure::cannotConnect);
        socketEnded();
    });
}

void PlainHTTPCall::writeRequest() {
    // The stage moves to statusLine before anything is written, so every byte that arrives
    // afterwards is read as the answer.
    m_stage = Stage::statusLine;
    // The body follows the head straight away. Nothing waits for a 100 Continue.
    m_socket->write(m_head);
    if (!m_request.body.isEmpty()) m_socket->write(m_request.body);
    activity();
}

void PlainHTTPCall::activity() {
    if (!m_finished) m_idle.start();
}

void PlainHTTPCall::readAvailable() {
    if (m_finished || !m_socket) return;
    const QByteArray bytes = m_socket->readAll();
    if (bytes.isEmpty()) return;
    // m_received counts every byte from this connection. socketEnded() retries only while it is
    // zero.
    m_received += bytes.size();
    m_in += bytes;
    activity();
    parse();
}

bool PlainHTTPCall::parse() {
    // pos marks what this pass has used of m_in. Those bytes are removed before parse() returns to
    // wait for more.
    qsizetype pos = 0;
    const auto fail = [this](Failure failure) {
        finish(failure);
        return false;
    };
    // The next line of m_in without its line end; false while it hasn't all come.
    const auto nextLine = [this, &pos](QByteArrayView& line) {
        const qsizetype end = m_in.indexOf('\n', pos);
        if (end < 0) return false;
        line = QByteArrayView(m_in).sliced(pos, end - pos);
        if (line.endsWith('\r')) line.chop(1);
        pos = end + 1;
        return true;
    };
    // Keeps the start of a line to wait for the rest, unless it is too long already.
    const auto awaitLine = [this, &pos, &fail] {
        // A partial line already longer than maxHeadBytes is refused instead of buffered.
        if (m_in.size() - pos > PlainHTTPConnections::maxHeadBytes)
            return fail(Failure::badResponse);
        m_in.remove(0, pos);
        return true;
    };
    // Status lines, headers and trailers together are held to maxHeadBytes.
    const auto countHead = [this](QByteArrayView line) {
        // The +1 counts the line feed that nextLine() stripped.
        m_headBytes += line.size() + 1;
        return m_headBytes <= PlainHTTPConnections::maxHeadBytes;
    };
    const auto finishOk = [this, &pos] {
        // Anything after the answer is not a next answer to wait for: the connection goes.
        if (pos < m_in.size()) m_keepAlive = false;
        m_in.clear();
        finish(Failure::none);
        return false;
    };

    // Each stage consumes whole units and continues. A stage returns true when it needs more bytes
    // and false once the call has finished.
    while (!m_finished) {
        switch (m_stage) {
            case Stage::connecting:
                // Bytes that come before the request was written stay in m_in.
                return true;
            case Stage::statusLine:
            case Stage::headers: {
                QByteArrayView line;
                if (!nextLine(line)) return awaitLine();
                if (!countHead(line)) return fail(Failure::badResponse);
                if (m_stage == Stage::statusLine) {
                    // "HTTP/1.1 200 OK", the reason perhaps empty or missing.
                    const auto digit = [&line](qsizetype i) {
                        return std::isdigit(static_cast<unsigned char>(line[i])) != 0;
                    };
                    // "HTTP/1.1 404" (exactly 12 characters) and "HTTP/1.0 200 OK" both pass.
                    const bool shaped = line.size() >= 12 && line.startsWith("HTTP/1.") &&
                                        (line[7] == '0' || line[7] == '1') && line[8] == ' ' &&
                                        digit(9) && digit(10) && digit(11) &&
                                        (line.size() == 12 || line[12] == ' ');
                    if (!shaped) return fail(Failure::badResponse);
                    m_http11 = line[7] == '1';
                    // For "404", this gives 4*100 + 0*10 + 4 = 404.
                    m_response.status =
                        (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
                    // The headers of an interim answer do not carry over into the final one.
                    m_response.headers.clear();
                    m_stage = Stage::headers;
                    continue;
                }
                if (!line.isEmpty()) {
                    // colon <= 0 covers a missing colon and an empty name. A leading space makes
                    // the name fail isToken().
                    const qsizetype colon = line.indexOf(':');
                    // A folded line (starting with a space) is refused, as RFC 9112 allows.
                    if (colon <= 0 || !isToken(line.first(colon)))
                        return fail(Failure::badResponse);
                    // The value is trimmed. Repeated headers are all kept, in order.
                    m_response.headers.append({line.first(colon).toByteArray(),
                                               line.sliced(colon + 1).trimmed().toByteArray()});
                    continue;
                }
                // An empty line ends the head. parseHead() then chooses the framing, or finishes
                // the call on a bad head.
                if (!parseHead()) return false;
                if (m_stage == Stage::statusLine) continue;  // an interim answer
                if (m_framing == Framing::none) return finishOk();
                continue;
            }
            case Stage::body: {
                // A length-framed body takes at most what remains. An until-close body takes
                // everything buffered.
                const qsizetype available = m_in.size() - pos;
                const qint64 take = m_framing == Framing::length
                                        ? std::min<qint64>(available, m_remaining)
                                        : available;
                // The check comes before appending. With a cap of 1000, 900 bytes held and 200
                // arriving, the call ends as tooLarge.
                if (m_response.body.size() + take > m_cap) return fail(Failure::tooLarge);
                m_response.body.append(m_in.constData() + pos, take);
                pos += take;
                if (m_framing == Framing::length) {
                    m_remaining -= take;
                    if (m_remaining == 0) return finishOk();
                }
                m_in.remove(0, pos);
                return true;
            }
            case Stage::chunkSize:
            case Stage::chunkEnd:
            case Stage::trailer: {
                QByteArrayView line;
                if (!nextLine(line)) return awaitLine();
                if (m_stage == Stage::chunkEnd) {
                    // The line after a chunk's data must be empty.
                    if (!line.isEmpty()) return fail(Failure::badResponse);
                    m_stage = Stage::chunkSize;
                } else if (m_stage == Stage::trailer) {
                    if (line.isEmpty()) return finishOk();
                    // Trailer lines count toward maxHeadBytes but are otherwise discarded.
                    if (!countHead(line)) return fail(Failure::badResponse);
                } else {
                    const qint64 size = chunkSize(line);
                    if (size < 0) return fail(Failure::badResponse);
                    // A declared chunk size is checked against the cap before its data arrives.
                    // Size 0 is the last chunk and leads to the trailer.
                    if (size > 0 && m_response.body.size() + size > m_cap)
                        return fail(Failure::tooLarge);
                    m_remaining = size;
                    m_stage = size == 0 ? Stage::trailer : Stage::chunkData;
                }
                continue;
            }
            case Stage::chunkData: {
                // When the chunk is still short, take used all of m_in, so clearing it drops
                // nothing unread.
                const qint64 take = std::min<qint64>(m_in.size() - pos, m_remaining);
                m_response.body.append(m_in.constData() + pos, take);
                pos += take;
                m_remaining -= take;
                if (m_remaining > 0) {
                    m_in.clear();
                    return true;
                }
                m_stage = Stage::chunkEnd;
                continue;
            }
        }
    }
    return false;
}

bool PlainHTTPCall::parseHead() {
    const int status = m_response.status;
    if (status >= 100 && status <= 199) {
        // An interim answer (100 Continue, 103 Early Hints): the real one follows. Nothing here
        // asks to switch protocols, so a 101 is not an answer to this request.
        if (status == 101) {
            finish(Failure::badResponse);
            return false;
        }
        m_stage = Stage::statusLine;
        return true;
    }
    const QByteArray connection = m_response.header("Connection");
    // HTTP/1.1 keeps the connection unless "close" is listed. HTTP/1.0 keeps it only if
    // "keep-alive" is listed.
    m_keepAlive = m_http11 ? !hasToken(connection, "close") : hasToken(connection, "keep-alive");

    const QByteArray transfer = m_response.header("Transfer-Encoding");
    qint64 length = -1;
    // Repeated Content-Length headers must agree: "10" and "10" pass, while "10" and "12" fail.
    // This check runs before the no-body cases too.
    for (const auto& [name, value] : m_response.headers) {
        if (name.compare("Content-Length", Qt::CaseInsensitive) != 0) continue;
        const qint64 given = decimalLength(value);
        if (given < 0 || (length >= 0 && given != length)) {
            finish(Failure::badResponse);
            return false;
        }
        length = given;
    }

    // These answers have no body whatever their headers say. The stage stays at headers, and
    // parse() then finishes the call.
    if (m_request.method == "HEAD" || status == 204 || status == 304) {
        m_framing = Framing::none;
        return true;
    }
    if (!transfer.isEmpty()) {
        const QList<QByteArray> codings = transfer.split(',');
        // Only a last coding of "chunked" frames the body in chunks. Any other coding is read
        // until the server closes.
        if (codings.last().trimmed().compare("chunked", Qt::CaseInsensitive) == 0) {
            m_framing = Framing::chunked;
            m_stage = Stage::chunkSize;
        } else {
            m_framing = Framing::untilClose;
            m_stage = Stage::body;
        }
        // A length beside a transfer coding is ignored, and the connection not used again.
        if (length >= 0 || m_framing == Framing::untilClose) m_keepAlive = false;
        return true;
    }
    // A length announced above the cap fails before any body byte is read.
    if (length > m_cap) {
        finish(Failure::tooLarge);
        return false;
    }
    if (length == 0) {
        m_framing = Framing::none;
        return true;
    }
    if (length > 0) {
        m_framing = Framing::length;
        m_remaining = length;
    } else {
        // With neither a length nor a coding, the body runs until the close, so the connection
        // cannot be reused.
        m_framing = Framing::untilClose;
        m_keepAlive = false;
    }
    m_stage = Stage::body;
    return true;
}

void PlainHTTPCall::socketEnded() {
    if (m_finished || !m_socket) return;
    // Bytes still buffered are parsed first, since they may complete the answer.
    if (m_socket->bytesAvailable() > 0) {
        readAvailable();
        if (m_finished) return;
    }
    if (m_stage == Stage::body && m_framing == Framing::untilClose) {
        m_keepAlive = false;
        return finish(Failure::none);
    }
    // A connection kept from an earlier call that the server had closed, or closed just as the
    // request came: nothing of the answer came back, so the request goes again once, on a new
    // connection.
    if (m_reused && !m_retried && m_received == 0) {
        m_retried = true;
        detachSocket(false);
        connectNew();
        return;
    }
    // Any other close cuts the answer short.
    finish(m_stage == Stage::connecting ? Failure::cannotConnect : Failure::connectionLost);
}

void PlainHTTPCall::finish(Failure failure) {
    if (m_finished) return;
    m_finished = true;
    m_failure = failure;
    m_idle.stop();
    // A failed call exposes no partial status, headers or body.
    if (failure != Failure::none) m_response = {};
    detachSocket(failure == Failure::none && m_keepAlive);
    // finished is emitted only after the socket has been kept or aborted.
    emit finished();
}

void PlainHTTPCall::detachSocket(bool keep) {
    QTcpSocket* socket = m_socket;
    m_socket = nullptr;
    if (!socket) return;
    // Disconnects all of this call's handlers, so later socket signals no longer reach it.
    disconnect(socket, nullptr, this, nullptr);
    // A request still going out (an answer that came before the whole body) would send the rest
    // of its body as the next request: that connection is not kept.
    if (keep && socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() == 0) {
        m_pool->keep(m_request.url.host(), quint16(m_request.url.port(80)), socket);
        return;
    }
    socket->abort();
    socket->deleteLater();
}

PlainHTTPConnections::PlainHTTPConnections(QObject* parent) : QObject(parent) {}

PlainHTTPConnections::~PlainHTTPConnections() {
    // Open calls close their connections before the sockets go with this object.
    qDeleteAll(findChildren<PlainHTTPCall*>(Qt::FindDirectChildrenOnly));
}

PlainHTTPCall* PlainHTTPConnections::send(PlainHTTPRequest request, std::chrono::milliseconds idle,
                                          qint64 cap) {
    // start() can finish the call before send() returns it.
    auto* call = new PlainHTTPCall(this, std::move(request), idle, cap);
    call->start();
    return call;
}

// Finished calls that are still children of the pool are not counted.
int PlainHTTPConnections::openCalls() const {
    const auto calls = findChildren<PlainHTTPCall*>(Qt::FindDirectChildrenOnly);
    return int(std::count_if(calls.begin(), calls.end(),
                             [](const PlainHTTPCall* call) { return !call->isFinished(); }));
}

QTcpSocket* PlainHTTPConnections::takeIdle(const QString& host, quint16 port) {
    // Searches newest first, so the most recently kept socket for that host and port is reused.
    // Stale sockets met along the way are discarded.
    for (qsizetype i = m_idle.size() - 1; i >= 0; --i) {
        if (m_idle[i].port != port || m_idle[i].host.compare(host, Qt::CaseInsensitive) != 0)
            continue;
        QTcpSocket* socket = m_idle.takeAt(i).socket;
        // Removes the drop handlers that keep() connected, since the socket now belongs to a call.
        disconnect(socket, nullptr, this, nullptr);
        // Closed by the server, or holding bytes nobody asked for: not a connection to use.
        if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0)
            return socket;
        socket->abort();
        socket->deleteLater();
    }
    return nullptr;
}

void PlainHTTPConnections::keep(const QString& host, quint16 port, QTcpSocket* socket) {
    // When the pool is full, the oldest kept socket (the front) is dropped to make room.
    if (m_idle.size() >= maxIdle) drop(m_idle.front().socket);
    m_idle.append({host, port, socket});
    // While it waits, anything from the server (its close, or bytes out of turn) ends it.
    const auto end = [this, socket] { drop(socket); };
    connect(socket, &QTcpSocket::disconnected, this, end);
    connect(socket, &QTcpSocket::errorOccurred, this, end);
    connect(socket, &QTcpSocket::readyRead, this, end);
}

void PlainHTTPConnections::drop(QTcpSocket* socket) {
    const auto it = std::find_if(m_idle.begin(), m_idle.end(),
                                 [socket](const Idle& idle) { return idle.socket == socket; });
    // A socket already taken or dropped is ignored, so disconnected and errorOccurred both firing
    // drop it only once.
    if (it == m_idle.end()) return;
    m_idle.erase(it);
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
}

}  // namespace kelmora
