// What the stand-in engine accepts before any route runs: its own loopback host and port only,
// no browser pages, JSON bodies with a length and within the limits; and that it keeps
// answering with many connections open, on one connection for many calls.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <vector>

#include "RawHttp.h"
#include "StandinApi.h"
#include "StandinEngine.h"
#include "kit/Json.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// Builds a Host line for the engine's own loopback address and port, with its closing CRLF, so it
// can be placed among other header lines wherever a request must pass the host check.
QByteArray hostLine(quint16 port) {
    return "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
}

// Parses the last answer's body as JSON and returns its "detail" string; a body that is not a JSON
// object, or has no "detail", gives an empty result, so one emptiness check catches both.
QByteArray jsonDetail(const QByteArray& answer) {
    return QJsonDocument::fromJson(RawConnection::lastBody(answer))
        .object()
        .value("detail")
        .toString()
        .toUtf8();
}

}  // namespace

TEST(StandinGuard, AnswersOnlyItsOwnAddressAndNoWebPage) {
    StandinEngine engine;
    const QByteArray port = QByteArray::number(engine.port());
    // One above the engine's port, so the address is loopback but the port is wrong.
    const QByteArray otherPort = QByteArray::number(engine.port() + 1);
    const struct {
        const char* name;
        QByteArray headers;
        int status;
    } cases[] = {
        {"own address", "Host: 127.0.0.1:" + port, 200},
        {"own name", "Host: localhost:" + port, 200},
        {"own name in capitals", "Host: LOCALHOST:" + port, 200},
        {"a rebound web host", "Host: evil.example:" + port, 403},
        {"a rebound web host without port", "Host: evil.example", 403},
        {"loopback without the port", "Host: 127.0.0.1", 403},
        {"loopback on another port", "Host: 127.0.0.1:" + otherPort, 403},
        {"another loopback address", "Host: 127.0.0.2:" + port, 403},
        {"no host", "", 403},
        {"two hosts", "Host: 127.0.0.1:" + port + "\r\nHost: evil.example", 403},
        {"a web page", "Host: 127.0.0.1:" + port + "\r\nOrigin: http://evil.example", 403},
        {"a sandboxed page", "Host: 127.0.0.1:" + port + "\r\nOrigin: null", 403},
        {"the engine's own page address",
         "Host: 127.0.0.1:" + port + "\r\nOrigin: http://127.0.0.1:" + port, 403},
    };
    for (const auto& c : cases) {
        QByteArray head = "GET /api/status HTTP/1.1\r\n";
        // A case with empty headers sends no Host line at all, which is the "no host" case; the
        // others get their closing CRLF here.
        if (!c.headers.isEmpty()) head += c.headers + "\r\n";
        const QByteArray answer = exchange(engine.port(), head);
        // statusCodes lists every status line found, so comparing with a one-element list also
        // proves exactly one answer came back.
        EXPECT_EQ(RawConnection::statusCodes(answer), QList<int>{c.status}) << c.name;
        if (c.status != 200) {
            // Every refusal must carry a non-empty JSON detail as well as its status.
            EXPECT_FALSE(jsonDetail(answer).isEmpty()) << c.name;
        }
    }

    // A refused call changes nothing: the output folder a web page asks for is never made.
    const QString elsewhere = engine.outputRoot() + "/elsewhere";
    // The body asks for a folder under the output root; had either refused POST reached its route,
    // that folder would exist and the check at the end would fail.
    const QByteArray body = json::compactBytes(QJsonObject{{"path", elsewhere}});
    // Two separate reasons for refusal: a foreign Host, and the right Host with an Origin.
    for (const QByteArray& headers :
         {"Host: evil.example:" + port, "Host: 127.0.0.1:" + port + "\r\nOrigin: http://a.b"}) {
        const QByteArray answer =
            exchange(engine.port(),
                     "POST /api/config/output HTTP/1.1\r\n" + headers +
                         "\r\nContent-Type: application/json\r\nContent-Length: " +
                         QByteArray::number(body.size()),
                     body);
        EXPECT_EQ(RawConnection::statusCodes(answer), QList<int>{403});
    }
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
}

