#include "core/EngineServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>

#include "core/ConnectionThreads.h"
#include "core/RequestGuard.h"

namespace standin {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a waiting connection looks again at its deadline, which moves when the server
// becomes crowded.
constexpr milliseconds kSlice(50);

// Connections waiting for or reading a request, across the server.
std::atomic<std::size_t> g_waiting{0};

// Counts the connection as waiting or reading while it lives.
class Waiting {
public:
    Waiting() { g_waiting.fetch_add(1); }
    ~Waiting() { end(); }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
    void end() {
        if (m_counted) g_waiting.fetch_sub(1);
        m_counted = false;
    }

private:
    bool m_counted = true;
};

void addressOf(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        port = ntohs(in.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        port = ntohs(in6.sin6_port);
    }
    ip = text;
}

// The connection as cpp-httplib reads and writes it, with every read held to the request's
// deadline. Bytes are read ahead into a buffer (headers are parsed a byte at a time).
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(socket_t sock, const EngineServer::Limits& limits, milliseconds idleRead,
                   milliseconds writeTimeout)
        : m_sock(sock), m_limits(limits), m_idleRead(idleRead), m_writeTimeout(writeTimeout) {}

    // A new request starts being awaited at `since`.
    void startRequest(Clock::time_point since) {
        m_since = since;
        m_waiting.emplace();
    }
    // The request has been read whole (its answer is being written).
    void requestRead() {
        if (m_waiting) m_waiting->end();
    }

    using httplib::Stream::write;

    bool hasBuffered() const { return m_offset < m_length; }
    // A read gave up waiting: the rest of what the client sends cannot be trusted to start a
    // request, so the connection ends.
    bool timedOut() const { return m_timedOut; }

    // Waits for the first byte of the next request, as long as the limits allow.
    bool awaitRequest(milliseconds keepAlive, const std::atomic<socket_t>& listening) {
        const Clock::time_point idleEnd = m_since + keepAlive;
        for (;;) {
            if (hasBuffered()) {
                m_since = Clock::now();
                return true;
            }
            if (listening == INVALID_SOCKET) return false;
            const Clock::time_point end = std::min(idleEnd, deadline());
            const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now());
            // On a busy machine, or in a crowd of new connections, the thread may come to look
            // only after the time has passed: a request whose bytes are there by then is read
            // all the same. A connection that sent nothing goes.
            const int ready = pollFor(POLLIN, std::clamp(left, milliseconds(0), kSlice));
            if (ready < 0) return false;
            if (ready == 0 && left.count() <= 0) return false;
            if (ready > 0) {
                // The request has begun: its reading gets the whole limit from here.
                m_since = Clock::now();
                return true;
            }
        }
    }

    bool is_readable() const override { return hasBuffered() || waitReadable(); }

    bool is_writable() const override { return pollFor(POLLOUT, m_writeTimeout) > 0; }

    ssize_t read(char* ptr, size_t size) override {
        if (!hasBuffered()) {
            if (!waitReadable()) return -1;
            ssize_t n;
            do {
                n = ::recv(m_sock, m_buffer, sizeof m_buffer, 0);
            } while (n < 0 && errno == EINTR);
            if (n <= 0) return n;
            m_offset = 0;
            m_length = std::size_t(n);
        }
        const std::size_t n = std::min(size, m_length - m_offset);
        std::memcpy(ptr, m_buffer + m_offset, n);
        m_offset += n;
        return ssize_t(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        // Only the answer is written, so the request has been read by now.
        requestRead();
        if (!is_writable()) return -1;
        ssize_t n;
        do {
            n = ::send(m_sock, ptr, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getpeername(m_sock, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            addressOf(address, ip, port);
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(m_sock, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            addressOf(address, ip, port);
    }

    socket_t socket() const override { return m_sock; }

private:
    // When the request being awaited must have arrived.
    Clock::time_point deadline() const {
        const bool crowded = g_waiting.load() >= m_limits.crowdedAt;
        return m_since + (crowded ? m_limits.crowdedRead : m_limits.requestRead);
    }

    // Waits for bytes within both the request's deadline and the longest pause between reads.
    bool waitReadable() const {
        const Clock::time_point pauseEnd = Clock::now() + m_idleRead;
        for (;;) {
            const Clock::time_point end = std::min(pauseEnd, deadline());
            const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now());
            if (left.count() <= 0) {
                m_timedOut = true;
                return false;
            }
            const int ready = pollFor(POLLIN, std::min(left, kSlice));
            if (ready != 0) return ready > 0;
        }
    }

    int pollFor(short events, milliseconds timeout) const {
        pollfd fd{m_sock, events, 0};
        int ready;
        do {
            ready = ::poll(&fd, 1, int(timeout.count()));
        } while (ready < 0 && errno == EINTR);
        if (ready > 0 && (fd.revents & (POLLERR | POLLNVAL)) && !(fd.revents & events)) return -1;
        return ready;
    }

    socket_t m_sock;
    const EngineServer::Limits& m_limits;
    milliseconds m_idleRead;
    milliseconds m_writeTimeout;
    Clock::time_point m_since;
    std::optional<Waiting> m_waiting;
    char m_buffer[4096];
    std::size_t m_offset = 0;
    std::size_t m_length = 0;
    mutable bool m_timedOut = false;
};

}  // namespace

EngineServer::EngineServer(Limits limits) : m_limits(limits) {
    setBodyBudget(m_limits.bodyBudget);
}

void EngineServer::raiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

bool EngineServer::process_and_close_socket(socket_t sock) {
    using std::chrono::seconds;
    const milliseconds idleRead =
        seconds(read_timeout_sec_) +
        std::chrono::duration_cast<milliseconds>(std::chrono::microseconds(read_timeout_usec_));
    const milliseconds writeTimeout =
        seconds(write_timeout_sec_) +
        std::chrono::duration_cast<milliseconds>(std::chrono::microseconds(write_timeout_usec_));
    DeadlineStream stream(sock, m_limits, idleRead, writeTimeout);

    // The first request is awaited from the moment the connection was accepted: time spent
    // waiting for a free thread counts, so connections that sent nothing meanwhile go at once.
    // It may take as long as reading a request may (a busy client connects, then writes);
    // later ones, on a connection kept for them, the keep-alive time.
    Clock::time_point since = ConnectionThreads::currentTaskQueuedAt();
    milliseconds idle = m_limits.requestRead;
    bool ok = false;
    for (std::size_t left = keep_alive_max_count_; left > 0; --left) {
        stream.startRequest(since);
        if (!stream.awaitRequest(idle, svr_sock_)) break;
        bool connectionClosed = false;
        ok = process_request(stream, left == 1, connectionClosed, nullptr);
        stream.requestRead();
        releaseBody();
        if (!ok || connectionClosed || stream.timedOut()) break;
        since = Clock::now();
        idle = seconds(keep_alive_timeout_sec_);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

}  // namespace standin
