/*
 * Shared pieces of the cloud providers: model descriptors and lookup, endpoint paths under a base
 * address, and the step that turns a reply into a GeneratedImage. generateViaImagesEndpoint()
 * chains them. It POSTs the JSON body, takes the first entry's base64 through generationsImage()
 * and withoutDataURLPrefix(), decodes it, and passes the bytes to result(). result() keeps only
 * bytes that isWholePicture() accepts as a complete PNG, JPEG, WebP or GIF.
 */
#include "CloudProviderSupport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QtEndian>

#include "kit/Json.h"
#include "kit/http/HTTPClient.h"
#include "kit/http/HTTPMapper.h"

namespace kelmora::cloud {

ModelInfo model(const QString& id, const QString& provider, const QString& name, double costUSD,
                bool supportsSeed, QList<ImageSize> sizes) {
    Capabilities caps;
    caps.supportsSeed = supportsSeed;
    caps.sizes = std::move(sizes);
    // The sizes are moved into the capabilities; fields of Capabilities not set here keep their
    // defaults.
    return {id, provider, name, ModelKind::cloud, caps, costUSD};
}

// The first model with the id wins; an unknown id throws unsupported with "model:" followed by the
// id.
ModelInfo requireModel(const QList<ModelInfo>& models, const QString& id) {
    for (const ModelInfo& m : models)
        if (m.id == id) return m;
    throw ProviderError::unsupported(QStringLiteral("model:") + id);
}

QUrl endpoint(const QUrl& base, const QString& path) {
    QUrl url = base;
    QString prefix = url.path();
    while (prefix.endsWith(QLatin1Char('/'))) prefix.chop(1);
    url.setPath(prefix + path);
    return url;
}

QString generationsImage(const QJsonObject& reply, int status) {
    const QJsonValue data = reply.value(QStringLiteral("data"));
    const QJsonArray list = data.toArray();
    // Only the first entry of data is read, and only its b64_json string; anything else throws
    // with the reply's status.
    if (data.isArray() && !list.isEmpty() && list.first().isObject()) {
        const QJsonValue b64 = list.first().toObject().value(QStringLiteral("b64_json"));
        if (b64.isString()) return withoutDataURLPrefix(b64.toString());
    }
    throw ProviderError::server(status, QStringLiteral("no image in response"));
}

QString withoutDataURLPrefix(const QString& value) {
    // The prefix test ignores case. "data:image/png;base64,AAAA" gives "AAAA", while
    // "data:text/plain,hi" and a data text with no comma come back whole.
    if (!value.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) return value;
    const qsizetype comma = value.indexOf(QLatin1Char(','));
    if (comma < 0) return value;
    // Only a base64 data URL carries the bytes as base64; anything else is left for the
    // decoder to refuse.
    const QStringView header = QStringView(value).first(comma);
    if (!header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)) return value;
    return value.mid(comma + 1);
}

namespace {

// A PNG's chunks, walked from the header to IEND: every chunk must lie whole within the bytes.
bool isWholePng(const QByteArray& data) {
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (!data.startsWith(signature)) return false;
    qsizetype at = signature.size();
    bool sawHeader = false;
    bool sawData = false;
    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, hence the 12;
    // the checksums are not verified.
    while (data.size() - at >= 12) {
        const quint32 length = qFromBigEndian<quint32>(data.constData() + at);
        const QByteArrayView type(data.constData() + at + 4, 4);
        if (!sawHeader && type != QByteArrayView("IHDR")) return false;
        sawHeader = true;
        // The lengths are compared as qint64 so that a length near 2^32 cannot wrap; the chunk's
        // data and checksum must fit in the bytes left.
        if (qint64(length) > qint64(data.size() - at) - 12) return false;
        if (type == QByteArrayView("IDAT")) sawData = true;
        // The walk succeeds only at IEND after at least one IDAT; bytes after IEND are not looked
        // at, and running out of bytes before IEND fails.
        if (type == QByteArrayView("IEND")) return sawData;
        at += 12 + qsizetype(length);
    }
    return false;
}

// A JPEG ends with its end-of-image marker.
bool isWholeJpeg(const QByteArray& data) {
    // Only the first three bytes and the last two are looked at.
    return data.size() >= 4 && data.startsWith(QByteArrayView("\xff\xd8\xff", 3)) &&
           data.endsWith(QByteArrayView("\xff\xd9", 2));
}

// A WebP file names its own length in its RIFF header.
bool isWholeWebp(const QByteArray& data) {
    if (data.size() < 12 || !data.startsWith(QByteArrayView("RIFF")) ||
        QByteArrayView(data.constData() + 8, 4) != QByteArrayView("WEBP"))
        return false;
    const quint32 length = qFromLittleEndian<quint32>(data.constData() + 4);
    // The RIFF length counts the bytes after the first 8 and must cover at least the WEBP tag. A
    // 100-byte file naming 92 passes and one naming 96 fails; bytes past the named length are
    // allowed.
    return length >= 4 && qint64(length) + 8 <= qint64(data.size());
}

// A GIF ends with its trailer byte.
bool isWholeGif(const QByteArray& data) {
    // Needs more than the 13-byte header, one of the two signatures, and ';' as the last byte.
    return data.size() > 13 &&
           (data.startsWith(QByteArrayView("GIF87a")) ||
            data.startsWith(QByteArrayView("GIF89a"))) &&
           data.endsWith(';');
}

}  // namespace

bool isWholePicture(const QByteArray& data) {
    return isWholePng(data) || isWholeJpeg(data) || isWholeWebp(data) || isWholeGif(data);
}

GeneratedImage result(QByteArray data, const ModelInfo& model, GenerationRequest request) {
    // Saved as the run's picture and reported as made: an error page, an empty image or a
    // download cut short would sit in the history as a picture that never shows.
    if (!isWholePicture(data))
        throw ProviderError::server(0,
                                    QStringLiteral("the image data is incomplete or not an image"));
    GeneratedImage image;
    image.data = std::move(data);
    image.modelID = request.modelID;
    image.providerID = model.providerID;
    // A request without a seed is recorded with seed 0, and elapsed is set to 0 here.
    image.seed = request.seed.value_or(0);
    image.costUSD = model.approxCostPerImageUSD;
    image.elapsed = 0;
    image.createdAt = QDateTime::currentDateTimeUtc();
    image.request = std::move(request);
    return image;
}

QCoro::Task<GeneratedImage> generateViaImagesEndpoint(std::shared_ptr<HTTPClient> http, QUrl base,
                                                      QString providerID, QString apiKey,
                                                      ModelInfo model, QJsonObject body,
                                                      GenerationRequest request) {
    const QUrl url = endpoint(base, QStringLiteral("/v1/images/generations"));
    const HTTPHeaders headers{{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + apiKey},
                              {QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    const QByteArray bytes = json::compactBytes(body);
    // ReplyCap::image is used even though the reply is JSON, because the picture travels inside it
    // as base64.
    const HTTPResponse reply = co_await http->send(QStringLiteral("POST"), url, headers, bytes,
                                                   ReplyCap::image);  // base64 image inside
    if (!reply.isSuccess()) throw HTTPMapper::error(reply.status, reply.body, providerID);

    // The reply's status is passed along so that a reply without an image reports it.
    const QString image = generationsImage(HTTPMapper::json(reply.body), reply.status);
    co_return result(HTTPMapper::decodeBase64(image), model, std::move(request));
}

}  // namespace kelmora::cloud