// Content-Type is matched case-insensitively, and parameters such as a charset are allowed, but a
// type that only starts like JSON (application/jsonp) gets 415. A missing length with chunking
// gets 411, and a malformed or repeated length gets 400.
TEST(StandinGuard, BodiesMustBeJsonSentWithTheirLength) {
    StandinEngine engine;
    const QByteArray host = hostLine(engine.port());
    const QByteArray json = R"({})";
    // Sends a POST to /api/cancel with the right host, appending the case's headers and passing
    // the body separately.
    auto post = [&](const QByteArray& headers, const QByteArray& body) {
        return exchange(engine.port(), "POST /api/cancel HTTP/1.1\r\n" + host + headers, body);
    };
    // A length of 2 matches the two bytes of "{}".
    const QByteArray length = "Content-Length: 2\r\n";
    const struct {
        const char* name;
        QByteArray answer;
        int status;
    } cases[] = {
        {"JSON", post("Content-Type: application/json\r\n" + length, json), 200},
        {"JSON with a charset",
         post("Content-Type: application/json; charset=utf-8\r\n" + length, json), 200},
        {"JSON in capitals", post("Content-Type: Application/JSON\r\n" + length, json), 200},
        {"no body and no type", post("Content-Length: 0\r\n", {}), 200},
        {"no body and no length", post({}, {}), 200},
        {"plain text", post("Content-Type: text/plain\r\n" + length, json), 415},
        {"a form", post("Content-Type: application/x-www-form-urlencoded\r\n" + length, json), 415},
        {"no type", post(length, json), 415},
        {"JSON-like type", post("Content-Type: application/jsonp\r\n" + length, json), 415},
        {"chunked",
         post("Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n",
              "2\r\n{}\r\n0\r\n\r\n"),
         411},
        {"a length that is not a number",
         post("Content-Type: application/json\r\nContent-Length: 2x\r\n", json), 400},
        {"two lengths", post("Content-Type: application/json\r\n" + length + length, json), 400},
        {"a body on a GET",
         exchange(
             engine.port(),
             "GET /api/status HTTP/1.1\r\n" + host + "Content-Type: application/json\r\n" + length,
             json),
         400},
    };
    // The answers were all taken while building the cases, so this loop only checks each one's
    // status and detail.
    for (const auto& c : cases) {
        EXPECT_EQ(RawConnection::statusCodes(c.answer), QList<int>{c.status}) << c.name;
        if (c.status != 200) {
            EXPECT_FALSE(jsonDetail(c.answer).isEmpty()) << c.name;
        }
    }
}

// Each refused request carries, as its body, a complete second request that would make the output
// folder; the test passes only if that body is dropped or the connection closed, never parsed as a
// request.
TEST(StandinGuard, ARefusedBodyIsNeverTakenForTheNextRequest) {
    // A web page can post any text as a form; were its body read as a second request on the
    // same connection, that request would carry the right host and no origin.
    StandinEngine engine;
    const QString elsewhere = engine.outputRoot() + "/smuggled";
    const QByteArray inner = json::compactBytes(QJsonObject{{"path", elsewhere}});
    const QByteArray smuggled =
        "POST /api/config/output HTTP/1.1\r\n" + hostLine(engine.port()) +
        "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(inner.size()) +
        "\r\n\r\n" + inner;
    const struct {
        const char* name;
        QByteArray head;
        int status;
    } cases[] = {
        {"a plain-text post", "POST /api/cancel HTTP/1.1\r\nContent-Type: text/plain\r\n", 415},
        {"a web page's JSON post",
         "POST /api/cancel HTTP/1.1\r\nContent-Type: application/json\r\nOrigin: http://a.b\r\n",
         403},
        {"a GET with a body", "GET /api/status HTTP/1.1\r\n", 400},
        {"a chunked post",
         "POST /api/cancel HTTP/1.1\r\nContent-Type: application/json\r\n"
         "Transfer-Encoding: chunked\r\n",
         411},
    };
    for (const auto& c : cases) {
        // For the chunked case the smuggled request is sent as one chunk, its size in hex,
        // followed by the closing zero-length chunk; the other cases send it raw under a
        // Content-Length.
        const bool chunked = c.head.contains("chunked");
        const QByteArray body =
            chunked ? QByteArray::number(smuggled.size(), 16) + "\r\n" + smuggled + "\r\n0\r\n\r\n"
                    : smuggled;
        // Every case has the right Host, so its refusal comes only from its type, its origin, a
        // body on a GET, or chunking.
        QByteArray request = c.head + hostLine(engine.port());
        if (!chunked) request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        request += "\r\n" + body;
        // A fresh connection for each case keeps an answer from one case out of the next.
        RawConnection connection(engine.port());
        ASSERT_TRUE(connection.send(request)) << c.name;
        // The connection stays open (kept alive) or is closed; either way only one answer.
        const QByteArray answer = connection.readToEnd();
        EXPECT_EQ(RawConnection::statusCodes(answer), QList<int>{c.status}) << c.name;
        // The folder still being absent after every case shows the inner request never ran.
        EXPECT_FALSE(QFileInfo::exists(elsewhere)) << c.name;
    }
}

