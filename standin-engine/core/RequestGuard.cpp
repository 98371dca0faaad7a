#include "core/RequestGuard.h"

#include <httplib.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <string>

#include "core/EngineContext.h"

namespace standin {

namespace {

// Where a refused request with a body is sent so the server reads (and drops) its body before
// the refusal is answered. The refusal itself travels in kRefusalHeader, which no client can
// set: the guard removes it from every request first.
const char* const kRefusedPath = "/-refused-";
const char* const kRefusalHeader = "X-Standin-Refusal";

struct Refusal {
    int status;
    QString detail;
};

bool isJsonContentType(const std::string& value) {
    // "application/json", optionally with parameters ("; charset=utf-8"); case does not count.
    QByteArray type = QByteArray::fromStdString(value);
    if (const int semicolon = type.indexOf(';'); semicolon >= 0) type.truncate(semicolon);
    return type.trimmed().toLower() == "application/json";
}

bool isOwnHost(const httplib::Request& req, quint16 port) {
    if (req.get_header_value_count("Host") != 1) return false;
    const QString host = QString::fromStdString(req.get_header_value("Host")).toLower();
    const QString suffix = QStringLiteral(":%1").arg(port);
    return host == QStringLiteral("127.0.0.1") + suffix ||
           host == QStringLiteral("localhost") + suffix;
}

// Methods whose body cpp-httplib reads; any other method must come without one.
bool readsBody(const std::string& method) {
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

// A Content-Length of digits only. Anything else would leave the server unsure where the body
// ends and the next request begins.
std::optional<std::size_t> contentLength(const httplib::Request& req) {
    const std::string text = req.get_header_value("Content-Length");
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::size_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + std::size_t(c - '0');
    }
    return value;
}

std::optional<Refusal> refusalFor(const httplib::Request& req, quint16 port,
                                  std::size_t bodyLength) {
    if (!isOwnHost(req, port))
        return Refusal{403, QStringLiteral("The engine answers only requests addressed to "
                                           "127.0.0.1:%1 or localhost:%1.")
                                .arg(port)};
    if (req.has_header("Origin"))
        return Refusal{403, QStringLiteral("The engine does not answer requests from web pages.")};
    if (bodyLength == 0) return std::nullopt;
    if (!readsBody(req.method))
        return Refusal{400, QStringLiteral("This request must not carry a body.")};
    if (!isJsonContentType(req.get_header_value("Content-Type")))
        return Refusal{415, QStringLiteral("Request bodies must be JSON, sent with "
                                           "\"Content-Type: application/json\".")};
    return std::nullopt;
}

void reply(httplib::Response& res, const Refusal& refusal) {
    replyDetail(res, refusal.status, refusal.detail);
}

// Answers and then ends the connection: used when the body's end cannot be known, so nothing
// after this request on the connection can be trusted. The server closes a connection whose
// answer it could not finish writing; the answer is written whole and then reported unfinished.
void replyAndClose(httplib::Request& req, httplib::Response& res, const Refusal& refusal) {
    req.headers.erase("Connection");
    req.set_header("Connection", "close");
    res.status = refusal.status;
    const std::string body = QJsonDocument(QJsonObject{{"detail", refusal.detail}})
                                 .toJson(QJsonDocument::Compact)
                                 .toStdString();
    res.set_content_provider(body.size(), "application/json",
                             [body](std::size_t, std::size_t, httplib::DataSink& sink) {
                                 sink.write(body.data(), body.size());
                                 return false;
                             });
}

std::atomic<std::size_t> g_bodyBudget{kMaxBodyBytes * 16};
std::atomic<std::size_t> g_bodyInUse{0};
thread_local std::size_t t_bodyReserved = 0;

// Takes `length` bytes of the shared body budget for the request read on this thread.
bool reserveBody(std::size_t length) {
    std::size_t used = g_bodyInUse.load();
    do {
        if (used + length > g_bodyBudget.load()) return false;
    } while (!g_bodyInUse.compare_exchange_weak(used, used + length));
    t_bodyReserved += length;
    return true;
}

httplib::Server::HandlerResponse guard(const httplib::Request& given, httplib::Response& res,
                                       quint16 port) {
    // The request object is the server's own, not const: the guard may mark it, and reroute
    // a refused request so that its body is still read.
    auto& req = const_cast<httplib::Request&>(given);
    req.headers.erase(kRefusalHeader);

    if (req.has_header("Transfer-Encoding")) {
        replyAndClose(req, res,
                      {411, QStringLiteral("Request bodies must be sent with a Content-Length.")});
        return httplib::Server::HandlerResponse::Handled;
    }
    std::size_t bodyLength = 0;
    if (req.has_header("Content-Length")) {
        const auto length = contentLength(req);
        if (!length || req.get_header_value_count("Content-Length") != 1) {
            replyAndClose(req, res, {400, QStringLiteral("Invalid Content-Length.")});
            return httplib::Server::HandlerResponse::Handled;
        }
        bodyLength = *length;
    } else if (readsBody(req.method)) {
        // A request without a length has no body (the server would otherwise wait for the
        // client to close the connection).
        req.set_header("Content-Length", "0");
    }

    // The body is read into memory before any route sees it: it must fit in what the bodies
    // being read together may take.
    if (bodyLength > 0 && bodyLength <= kMaxBodyBytes && !reserveBody(bodyLength)) {
        replyAndClose(req, res,
                      {503, QStringLiteral("The engine is busy reading other requests; try "
                                           "again in a moment.")});
        return httplib::Server::HandlerResponse::Handled;
    }

    const auto refusal = refusalFor(req, port, bodyLength);
    if (!refusal) return httplib::Server::HandlerResponse::Unhandled;
    if (bodyLength == 0) {
        reply(res, *refusal);
        return httplib::Server::HandlerResponse::Handled;
    }
    req.method = "POST";
    req.path = kRefusedPath;
    req.set_header(kRefusalHeader,
                   std::to_string(refusal->status) + ' ' + refusal->detail.toStdString());
    return httplib::Server::HandlerResponse::Unhandled;
}

}  // namespace

void setBodyBudget(std::size_t bytes) {
    g_bodyBudget = bytes;
}

void releaseBody() {
    g_bodyInUse.fetch_sub(t_bodyReserved);
    t_bodyReserved = 0;
}

QString bodyTooLargeDetail() {
    return QStringLiteral("The request is too large: the engine accepts bodies of at most %1 MiB.")
        .arg(kMaxBodyBytes / (1024 * 1024));
}

std::optional<std::pair<int, QString>> refusalOf(const httplib::Request& req) {
    if (!req.has_header(kRefusalHeader)) return std::nullopt;
    const std::string value = req.get_header_value(kRefusalHeader);
    const auto space = value.find(' ');
    if (space == std::string::npos) return std::nullopt;
    return std::pair{std::stoi(value.substr(0, space)),
                     QString::fromStdString(value.substr(space + 1))};
}

bool promptFits(const QString& prompt, httplib::Response& res, const QString& what) {
    if (prompt.size() <= kMaxPromptLength) return true;
    replyDetail(res, 413,
                QStringLiteral("The %1 is too long: at most %2 characters.")
                    .arg(what)
                    .arg(kMaxPromptLength));
    return false;
}

void installRequestGuard(httplib::Server& server, quint16 port) {
    server.set_payload_max_length(kMaxBodyBytes);
    server.set_pre_routing_handler([port](const httplib::Request& req, httplib::Response& res) {
        return guard(req, res, port);
    });
    server.Post(kRefusedPath, [](const httplib::Request& req, httplib::Response& res) {
        if (const auto refusal = refusalOf(req))
            return replyDetail(res, refusal->first, refusal->second);
        replyDetail(res, 404, QStringLiteral("Not Found"));
    });
}

}  // namespace standin
