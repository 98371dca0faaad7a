/*
 * Makes a picture through the service in three HTTP steps over m_http. A POST of requestBody()
 * goes to <base>/v1/<model id> with the key in x-key, GET polls go to the polling_url that the
 * reply names, and a GET of the result's sample address follows without the key. absoluteURL() and
 * mayCarryKey(), with serviceDomain(), decide which addresses from replies are followed and which
 * may see the key. The poll loop is paced by m_clock and bounded by m_maxPolls, every failure is
 * thrown as a ProviderError, and cloud::result checks the downloaded bytes.
 */
#include "BFLProvider.h"

#include <QHostAddress>

#include "CloudProviderSupport.h"
#include "kit/Json.h"
#include "kit/http/HTTPMapper.h"

namespace kelmora {

namespace {

// Thrown when m_maxPolls is 0 or less, when a Ready reply has no usable sample, when the poll
// limit runs out, and when the sample is not a web address.
const QString kNoImage = QStringLiteral("no image URL after polling");
const QString kDownloadRefused =
    QStringLiteral("the finished image could not be downloaded (the service refused the download)");

QList<ImageSize> fluxSizes() {
    return {{QStringLiteral("Kare 1:1"), 1024, 1024},
            {QStringLiteral("Manzara 3:2"), 1216, 832},
            {QStringLiteral("Portre 2:3"), 832, 1216}};
}

// An absolute address read from a reply, or nothing.
std::optional<QUrl> absoluteURL(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    const QUrl url(value.toString(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return std::nullopt;
    return url;
}

// The domain whose hosts belong to the service: "api.bfl.ai" stands for "bfl.ai"; an address
// or a two-label name stands only for itself.
QString serviceDomain(const QString& host) {
    if (!QHostAddress(host).isNull()) return host;
    const QStringList labels = host.split(QLatin1Char('.'));
    if (labels.size() <= 2) return host;
    // Only the first label is dropped: "eu.api.bfl.ai" gives "api.bfl.ai".
    return labels.mid(1).join(QLatin1Char('.'));
}

}  // namespace

BFLProvider::BFLProvider(std::shared_ptr<HTTPClient> http, std::chrono::nanoseconds pollDelay,
                         qint64 maxPolls, std::shared_ptr<Clock> clock, QUrl baseURL)
    : CloudImageProvider(std::move(http), std::move(baseURL)),
      m_pollDelay(pollDelay),
      m_maxPolls(maxPolls),
      m_clock(clock ? std::move(clock) : Clock::system()) {}

QList<ModelInfo> BFLProvider::models() const {
    static const QList<ModelInfo> list = {
        cloud::model(QStringLiteral("flux-2-pro"), providerID, QStringLiteral("FLUX.2 [pro]"), 0.03,
                     true, fluxSizes()),
        cloud::model(QStringLiteral("flux-pro-1.1"), providerID, QStringLiteral("FLUX1.1 [pro]"),
                     0.04, true, fluxSizes()),
    };
    return list;
}

QJsonObject BFLProvider::requestBody(const GenerationRequest& request) {
    QJsonObject body;
    body.insert(QStringLiteral("prompt"), request.prompt);
    body.insert(QStringLiteral("width"), request.width);
    body.insert(QStringLiteral("height"), request.height);
    body.insert(QStringLiteral("output_format"), QStringLiteral("png"));
    if (request.seed) body.insert(QStringLiteral("seed"), *request.seed);
    return body;
}

bool BFLProvider::mayCarryKey(const QUrl& url) const {
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) return false;
    if (!url.userInfo().isEmpty() || url.port(443) != 443) return false;
    const QString host = url.host().toLower();
    const QString base = m_baseURL.host().toLower();
    if (host.isEmpty() || base.isEmpty()) return false;
    if (host == base) return true;
    const QString domain = serviceDomain(base);
    // Traced with base api.bfl.ai and domain bfl.ai: eu.bfl.ai ends in ".bfl.ai" and passes, while
    // evilbfl.ai matches neither test and is refused.
    return host == domain || host.endsWith(QLatin1Char('.') + domain);
}

QCoro::Task<GeneratedImage> BFLProvider::generate(GenerationRequest request,
                                                  std::optional<QString> apiKey) {
    // Throws without a key or for an unknown model, so *apiKey below always holds a non-empty key.
    const ModelInfo model = checkedModel(request, apiKey);

    const HTTPHeaders headers{{QStringLiteral("x-key"), *apiKey},
                              {QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    const QByteArray body = json::compactBytes(requestBody(request));
    const HTTPResponse submitted = co_await m_http->send(
        QStringLiteral("POST"), cloud::endpoint(m_baseURL, QStringLiteral("/v1/") + model.id),
        headers, body, ReplyCap::json);
    if (!submitted.isSuccess())
        throw HTTPMapper::error(submitted.status, submitted.body, providerID);

    const std::optional<QUrl> pollURL =
        absoluteURL(HTTPMapper::json(submitted.body).value(QStringLiteral("polling_url")));
    if (!pollURL)
        throw ProviderError::server(submitted.status,
                                    QStringLiteral("no polling_url in submit response"));
    // The polls carry the key; a reply must not be able to send it anywhere else.
    if (!mayCarryKey(*pollURL))
        throw ProviderError::server(submitted.status,
                                    QStringLiteral("polling_url is not an address of the service"));
    // Checked after the submit, so the task has already been sent when this fails.
    if (m_maxPolls <= 0) throw ProviderError::server(0, kNoImage);

    std::optional<QUrl> sample;
    for (qint64 poll = 1;; ++poll) {
        const HTTPResponse reply = co_await m_http->send(QStringLiteral("GET"), *pollURL, headers,
                                                         std::nullopt, ReplyCap::json);
        if (!reply.isSuccess()) throw HTTPMapper::error(reply.status, reply.body, providerID);
        const QJsonObject state = HTTPMapper::json(reply.body);
        const QJsonValue status = state.value(QStringLiteral("status"));

        if (status.isString() && status.toString() == QLatin1String("Ready")) {
            const QJsonValue result = state.value(QStringLiteral("result"));
            sample = absoluteURL(result.toObject().value(QStringLiteral("sample")));
            if (!result.isObject() || !sample) throw ProviderError::server(0, kNoImage);
            break;
        }
        // Any other text ends the call as a content rejection that names the status; a missing or
        // non-string status falls through and counts as still running.
        if (status.isString() && status.toString() != QLatin1String("Pending"))
            throw ProviderError::contentRejected(QStringLiteral("BFL status: ") +
                                                 status.toString());

        // Still running (Pending, or no status yet).
        if (m_pollDelay.count() > 0)
            co_await m_clock->sleep(std::chrono::ceil<std::chrono::milliseconds>(m_pollDelay));
        // The sleep comes before this check, so the last unfinished poll still waits: with the
        // defaults, poll 120 sleeps half a second and then fails. Rounding up with ceil keeps a
        // positive delay below a millisecond from becoming zero.
        if (poll >= m_maxPolls) throw ProviderError::server(0, kNoImage);
    }

    // The finished picture is fetched without the key; only web addresses are followed, so a
    // reply cannot make the studio read a local file.
    const QString scheme = sample->scheme().toLower();
    // The sample may be on any host because it gets no key; only its scheme is checked,
    // lower-cased, so "HTTPS" passes too.
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        throw ProviderError::server(0, kNoImage);
    const HTTPResponse image = co_await m_http->send(QStringLiteral("GET"), *sample, HTTPHeaders{},
                                                     std::nullopt, ReplyCap::image);
    if (!image.isSuccess()) {
        // The download carries no key, so a refusal there says nothing about the key.
        if (image.status == 401 || image.status == 403)
            throw ProviderError::server(image.status, kDownloadRefused);
        throw HTTPMapper::error(image.status, image.body, providerID);
    }
    // cloud::result refuses bytes that are not a whole picture.
    co_return cloud::result(image.body, model, std::move(request));
}

}  // namespace kelmora
