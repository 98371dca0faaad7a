#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <stdexcept>

#include <httplib.h>

#include <QHostAddress>
#include <QMap>
#include <QTcpServer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace kelmora::test {

// Scans in arrival order, so the first header of that name wins; an empty array also stands for
// absence.
QByteArray RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray& name) const {
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The mutex guards stopping, handlers and received. chunkedSent is atomic because chunk providers
// add to it without the lock.
struct LoopbackServer::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;

    mutable std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;
    QMap<QString, Handler> handlers;
    QList<RecordedRequest> received;
    std::atomic<qint64> chunkedSent{0};

    // Only the method is upper-cased, so key("post", "/v1/images") and key("POST", "/v1/images")
    // both give "POST /v1/images"; paths stay case-sensitive.
    static QString key(const QString& method, const QString& path) {
        return method.toUpper() + QLatin1Char(' ') + path;
    }

    void serve(const httplib::Request& req, httplib::Response& res) {
        RecordedRequest rec;
        rec.method = QString::fromStdString(req.method);
        rec.path = QString::fromStdString(req.path);
        // req.path lacks the query but req.target keeps it: for target "/x?a=1&b=2" the query is
        // "a=1&b=2".
        const auto q = req.target.find('?');
        if (q != std::string::npos) rec.query = QString::fromStdString(req.target.substr(q + 1));
        for (const auto& [k, v] : req.headers)
            rec.headers.append({QByteArray::fromStdString(k), QByteArray::fromStdString(v)});
        rec.body = QByteArray::fromStdString(req.body);
        rec.remotePort = req.remote_port;

        // The handler is copied out under the lock and called after it is released, so other
        // server threads go on recording while a slow handler runs.
        Handler handler;
        {
            std::lock_guard lock(mutex);
            received.append(rec);
            handler = handlers.value(key(rec.method, rec.path));
        }
        ScriptedReply reply =
            handler ? handler(rec)
                    : ScriptedReply{.status = 404, .body = R"({"detail":"not scripted"})"};
        // The wait ends early once the destructor sets stopping and notifies, so a long delay
        // never holds up teardown.
        if (reply.delay.count() > 0) {
            std::unique_lock lock(mutex);
            stopped.wait_for(lock, reply.delay, [this] { return stopping; });
        }
        res.status = reply.status;
        // A scripted Content-Type replaces contentType, which httplib is given as the content
        // type, rather than being sent as a second header.
        for (const auto& [k, v] : reply.headers) {
            if (k.compare("Content-Type", Qt::CaseInsensitive) == 0) {
                reply.contentType = v;
                continue;
            }
            res.set_header(k.toStdString(), v.toStdString());
        }
        // The provider is called again until it reports done. With chunkedBytes 100000 it writes
        // 65536, then 34464, then finishes; with 0 it finishes at once. A failed write returns
        // false and ends the reply.
        if (reply.chunkedBytes >= 0) {
            const qint64 total = reply.chunkedBytes;
            res.set_chunked_content_provider(
                reply.contentType.toStdString(),
                [this, total, sent = qint64(0)](size_t, httplib::DataSink& sink) mutable {
                    static const std::string piece(64 * 1024, 'x');
                    if (sent >= total || stoppingNow()) {
                        sink.done();
                        return true;
                    }
                    const qint64 n = std::min<qint64>(qint64(piece.size()), total - sent);
                    if (!sink.write(piece.data(), size_t(n))) return false;
                    sent += n;
                    chunkedSent += n;
                    return true;
                });
            return;
        }
        res.set_content(reply.body.toStdString(), reply.contentType.toStdString());
    }

    bool stoppingNow() {
        std::lock_guard lock(mutex);
        return stopping;
    }
};

// The ".*" pattern sends every path of each method to serve, so unscripted paths still get
// recorded and answered 404.
LoopbackServer::LoopbackServer() : d(std::make_unique<Impl>()) {
    auto route = [this](const httplib::Request& req, httplib::Response& res) {
        d->serve(req, res);
    };
    d->server.Get(".*", route);
    d->server.Post(".*", route);
    d->server.Put(".*", route);
    d->server.Patch(".*", route);
    d->server.Delete(".*", route);
    d->server.Options(".*", route);
    d->server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    // Binding port 0 lets the system pick a free port with no window for anyone to take it.
    d->port = d->server.bind_to_any_port("127.0.0.1");
    if (d->port <= 0) throw std::runtime_error("loopback server: cannot bind 127.0.0.1");
    // The thread uses d, which stays valid because the destructor joins the thread before d is
    // destroyed.
    d->thread = std::thread([this] { d->server.listen_after_bind(); });
    // stop() does nothing until the accept loop runs, so a server destroyed at once would
    // otherwise wait forever for its thread: return only when it is accepting.
    for (int i = 0; i < 5000 && !d->server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// stopping is set under the lock before notify_all, so a delayed reply cannot miss the wake-up,
// and chunk providers then finish early.
LoopbackServer::~LoopbackServer() {
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->stopped.notify_all();
    d->server.stop();
    if (d->thread.joinable()) d->thread.join();
}

void LoopbackServer::reply(const QString& method, const QString& path, ScriptedReply reply) {
    handle(method, path, [reply](const RecordedRequest&) { return reply; });
}

// The state is shared by every copy of the handler and locked on its own, since server threads may
// call it at once. [A, B] yields A, then B, then B again for every later request.
void LoopbackServer::replies(const QString& method, const QString& path,
                             QList<ScriptedReply> sequence) {
    if (sequence.isEmpty()) throw std::invalid_argument("loopback server: empty reply sequence");
    auto state = std::make_shared<std::pair<std::mutex, QList<ScriptedReply>>>();
    state->second = std::move(sequence);
    handle(method, path, [state](const RecordedRequest&) {
        std::lock_guard lock(state->first);
        return state->second.size() > 1 ? state->second.takeFirst() : state->second.first();
    });
}

// A later call for the same method and path replaces the earlier handler.
void LoopbackServer::handle(const QString& method, const QString& path, Handler handler) {
    std::lock_guard lock(d->mutex);
    d->handlers.insert(Impl::key(method, path), std::move(handler));
}

quint16 LoopbackServer::port() const {
    return quint16(d->port);
}

QString LoopbackServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(d->port);
}

QUrl LoopbackServer::url(const QString& path) const {
    return QUrl(baseUrl() + path);
}

qint64 LoopbackServer::chunkedBytesSent() const {
    return d->chunkedSent.load();
}

QList<RecordedRequest> LoopbackServer::requests() const {
    std::lock_guard lock(d->mutex);
    return d->received;
}

int LoopbackServer::requestCount() const {
    std::lock_guard lock(d->mutex);
    return int(d->received.size());
}

void LoopbackServer::clearRequests() {
    std::lock_guard lock(d->mutex);
    d->received.clear();
}

// The lambda runs once per process. Binding port 0 lets the system choose the port, getsockname
// reads it back, and the socket is never closed.
QUrl closedPortBase() {
    // A port bound for the life of the process and never listened on: a connection to it is
    // refused, and no other program (another test's server, run beside this one) can take it,
    // as it could a port that was merely free a moment ago.
    static const quint16 port = [] {
        const int held = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (held < 0 || ::bind(held, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(held, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no loopback port could be held");
        return quint16(ntohs(address.sin_port));
    }();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

}  // namespace kelmora::test
