/*
 * Asks Gemini's generate-content call for one picture. generate checks the model, builds the body
 * with requestBody, posts it with the key in a header and maps a failed reply. It then pulls the
 * base64 inline data out with inlineImage and decodes it into the returned image. requestBody and
 * inlineImage are static and keep no state, so they can be used on their own, and objectList
 * guards every array the reply walk touches.
 */
#include "GoogleProvider.h"

#include <QJsonArray>

#include "CloudProviderSupport.h"
#include "kit/Json.h"
#include "kit/http/HTTPMapper.h"

namespace kelmora {

namespace {

// A JSON list whose every element is an object; nothing for any other form.
std::optional<QJsonArray> objectList(const QJsonValue& value) {
    // Any non-array value, a missing key included, gives nothing, while an empty array passes as
    // an empty list.
    if (!value.isArray()) return std::nullopt;
    const QJsonArray list = value.toArray();
    // A single non-object element rejects the whole list, so the later toObject calls only ever
    // see objects.
    for (const QJsonValue& v : list)
        if (!v.isObject()) return std::nullopt;
    return list;
}

}  // namespace

GoogleProvider::GoogleProvider(std::shared_ptr<HTTPClient> http, QUrl baseURL)
    : CloudImageProvider(std::move(http), std::move(baseURL)) {}

QList<ModelInfo> GoogleProvider::models() const {
    // Built once on the first call and shared after that; the fourth argument is the price of one
    // image in US dollars, e.g. 0.039 for 2.5 Flash.
    static const QList<ModelInfo> list = {
        cloud::model(QStringLiteral("gemini-3-pro-image"), providerID,
                     QStringLiteral("Gemini 3 Pro Image (Nano Banana Pro)"), 0.134),
        cloud::model(QStringLiteral("gemini-3.1-flash-image"), providerID,
                     QStringLiteral("Gemini 3.1 Flash Image"), 0.067),
        cloud::model(QStringLiteral("gemini-2.5-flash-image"), providerID,
                     QStringLiteral("Gemini 2.5 Flash Image (Nano Banana)"), 0.039),
    };
    return list;
}

QJsonObject GoogleProvider::requestBody(const GenerationRequest& request) {
    QJsonObject part;
    part.insert(QStringLiteral("text"), request.prompt);
    QJsonObject content;
    content.insert(QStringLiteral("parts"), QJsonArray{part});
    QJsonObject config;
    // Both modalities are requested, so inlineImage skips any part that carries no inline data.
    config.insert(QStringLiteral("responseModalities"),
                  QJsonArray{QStringLiteral("TEXT"), QStringLiteral("IMAGE")});
    QJsonObject body;
    body.insert(QStringLiteral("contents"), QJsonArray{content});
    body.insert(QStringLiteral("generationConfig"), config);
    return body;
}

std::optional<QString> GoogleProvider::inlineImage(const QJsonObject& reply) {
    const auto candidates = objectList(reply.value(QStringLiteral("candidates")));
    // Only the first candidate is read; no candidates, or a malformed list, means no image.
    if (!candidates || candidates->isEmpty()) return std::nullopt;
    const QJsonValue content = candidates->first().toObject().value(QStringLiteral("content"));
    if (!content.isObject()) return std::nullopt;
    const auto parts = objectList(content.toObject().value(QStringLiteral("parts")));
    if (!parts) return std::nullopt;

    for (const QJsonValue& p : *parts) {
        const QJsonObject part = p.toObject();
        QJsonValue inlineData;
        // When a part carries both spellings, the camelCase key wins.
        if (part.contains(QStringLiteral("inlineData")))
            inlineData = part.value(QStringLiteral("inlineData"));
        else if (part.contains(QStringLiteral("inline_data")))
            inlineData = part.value(QStringLiteral("inline_data"));
        else
            continue;
        // The first part that carries inline data decides; a malformed one is no image.
        const QJsonValue data = inlineData.toObject().value(QStringLiteral("data"));
        if (!inlineData.isObject() || !data.isString()) return std::nullopt;
        return data.toString();
    }
    return std::nullopt;
}

QCoro::Task<GeneratedImage> GoogleProvider::generate(GenerationRequest request,
                                                     std::optional<QString> apiKey) {
    const ModelInfo model = checkedModel(request, apiKey);

    // For example, model gemini-2.5-flash-image gives <base
    // path>/v1beta/models/gemini-2.5-flash-image:generateContent, with the id used as given once
    // checkedModel has accepted it.
    const QUrl url =
        cloud::endpoint(m_baseURL, QStringLiteral("/v1beta/models/") + request.modelID +
                                       QStringLiteral(":generateContent"));
    const HTTPHeaders headers{{QStringLiteral("x-goog-api-key"), *apiKey},
                              {QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    const QByteArray body = json::compactBytes(requestBody(request));
    const HTTPResponse reply = co_await m_http->send(QStringLiteral("POST"), url, headers, body,
                                                     ReplyCap::image);  // base64 image inside
    // A failed reply is mapped from its raw body before any JSON is read, tagged with this
    // provider's id.
    if (!reply.isSuccess()) throw HTTPMapper::error(reply.status, reply.body, providerID);

    const std::optional<QString> image = inlineImage(HTTPMapper::json(reply.body));
    if (!image)
        throw ProviderError::contentRejected(
            QStringLiteral("no image returned (text-only/safety refusal)"));
    // cloud::result throws a server error when the decoded bytes are not a whole picture.
    co_return cloud::result(HTTPMapper::decodeBase64(*image), model, std::move(request));
}

}  // namespace kelmora
