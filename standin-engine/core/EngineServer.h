#pragma once
// The engine's HTTP server: cpp-httplib's, with the connection handling made robust against
// clients that take their time. cpp-httplib only limits how long one read may wait, so a client
// sending a byte every few seconds holds a connection thread for as long as it likes, and enough
// of them leave nothing to answer "/api/status". Here:
//
//  - A connection's first request must begin within `requestRead` of the moment the connection
//    was accepted, a later one within the keep-alive time (and within `requestRead`) of the end
//    of the previous answer, and its headers and body must then arrive within `requestRead`.
//    Past either the connection is closed. (A client on a busy computer may connect and send
//    its request a few seconds apart; closing its new connection at the short keep-alive time
//    would fail a call to an engine that is there.) A request whose bytes are there when a
//    thread comes to it is read, however late the thread comes.
//  - When `crowdedAt` or more connections are waiting for or reading a request, the limit for
//    idle and reading connections drops to `crowdedRead`, so a flood of slow connections frees
//    its threads within a fraction of a second and real calls get through.
//  - Request bodies together may hold at most `bodyBudget` bytes of memory (RequestGuard.h
//    reserves a body's length before it is read and refuses with 503 past the budget).

#include <httplib.h>

#include <chrono>
#include <cstddef>

namespace standin {

class EngineServer : public httplib::Server {
public:
    struct Limits {
        std::chrono::milliseconds requestRead = std::chrono::seconds(10);
        std::chrono::milliseconds crowdedRead = std::chrono::milliseconds(300);
        std::size_t crowdedAt = 128;
        std::size_t bodyBudget = std::size_t(64) * 1024 * 1024;
    };

    explicit EngineServer(Limits limits);

    const Limits& limits() const { return m_limits; }

    // Raises this process's limit of open files to the most it may have, so that connections
    // are not left unaccepted once a thousand are open.
    static void raiseOpenFileLimit();

private:
    bool process_and_close_socket(socket_t sock) override;

    Limits m_limits;
};

}  // namespace standin
