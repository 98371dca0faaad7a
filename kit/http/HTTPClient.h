#pragma once
// The one-operation HTTP client every image provider talks through. Providers hold it as a
// shared interface so tests (and any other transport) can stand in for the network.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>
#include <optional>

#include <qcoro/qcorotask.h>

namespace kelmora {

using HTTPHeaders = QMap<QString, QString>;

// One reply, whatever its status.
struct HTTPResponse {
    // The HTTP status code; 0 when the reply was not an HTTP reply.
    int status = 0;
    // Header fields as the server sent them (names keep their spelling).
    HTTPHeaders headers;
    // The whole reply body.
    QByteArray body;

    bool operator==(const HTTPResponse&) const = default;

    // A header by name, ignoring case as HTTP does; nothing when absent.
    std::optional<QString> header(const QString& name) const {
        for (auto it = headers.cbegin(); it != headers.cend(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value();
        return std::nullopt;
    }
    bool isSuccess() const { return status >= 200 && status <= 299; }
};

class HTTPClient {
public:
    virtual ~HTTPClient() = default;

    // Sends one request and returns the reply whatever its status (4xx and 5xx included).
    // Throws ProviderError::network when no reply came (refused, unreachable, timed out).
    // The method goes out exactly as given ("GET", "POST"); the client adds no headers of its
    // own choosing. An absent body sends none.
    virtual QCoro::Task<HTTPResponse> send(QString method, QUrl url, HTTPHeaders headers,
                                           std::optional<QByteArray> body) = 0;
};

}  // namespace kelmora
