#include "LocalEngineProvider.h"

#include <QDateTime>
#include <QJsonArray>
#include <QUrlQuery>

#include "CloudProviderSupport.h"
#include "kit/FileNaming.h"
#include "kit/Json.h"
#include "kit/http/HTTPMapper.h"

namespace kelmora {

namespace {

ModelInfo localModel(const QString& id, const QString& name, bool negativePrompt) {
    Capabilities caps;
    caps.supportsNegativePrompt = negativePrompt;
    caps.supportsGuidance = true;
    caps.supportsSeed = true;
    caps.sizes = {{QStringLiteral("Kare 1:1"), 1024, 1024},
                  {QStringLiteral("Portre 2:3"), 832, 1216},
                  {QStringLiteral("Manzara 3:2"), 1216, 832}};
    return {id, LocalEngineProvider::providerID, name, ModelKind::local, caps, std::nullopt};
}

}  // namespace

LocalEngineProvider::LocalEngineProvider(std::shared_ptr<HTTPClient> http, QUrl baseURL)
    : m_http(std::move(http)), m_baseURL(std::move(baseURL)) {}

QList<ModelInfo> LocalEngineProvider::models() const {
    static const QList<ModelInfo> list = {
        localModel(QStringLiteral("z-image-turbo"), QStringLiteral("Z-Image Turbo (yerel)"), true),
        localModel(QStringLiteral("schnell"), QStringLiteral("FLUX.1 schnell (yerel)"), false),
        localModel(QStringLiteral("dev"), QStringLiteral("FLUX.1 dev (yerel)"), false),
        localModel(QStringLiteral("flux_2_klein_4b_q6p.ckpt"),
                   QStringLiteral("FLUX.2 Klein 4B (Draw Things)"), true),
    };
    return list;
}

QJsonObject LocalEngineProvider::requestBody(const GenerationRequest& r) {
    QJsonObject body{
        {QStringLiteral("prompt"), r.prompt},   {QStringLiteral("model"), r.modelID},
        {QStringLiteral("project"), r.project}, {QStringLiteral("width"), r.width},
        {QStringLiteral("height"), r.height},
    };
    if (r.steps) body.insert(QStringLiteral("steps"), *r.steps);
    if (r.guidance) body.insert(QStringLiteral("guidance"), *r.guidance);
    if (r.seed) body.insert(QStringLiteral("seed"), *r.seed);
    // An empty negative prompt is still an explicit choice, so it is sent.
    if (r.negativePrompt) body.insert(QStringLiteral("negative_prompt"), *r.negativePrompt);
    if (r.initImagePath) body.insert(QStringLiteral("image_path"), *r.initImagePath);
    if (r.strength) body.insert(QStringLiteral("image_strength"), *r.strength);
    if (r.loras && !r.loras->isEmpty()) {
        QJsonArray loras;
        for (const LoRARef& l : *r.loras)
            loras.append(QJsonObject{{QStringLiteral("file"), l.file},
                                     {QStringLiteral("weight"), l.weight}});
        body.insert(QStringLiteral("loras"), loras);
    }
    if (r.scheduler && !r.scheduler->isEmpty())
        body.insert(QStringLiteral("scheduler"), *r.scheduler);
    if (r.dtSampler) body.insert(QStringLiteral("dt_sampler"), *r.dtSampler);
    if (r.autoDetail) body.insert(QStringLiteral("auto_detail"), true);
    return body;
}

QUrl LocalEngineProvider::endpoint(const QString& path) const {
    return cloud::endpoint(m_baseURL, path);
}

bool LocalEngineProvider::isLoopbackName(const QString& host) {
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           host == QLatin1String("127.0.0.1") || host == QLatin1String("::1");
}

bool LocalEngineProvider::isEngineAddress(const QUrl& base, const QUrl& url) {
    const int defaultPort = base.scheme() == QLatin1String("https") ? 443 : 80;
    // The engine's own machine goes by three names; which one the engine writes into a url
    // says nothing about who answers, as long as scheme and port are the engine's.
    const bool sameHost = url.host().compare(base.host(), Qt::CaseInsensitive) == 0 ||
                          (isLoopbackName(url.host()) && isLoopbackName(base.host()));
    return url.scheme().compare(base.scheme(), Qt::CaseInsensitive) == 0 && sameHost &&
           url.port(defaultPort) == base.port(defaultPort) && url.userInfo().isEmpty();
}

QUrl LocalEngineProvider::imageURLOf(const QUrl& base, const HTTPResponse& reply) {
    if (!reply.isSuccess()) throw HTTPMapper::error(reply.status, reply.body, providerID);
    const QJsonObject object = HTTPMapper::json(reply.body);
    const QJsonValue urlValue = object.value(QStringLiteral("url"));
    // Read tolerantly: an engine may write a project name with its spaces as they are
    // ("/api/image/My Project/x.png"); they are sent encoded.
    const QUrl given(urlValue.toString(), QUrl::TolerantMode);
    if (!urlValue.isString() || urlValue.toString().isEmpty() || !given.isValid())
        throw ProviderError::server(reply.status, QStringLiteral("engine returned no image url"));

    // A path is the engine's own; an absolute address is fetched only when it is the engine's
    // too, so a reply can never make the studio fetch from elsewhere.
    QUrl imageURL = given.isRelative() ? base.resolved(given) : given;
    if (!isEngineAddress(base, imageURL))
        throw ProviderError::server(reply.status,
                                    QStringLiteral("engine returned an image url of another host"));
    // Fetched from the address the engine was reached at: "localhost" may resolve to an
    // address the engine does not listen on.
    imageURL.setHost(base.host());
    return imageURL;
}

std::optional<QString> LocalEngineProvider::fileNamedBy(const QUrl& url) {
    // An engine that serves files from one path names the file in the query (/img?file=x.png);
    // otherwise the url's last component is the file, as the engine writes it.
    const QUrlQuery query(url);
    QString file = query.hasQueryItem(QStringLiteral("file"))
                       ? query.queryItemValue(QStringLiteral("file"), QUrl::FullyDecoded)
                       : url.fileName(QUrl::FullyDecoded);
    if (!FileNaming::isOutputName(file)) return std::nullopt;
    return file;
}

QCoro::Task<GeneratedImage> LocalEngineProvider::generate(GenerationRequest request,
                                                          std::optional<QString> apiKey) {
    return generateNamed(std::move(request), std::move(apiKey), {});
}

QCoro::Task<GeneratedImage> LocalEngineProvider::generateNamed(GenerationRequest request,
                                                               std::optional<QString> apiKey,
                                                               FileNamed named) {
    Q_UNUSED(apiKey);
    const QByteArray body = json::compactBytes(requestBody(request));
    HTTPHeaders headers{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    // The image is asked for as soon as the engine's answer is in, from wherever the client
    // reads it, while this side takes the answer in.
    const QUrl base = m_baseURL;
    const HTTPFollowUp fetchImage = [base](const HTTPResponse& reply) -> std::optional<HTTPCall> {
        return HTTPCall{QStringLiteral("GET"), imageURLOf(base, reply), HTTPHeaders{},
                        std::nullopt, ReplyCap::image};
    };
    HTTPCall post{QStringLiteral("POST"), endpoint(QStringLiteral("/api/generate")), headers, body,
                  ReplyCap::json};
    FollowedReply replies = co_await m_http->sendFollowed(std::move(post), fetchImage);
    const HTTPResponse& reply = replies.first;
    const QUrl imageURL = imageURLOf(base, reply);
    const QJsonObject object = HTTPMapper::json(reply.body);
    // The engine wrote the file before it answered: a view can start on it while the bytes
    // come.
    const std::optional<QString> engineFile = fileNamedBy(imageURL);
    if (named && engineFile) named(*engineFile);

    HTTPResponse image;
    if (replies.next.isValid())
        image = co_await replies.next;
    else
        image = co_await m_http->send(QStringLiteral("GET"), imageURL, HTTPHeaders{}, std::nullopt,
                                      ReplyCap::image);
    if (!image.isSuccess()) throw HTTPMapper::error(image.status, image.body, providerID);

    GeneratedImage result;
    result.data = image.body;
    result.modelID = request.modelID;
    result.providerID = providerID;
    const QJsonValue seed = object.value(QStringLiteral("seed"));
    if (json::isInteger(seed))
        result.seed = qint64(seed.toInteger());
    else
        result.seed = request.seed.value_or(0);
    result.elapsed = 0;
    result.createdAt = QDateTime::currentDateTimeUtc();
    result.engineFile = engineFile;
    result.request = std::move(request);
    co_return result;
}

}  // namespace kelmora
