#pragma once
// One source of images (the local engine or a cloud service) behind one interface. The
// registry routes each request to the provider that lists its model id.

#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "Models.h"

namespace kelmora {

class ImageProvider {
public:
    virtual ~ImageProvider() = default;

    // The provider id: the account of its key and the providerID of its models.
    virtual QString id() const = 0;
    virtual QString displayName() const = 0;
    // When true the registry reads the key stored under id() and refuses to call without one.
    virtual bool requiresAPIKey() const = 0;
    // The provider's static model list.
    virtual QList<ModelInfo> models() const = 0;

    // Makes one image. Failures are thrown, as a rule as ProviderError. May run for several
    // requests at once; implementations keep no per-call state in members.
    virtual QCoro::Task<GeneratedImage> generate(GenerationRequest request,
                                                 std::optional<QString> apiKey) = 0;

    // Told, on the caller's thread, of the file in the request's project folder that the
    // provider's service stored the image in, as soon as a reply names it and before the
    // image's bytes are fetched.
    using FileNamed = std::function<void(const QString& file)>;
    // generate(), telling `named` of the stored file when the service names one (the local
    // engine does); the default never calls it.
    virtual QCoro::Task<GeneratedImage> generateNamed(GenerationRequest request,
                                                      std::optional<QString> apiKey,
                                                      FileNamed named) {
        Q_UNUSED(named);
        return generate(std::move(request), std::move(apiKey));
    }
};

}  // namespace kelmora
