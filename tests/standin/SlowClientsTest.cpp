// Clients that take their time or hold memory: a request that trickles in is cut off, a request
// written a few seconds after connecting is still answered, a crowd of idle connections is let
// go, bodies together stay within their memory budget, and the engine's port is its own.
#include <gtest/gtest.h>

#include <poll.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <memory>
#include <vector>

#include "RawHttp.h"
#include "StandinApi.h"
#include "StandinEngine.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// True once the engine has closed the connection (what it sent before is skipped). Waits at
// most `ms`, sending `trickle` every 200 ms meanwhile when it is not empty.
bool closedByEngine(int fd, int ms, const QByteArray& trickle = {}) {
    QDeadlineTimer deadline(ms);
    QDeadlineTimer nextByte(200);
    do {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, ms == 0 ? 0 : 20) > 0) {
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN)) return true;
        }
        if (!trickle.isEmpty() && nextByte.hasExpired()) {
            if (::send(fd, trickle.constData(), size_t(trickle.size()), MSG_NOSIGNAL) < 0)
                return true;
            nextByte.setRemainingTime(200);
        }
    } while (!deadline.hasExpired());
    return false;
}

// A raw loopback socket to `port`.
int connectTo(quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct Sockets {
    std::vector<int> fds;
    ~Sockets() {
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    }
};

QByteArray head(quint16 port) {
    return "POST /api/cancel HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
           "\r\nContent-Type: application/json\r\n";
}

}  // namespace

TEST(SlowClients, ARequestThatTricklesInIsCutOff) {
    // Every byte comes well within the pause allowed between reads; the request as a whole
    // does not come within its time.
    StandinEngine engine({.extraArgs = {"--request-read-ms", "1500"}});
    Sockets sockets;
    struct Case {
        const char* name;
        QByteArray start;
        QByteArray trickle;
    };
    const Case cases[] = {
        {"headers", head(engine.port()), "X-Slow: 1\r\n"},
        {"body", head(engine.port()) + "Content-Length: 100000\r\n\r\n{\"a\":\"", "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = connectTo(engine.port());
        sockets.fds.push_back(fd);
        ASSERT_GE(fd, 0);
        ASSERT_GT(::send(fd, c.start.constData(), size_t(c.start.size()), MSG_NOSIGNAL), 0);
        EXPECT_TRUE(closedByEngine(fd, 20000, c.trickle));
    }
    // A request sent whole is answered as ever.
    StandinApi api(engine);
    EXPECT_EQ(api.get("/api/status").status, 200);
}

// A client on a busy computer may connect and write its request only seconds later: longer than
// a kept connection may idle between calls, well within the time a request may take to come.
TEST(SlowClients, AFirstRequestWrittenLateAfterConnectingIsAnswered) {
    StandinEngine engine({.extraArgs = {"--request-read-ms", "60000"}});
    RawConnection connection(engine.port());
    ASSERT_TRUE(connection.isOpen());
    // Past the two seconds a kept connection may wait for its next call.
    QThread::sleep(3);
    ASSERT_TRUE(connection.send(
        "GET /api/status HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(engine.port()) +
        "\r\nConnection: close\r\n\r\n"));
    const QByteArray answer = connection.readToEnd();
    EXPECT_EQ(RawConnection::statusCodes(answer), QList<int>{200}) << answer.constData();
}

TEST(SlowClients, ACrowdOfIdleConnectionsIsLetGoAndStatusIsAnswered) {
    StandinEngine engine({.extraArgs = {"--crowded-at", "16"}});
    Sockets sockets;
    for (int i = 0; i < 64; ++i) {
        const int fd = connectTo(engine.port());
        ASSERT_GE(fd, 0);
        sockets.fds.push_back(fd);
        // Half send nothing, half the start of a request.
        if (i % 2) ::send(fd, "GET /api/sta", 12, MSG_NOSIGNAL);
    }
    StandinApi api(engine);
    EXPECT_EQ(api.get("/api/status").status, 200);
    // Connections are let go until fewer than 16 wait; without the crowd rule the idle ones
    // would be held for the two seconds of keep-alive and the others for the five seconds a
    // read may pause.
    std::vector<bool> closed(sockets.fds.size(), false);
    const QDeadlineTimer deadline(1500);
    while (!deadline.hasExpired()) {
        for (std::size_t i = 0; i < sockets.fds.size(); ++i)
            if (!closed[i]) closed[i] = closedByEngine(sockets.fds[i], 0);
        QThread::msleep(20);
    }
    EXPECT_GE(std::count(closed.begin(), closed.end(), true), 64 - 16);
}

TEST(SlowClients, BodiesTogetherStayWithinTheirMemoryBudget) {
    StandinEngine engine({.extraArgs = {"--body-budget", "1000000"}});
    const QByteArray big = "{\"pad\":\"" + QByteArray(700000, 'a') + "\"}";
    const QByteArray request =
        head(engine.port()) + "Content-Length: " + QByteArray::number(big.size()) + "\r\n\r\n";

    // The first body is on its way (half of it sent), so its memory is taken.
    RawConnection first(engine.port());
    ASSERT_TRUE(first.send(request + big.left(big.size() / 2)));
    QThread::msleep(200);
    // A second one is refused before its body is read.
    RawConnection second(engine.port());
    ASSERT_TRUE(second.send(request));
    const QByteArray refused = second.readToEnd();  // the engine closes the connection
    EXPECT_EQ(RawConnection::statusCodes(refused), QList<int>{503});
    EXPECT_TRUE(
        refused.contains("The engine is busy reading other requests; try again in a moment."));

    // Once it is read, the memory is free again.
    ASSERT_TRUE(first.send(big.mid(big.size() / 2)));
    EXPECT_EQ(RawConnection::statusCodes(first.readAnswers(1)), QList<int>{200});
    // The engine gives the memory back just after it answers, so a request at once may still
    // find it taken; within a moment it is accepted.
    QList<int> later;
    for (int attempt = 0; attempt < 50; ++attempt) {
        later = RawConnection::statusCodes(exchange(engine.port(), request.chopped(2), big));
        if (later != QList<int>{503}) break;
        QThread::msleep(40);
    }
    EXPECT_EQ(later, QList<int>{200});
}

TEST(EnginePort, ASecondEngineOnATakenPortRefusesToStartAndNobodyShares) {
    StandinEngine first;
    QTemporaryDir data;
    QProcess second;
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(StandinEngine::programPath(),
                 {"--port", QString::number(first.port()), "--data-dir", data.path()});
    ASSERT_TRUE(second.waitForStarted());
    const bool ended = second.waitForFinished(20000);
    if (!ended) {
        second.kill();
        second.waitForFinished();
    }
    EXPECT_TRUE(ended) << "a second engine runs on the same port";
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(
        second.readAll().contains(QStringLiteral("port %1 is in use").arg(first.port()).toUtf8()));

    // Not even a program asking to share the port may bind it.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(first.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_NE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);

    StandinApi api(first);
    EXPECT_EQ(api.get("/api/status").status, 200);
}
