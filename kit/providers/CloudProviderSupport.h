#pragma once
// What the four cloud providers share: their static model records, the look-up of a requested
// model, the service address joined with a fixed path, and the image record they hand back.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

#include <memory>

#include <qcoro/qcorotask.h>

#include "kit/Models.h"

namespace kelmora {
class HTTPClient;
}

namespace kelmora::cloud {

// A cloud model: no negative prompt, no guidance and no step limits.
ModelInfo model(const QString& id, const QString& provider, const QString& name, double costUSD,
                bool supportsSeed = false, QList<ImageSize> sizes = {});

// The model with exactly this id, else ProviderError::unsupported("model:<id>").
ModelInfo requireModel(const QList<ModelInfo>& models, const QString& id);

// The service's base address with `path` appended to whatever path the base already has.
QUrl endpoint(const QUrl& base, const QString& path);

// The base64 text of an images-generations reply (data[0].b64_json), else
// ProviderError::server(status, "no image in response"). The value may be bare base64 or a
// data URL ("data:image/png;base64,…", as xAI documents it); the prefix is dropped.
QString generationsImage(const QJsonObject& reply, int status);

// `value` without a leading "data:<type>;base64," (matched without regard to case); any other
// text unchanged.
QString withoutDataURLPrefix(const QString& value);

// Whether `data` is a whole picture of a kind the studio shows (PNG, JPEG, WebP or GIF): its
// signature, and its own framing read to the end with nothing cut off. An empty body, an error
// page served as a success, or a download cut short is not.
bool isWholePicture(const QByteArray& data);

// The image as the provider hands it back: the request's seed (0 without one), the model's
// price, made now. Bytes that are not a whole picture are never handed on to be saved as one:
// they throw ProviderError::server(0, "the image data is incomplete or not an image").
GeneratedImage result(QByteArray data, const ModelInfo& model, GenerationRequest request);

// The images-generations round trip that xAI and OpenAI share: POST `body` with the key as a
// bearer token to <base>/v1/images/generations, map a failed reply, and read the base64 image.
QCoro::Task<GeneratedImage> generateViaImagesEndpoint(std::shared_ptr<HTTPClient> http, QUrl base,
                                                      QString providerID, QString apiKey,
                                                      ModelInfo model, QJsonObject body,
                                                      GenerationRequest request);

}  // namespace kelmora::cloud
