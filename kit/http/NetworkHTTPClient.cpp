#include "NetworkHTTPClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

#include "kit/Models.h"

namespace kelmora {

namespace {

struct DeleteLater {
    void operator()(QObject* o) const { o->deleteLater(); }
};

// Failures below the HTTP layer: the connection, a proxy or the protocol itself. Replies with a
// 4xx or 5xx status also carry an error code (content and server ranges); those are replies.
bool isTransportError(QNetworkReply::NetworkError e) {
    const int code = int(e);
    return (code >= 1 && code <= 199) || (code >= 301 && code <= 399);
}

}  // namespace

NetworkHTTPClient::NetworkHTTPClient(Limits limits)
    : m_limits(limits), m_nam(std::make_unique<QNetworkAccessManager>()) {}

NetworkHTTPClient::NetworkHTTPClient() : NetworkHTTPClient(Limits{}) {}

NetworkHTTPClient::~NetworkHTTPClient() = default;

std::shared_ptr<NetworkHTTPClient> NetworkHTTPClient::makeDefault() {
    return std::make_shared<NetworkHTTPClient>(Limits{});
}

QCoro::Task<HTTPResponse> NetworkHTTPClient::send(QString method, QUrl url, HTTPHeaders headers,
                                                  std::optional<QByteArray> body) {
    QNetworkRequest request(url);
    // Qt's transfer time-out restarts whenever data arrives: it is the idle limit.
    request.setTransferTimeout(int(m_limits.idle.count()));
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());

    const QByteArray verb = method.toLatin1();
    QNetworkReply* raw = body ? m_nam->sendCustomRequest(request, verb, *body)
                              : m_nam->sendCustomRequest(request, verb);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(raw);

    // The whole-transfer limit: a server that trickles data forever still ends here.
    bool wholeExpired = false;
    QTimer wholeTimer;
    wholeTimer.setSingleShot(true);
    QObject::connect(&wholeTimer, &QTimer::timeout, raw, [&wholeExpired, raw] {
        wholeExpired = true;
        raw->abort();
    });
    wholeTimer.start(m_limits.whole);

    co_await raw;
    wholeTimer.stop();

    const QNetworkReply::NetworkError error = raw->error();
    const QVariant statusAttr = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (error == QNetworkReply::OperationCanceledError || wholeExpired)
        throw ProviderError::network(QStringLiteral("The request timed out."));
    if (isTransportError(error) || (error != QNetworkReply::NoError && !statusAttr.isValid()))
        throw ProviderError::network(raw->errorString());

    HTTPResponse response;
    response.status = statusAttr.isValid() ? statusAttr.toInt() : 0;
    if (response.status != 0) {
        for (const auto& [name, value] : raw->rawHeaderPairs())
            response.headers.insert(QString::fromUtf8(name), QString::fromUtf8(value));
    }
    response.body = raw->readAll();
    co_return response;
}

}  // namespace kelmora
