#pragma once
// Images from Black Forest Labs in three steps: submit the task, poll the address the service
// gives back until the task is ready, then download the finished picture.

#include <QUrl>
#include <chrono>
#include <memory>

#include "CloudImageProvider.h"
#include "kit/Clock.h"

namespace kelmora {

class BFLProvider : public CloudImageProvider {
public:
    static inline const QString providerID = QStringLiteral("bfl");
    static QUrl defaultBaseURL() { return QUrl(QStringLiteral("https://api.bfl.ai")); }

    // The application's pacing: half a second after every unfinished poll, at most 120 polls.
    static constexpr std::chrono::nanoseconds defaultPollDelay{500'000'000};
    static constexpr qint64 defaultMaxPolls = 120;

    // A null clock is the system clock. A maxPolls of 0 or less makes no poll at all.
    BFLProvider(std::shared_ptr<HTTPClient> http,
                std::chrono::nanoseconds pollDelay = defaultPollDelay,
                qint64 maxPolls = defaultMaxPolls, std::shared_ptr<Clock> clock = nullptr,
                QUrl baseURL = defaultBaseURL());

    QString id() const override { return providerID; }
    QString displayName() const override { return QStringLiteral("Black Forest Labs"); }
    QList<ModelInfo> models() const override;
    std::chrono::nanoseconds pollDelay() const { return m_pollDelay; }
    qint64 maxPolls() const { return m_maxPolls; }

    // The key goes only to the service itself: a polling address that is not HTTPS on the
    // service's own domain fails with a server error before anything is sent to it. The
    // download carries no key and must be an http(s) address.
    QCoro::Task<GeneratedImage> generate(GenerationRequest request,
                                         std::optional<QString> apiKey) override;

    // The submit body: prompt, size, PNG, and the seed only when the request has one.
    static QJsonObject requestBody(const GenerationRequest& request);

    // True when the key may travel to this address: HTTPS, no user info, on the default port,
    // and the base address's host or a host under the base's domain (for api.bfl.ai, bfl.ai and
    // any host ending in ".bfl.ai").
    bool mayCarryKey(const QUrl& url) const;

private:
    std::chrono::nanoseconds m_pollDelay;
    qint64 m_maxPolls;
    std::shared_ptr<Clock> m_clock;
};

}  // namespace kelmora
