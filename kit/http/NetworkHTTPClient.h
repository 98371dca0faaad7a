#pragma once
// HTTPClient on QNetworkAccessManager, shared by all image providers.

#include <chrono>
#include <memory>
#include <optional>

#include "HTTPClient.h"

class QObject;

namespace kelmora {

class NetworkHTTPClient : public HTTPClient {
public:
    struct Limits {
        // Longest wait for further data. The local engine answers a generation only when the
        // image is finished, so this must outlast the slowest render.
        std::chrono::milliseconds idle = std::chrono::seconds(900);
        // Longest time for one whole transfer, however busy the connection stays.
        std::chrono::milliseconds whole = std::chrono::seconds(1800);
    };

    // Uses the thread it is made on (the main thread in the app); send() must be called there.
    explicit NetworkHTTPClient(Limits limits);
    NetworkHTTPClient();
    ~NetworkHTTPClient() override;

    // The client the application hands to every provider: 900 s idle, 1800 s whole transfer.
    static std::shared_ptr<NetworkHTTPClient> makeDefault();

    const Limits& limits() const { return m_limits; }

    // Redirects: a request that may carry a secret (mayCarrySecrets) follows one only to the
    // same scheme, host and port; a redirect elsewhere ends it with ProviderError::network. Any
    // other request follows redirects that do not go from HTTPS to HTTP.
    QCoro::Task<HTTPResponse> send(QString method, QUrl url, HTTPHeaders headers,
                                   std::optional<QByteArray> body, qint64 maxReplyBytes) override;

    // True when the request has a body or a header other than Accept, Accept-Language,
    // Content-Type, Content-Length and User-Agent: keys and tokens travel in such headers.
    static bool mayCarrySecrets(const HTTPHeaders& headers, const std::optional<QByteArray>& body);

private:
    Limits m_limits;
    // The parent of each call's network manager: calls still open when the client goes are
    // closed with it, as they were when the client had one manager.
    std::unique_ptr<QObject> m_calls;
};

}  // namespace kelmora
