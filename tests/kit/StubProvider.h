#pragma once
// An ImageProvider for registry and service tests: a fixed model list, a scripted result and a
// record of every call with the key it was given.

#include <functional>

#include "kit/ImageProvider.h"

namespace kelmora::test {

inline ModelInfo stubModel(const QString& id, const QString& provider,
                           const QString& name = QString()) {
    return {id, provider, name.isEmpty() ? id : name, ModelKind::cloud, {}, std::nullopt};
}

class StubProvider : public ImageProvider {
public:
    struct Call {
        GenerationRequest request;
        std::optional<QString> apiKey;
    };

    StubProvider(QString id, bool requiresKey, QStringList modelIDs)
        : m_id(std::move(id)), m_requiresKey(requiresKey) {
        for (const QString& m : modelIDs) m_models.append(stubModel(m, m_id));
    }

    QString id() const override { return m_id; }
    QString displayName() const override { return m_id.toUpper(); }
    bool requiresAPIKey() const override { return m_requiresKey; }
    QList<ModelInfo> models() const override { return m_models; }

    QCoro::Task<GeneratedImage> generate(GenerationRequest request,
                                         std::optional<QString> apiKey) override {
        calls.append({request, apiKey});
        if (error) throw *error;
        GeneratedImage image = result;
        if (image.modelID.isEmpty()) image.modelID = request.modelID;
        if (image.providerID.isEmpty()) image.providerID = m_id;
        image.request = request;
        co_return image;
    }

    // What generate() answers; modelID, providerID and request are filled in when empty.
    GeneratedImage result;
    std::optional<ProviderError> error;
    QList<Call> calls;

private:
    QString m_id;
    bool m_requiresKey;
    QList<ModelInfo> m_models;
};

}  // namespace kelmora::test
