#pragma once
// Generates images on the local engine: one POST to "/api/generate", which answers only once
// the image is finished and stored (PNG plus manifest entry), then a GET of the image's url.

#include <QJsonObject>
#include <QUrl>
#include <memory>

#include "kit/ImageProvider.h"
#include "kit/http/HTTPClient.h"

namespace kelmora {

class LocalEngineProvider : public ImageProvider {
public:
    static inline const QString providerID = QStringLiteral("local");

    // The engine's usual address: plain HTTP on the loopback, port 8765.
    static QUrl defaultBaseURL() { return QUrl(QStringLiteral("http://127.0.0.1:8765")); }

    LocalEngineProvider(std::shared_ptr<HTTPClient> http, QUrl baseURL);

    QString id() const override { return providerID; }
    QString displayName() const override { return QStringLiteral("Yerel (mflux)"); }
    bool requiresAPIKey() const override { return false; }
    QList<ModelInfo> models() const override;
    const QUrl& baseURL() const { return m_baseURL; }

    // The key is ignored. Throws ProviderError: rateLimited while the engine is busy (429),
    // server(499, …) for a cancelled run, server(status, "engine returned no image url") for a
    // reply without a usable url, and a server error for an absolute url that does not point at
    // the engine itself (its scheme and port on its host, any loopback name counting as the
    // loopback). The image's `engineFile` is the file the url names (fileNamedBy).
    QCoro::Task<GeneratedImage> generate(GenerationRequest request,
                                         std::optional<QString> apiKey) override;
    // The same, telling `named` of the file the engine's reply names (fileNamedBy) before the
    // image is fetched.
    QCoro::Task<GeneratedImage> generateNamed(GenerationRequest request,
                                              std::optional<QString> apiKey,
                                              FileNamed named) override;

    // The "/api/generate" body: the five always-sent keys plus every optional one that is set.
    static QJsonObject requestBody(const GenerationRequest& request);

    // The file of the project folder an image url names: the query's "file" when it has one,
    // else the last path component; none when that is no output file name.
    static std::optional<QString> fileNamedBy(const QUrl& url);
    // "localhost", "127.0.0.1" or "::1".
    static bool isLoopbackName(const QString& host);

private:
    QUrl endpoint(const QString& path) const;
    static bool isEngineAddress(const QUrl& base, const QUrl& url);
    // The image url a successful "/api/generate" reply names, as it is fetched; throws
    // ProviderError as generate() does.
    static QUrl imageURLOf(const QUrl& base, const HTTPResponse& reply);

    std::shared_ptr<HTTPClient> m_http;
    QUrl m_baseURL;
};

}  // namespace kelmora
