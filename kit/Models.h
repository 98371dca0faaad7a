#pragma once
// The value records the core library speaks in: what a model is and accepts, the catalogue,
// what the user asks for, what a provider hands back, and how a generation fails.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <exception>
#include <optional>
#include <string>

#include "Hash.h"
#include "Json.h"

namespace kelmora {

// Where a model runs.
enum class ModelKind { cloud, local };
QString toText(ModelKind kind);
std::optional<ModelKind> modelKindFromText(const QString& text);
inline size_t qHash(ModelKind k, size_t seed = 0) {
    return ::qHash(int(k), seed);
}

struct ImageSize {
    QString label;
    int width = 0;
    int height = 0;

    bool operator==(const ImageSize&) const = default;
    static ImageSize fromJson(const json::Object& o);
    QJsonObject toJson() const;
};
size_t qHash(const ImageSize& v, size_t seed = 0);

struct Capabilities {
    bool supportsNegativePrompt = false;
    bool supportsGuidance = false;
    bool supportsSeed = false;
    QList<ImageSize> sizes;
    std::optional<int> minSteps;
    std::optional<int> maxSteps;

    bool operator==(const Capabilities&) const = default;
    static Capabilities fromJson(const json::Object& o);
    QJsonObject toJson() const;
};
size_t qHash(const Capabilities& v, size_t seed = 0);

struct ModelInfo {
    QString id;
    QString providerID;
    QString displayName;
    ModelKind kind = ModelKind::cloud;
    Capabilities capabilities;
    std::optional<double> approxCostPerImageUSD;

    bool operator==(const ModelInfo&) const = default;
    static ModelInfo fromJson(const json::Object& o);
    QJsonObject toJson() const;
};
size_t qHash(const ModelInfo& v, size_t seed = 0);

// The models on offer, in the order they were assembled.
class ModelCatalog {
public:
    struct Group {
        QString provider;
        QList<ModelInfo> models;
        bool operator==(const Group&) const = default;
    };

    ModelCatalog() = default;
    explicit ModelCatalog(QList<ModelInfo> models) : m_models(std::move(models)) {}

    const QList<ModelInfo>& models() const { return m_models; }
    // First model in catalogue order with exactly this id.
    std::optional<ModelInfo> model(const QString& id) const;
    // Groups by provider id (ascending, by character code), each sorted stably by display name.
    QList<Group> grouped() const;

    bool operator==(const ModelCatalog&) const = default;

private:
    QList<ModelInfo> m_models;
};

// One LoRA to apply. Its list identity is the file; as a value the weight counts too.
struct LoRARef {
    QString file;
    double weight = 1.0;

    const QString& id() const { return file; }
    bool operator==(const LoRARef&) const = default;
    static LoRARef fromJson(const json::Object& o);
    QJsonObject toJson() const;
};
size_t qHash(const LoRARef& v, size_t seed = 0);

struct GenerationRequest {
    QString modelID;
    QString prompt;
    std::optional<QString> negativePrompt;
    int width = 1024;
    int height = 1024;
    std::optional<int> steps;
    std::optional<double> guidance;
    std::optional<qint64> seed;
    QString project;
    std::optional<QString> initImagePath;
    std::optional<double> strength;
    std::optional<QList<LoRARef>> loras;
    std::optional<QString> scheduler;
    std::optional<int> dtSampler;
    bool autoDetail = false;

    bool operator==(const GenerationRequest&) const = default;
    static GenerationRequest fromJson(const json::Object& o);
    QJsonObject toJson() const;
};
size_t qHash(const GenerationRequest& v, size_t seed = 0);

struct GeneratedImage {
    QByteArray data;
    QString modelID;
    QString providerID;
    qint64 seed = 0;
    std::optional<double> costUSD;
    double elapsed = 0;
    QDateTime createdAt;
    GenerationRequest request;
    // The file name the local engine gave its image (its reply's url names it: a "file" query
    // item or the last path component), so the generation service can pick that image's own
    // manifest entry. Absent for cloud images.
    std::optional<QString> engineFile;

    bool operator==(const GeneratedImage&) const = default;
    static GeneratedImage fromJson(const json::Object& o);
    QJsonObject toJson() const;
};
size_t qHash(const GeneratedImage& v, size_t seed = 0);

// Why a generation failed. Thrown by providers, the registry and the generation service; the
// studio model words it for the user.
class ProviderError : public std::exception {
public:
    enum class Kind {
        missingAPIKey,
        invalidAPIKey,
        rateLimited,
        contentRejected,
        server,
        network,
        unsupported
    };

    static ProviderError missingAPIKey(QString provider);
    static ProviderError invalidAPIKey(QString provider);
    static ProviderError rateLimited(std::optional<double> retryAfter = std::nullopt);
    static ProviderError contentRejected(QString reason);
    static ProviderError server(int status, QString message);
    static ProviderError network(QString message);
    static ProviderError unsupported(QString capability);

    Kind kind() const { return m_kind; }
    // provider (missing/invalid key), reason, message (server, network) or capability.
    const QString& text() const { return m_text; }
    int status() const { return m_status; }
    std::optional<double> retryAfter() const { return m_retryAfter; }

    bool operator==(const ProviderError& o) const {
        return m_kind == o.m_kind && m_text == o.m_text && m_status == o.m_status &&
               m_retryAfter == o.m_retryAfter;
    }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    ProviderError(Kind kind, QString text, int status, std::optional<double> retryAfter);
    Kind m_kind;
    QString m_text;
    int m_status = 0;
    std::optional<double> m_retryAfter;
    std::string m_what;
};
size_t qHash(const ProviderError& v, size_t seed = 0);

}  // namespace kelmora

namespace kelmora::json {
template <>
struct Codec<ModelKind> {
    static ModelKind decode(const QJsonValue& v, const QString& path);
    static QJsonValue encode(ModelKind k) { return toText(k); }
};
}  // namespace kelmora::json
