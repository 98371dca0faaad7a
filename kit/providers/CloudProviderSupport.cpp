#include "CloudProviderSupport.h"

#include <QDateTime>
#include <QJsonArray>

namespace kelmora::cloud {

ModelInfo model(const QString& id, const QString& provider, const QString& name, double costUSD,
                bool supportsSeed, QList<ImageSize> sizes) {
    Capabilities caps;
    caps.supportsSeed = supportsSeed;
    caps.sizes = std::move(sizes);
    return {id, provider, name, ModelKind::cloud, caps, costUSD};
}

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
    if (data.isArray() && !list.isEmpty() && list.first().isObject()) {
        const QJsonValue b64 = list.first().toObject().value(QStringLiteral("b64_json"));
        if (b64.isString()) return b64.toString();
    }
    throw ProviderError::server(status, QStringLiteral("no image in response"));
}

GeneratedImage result(QByteArray data, const ModelInfo& model, GenerationRequest request) {
    GeneratedImage image;
    image.data = std::move(data);
    image.modelID = request.modelID;
    image.providerID = model.providerID;
    image.seed = request.seed.value_or(0);
    image.costUSD = model.approxCostPerImageUSD;
    image.elapsed = 0;
    image.createdAt = QDateTime::currentDateTimeUtc();
    image.request = std::move(request);
    return image;
}

}  // namespace kelmora::cloud