TEST(StandinGuard, BodiesAndPromptsOverTheirLimitsAreRefusedWith413) {
    StandinEngine engine;
    StandinApi api(engine);
    const QString tooLong(10001, QLatin1Char('a'));
    const QString longest(10000, QLatin1Char('a'));

    // Five MiB of prompt pushes the whole body past the 4 MiB limit, so the body limit refuses it
    // before any prompt check, and its detail names "4 MiB".
    QJsonObject huge{{"prompt", QString(5 * 1024 * 1024, QLatin1Char('a'))},
                     {"model", "dev"},
                     {"project", "P"},
                     {"width", 32},
                     {"height", 32}};
    const auto tooLarge = api.post("/api/generate", huge);
    EXPECT_EQ(tooLarge.status, 413);
    EXPECT_TRUE(tooLarge.detail().contains("4 MiB")) << tooLarge.detail().toStdString();

    // Builds a valid image request around the given prompt, so in the cases below only the
    // prompt's length decides the outcome.
    auto ask = [](const QString& prompt) {
        return QJsonObject{
            {"prompt", prompt}, {"model", "dev"}, {"project", "P"}, {"width", 32}, {"height", 32}};
    };
    // Only the negative prompt is too long here; the main prompt is one character.
    QJsonObject negative = ask("x");
    negative["negative_prompt"] = tooLong;
    const struct {
        const char* name;
        std::string path;
        QJsonObject body;
    } cases[] = {
        {"image prompt", "/api/generate", ask(tooLong)},
        {"negative prompt", "/api/generate", negative},
        {"sound effect", "/api/audio/sfx",
         QJsonObject{{"project", "P"}, {"prompt", tooLong}, {"duration", 2.0}}},
        {"music", "/api/audio/music/generate",
         QJsonObject{{"project", "P"}, {"prompt", tooLong}, {"duration", 5}}},
        {"cloud video", "/api/generate/video/cloud",
         QJsonObject{{"model", "m"},
                     {"project", "P"},
                     {"prompt", tooLong},
                     {"aspect", "16:9"},
                     {"duration", 2}}},
    };
    for (const auto& c : cases) {
        const auto reply = api.post(c.path, c.body);
        EXPECT_EQ(reply.status, 413) << c.name;
        EXPECT_TRUE(reply.detail().contains("10000")) << c.name;
    }
    // No manifest in project P shows that none of the refused calls was recorded.
    EXPECT_FALSE(QFileInfo::exists(engine.outputRoot() + "/P/manifest.json"))
        << "nothing refused reaches the history";

    // A prompt of exactly 10000 characters is accepted, so the limit is inclusive (10001 refused,
    // 10000 accepted).
    const auto fits = api.post("/api/generate", ask(longest));
    EXPECT_EQ(fits.status, 200) << fits.body.toStdString();
    EXPECT_EQ(api.get("/api/status").status, 200);
}

// Five hundred connections each send one status call and are left unread; a new client must still
// get an answer within its timeouts.
TEST(StandinGuard, StatusIsAnsweredWhileManyConnectionsSitIdle) {
    StandinEngine engine;
    const QByteArray call = "GET /api/status HTTP/1.1\r\n" + hostLine(engine.port()) + "\r\n";
    // Each connection makes one call and is then left open, as kept-alive connections are.
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 500; ++i) {
        idle.push_back(std::make_unique<RawConnection>(engine.port()));
        // isOpen is checked before send, so a connection the engine will not take fails at its own
        // index.
        ASSERT_TRUE(idle.back()->isOpen() && idle.back()->send(call)) << "connection " << i;
    }
    // Such connections once held every thread for seconds each, so a new call waited for half
    // a minute; the limit here only keeps the test from waiting that long.
    httplib::Client client("127.0.0.1", engine.port());
    // These ten-second timeouts bound how long the test can wait.
    client.set_connection_timeout(10, 0);
    client.set_read_timeout(10, 0);
    const auto status = client.Get("/api/status");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->status, 200);
    // Each idle connection must still hold exactly one 200 answer to its earlier call.
    for (auto& connection : idle)
        EXPECT_EQ(RawConnection::statusCodes(connection->readAnswers(1)), QList<int>{200});
}

// Twenty calls are sent one after another on the same socket, each waiting for its answer before
// the next is sent.
TEST(StandinGuard, OneConnectionServesManyCalls) {
    StandinEngine engine;
    RawConnection connection(engine.port());
    const QByteArray call = "GET /api/status HTTP/1.1\r\n" + hostLine(engine.port()) + "\r\n";
    QByteArray answers;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(connection.send(call)) << "call " << i;
        // The answers read so far must number i+1: on the third pass, for example, three status
        // lines.
        answers = connection.readAnswers(i + 1);
        ASSERT_EQ(RawConnection::statusCodes(answers).size(), i + 1) << "call " << i;
    }
    // No answer asks to close the connection, so it stays usable for the next call.
    EXPECT_FALSE(answers.contains("Connection: close"));
    EXPECT_EQ(RawConnection::statusCodes(answers), QList<int>(20, 200));
}
