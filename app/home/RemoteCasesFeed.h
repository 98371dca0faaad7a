#pragma once
// The featured cases: a case file published at a fixed HTTPS address, so the home page can offer
// new cases without a new release. The copy of the last good answer is kept as
// "remote-cases.json" in the support folder and shown at once; a fresh answer replaces it only
// when it is a 200 reply whose body decodes, and then byte for byte as received.
//
// The featured list stays apart from the user's own cases: it is never merged into them, never
// written to "custom-cases.json" and never exported. Failures are silent: the last good list
// stays on screen.
//
// The address is the build setting KELMORA_CASES_FEED_URL (empty: no fetch). Only https
// addresses are fetched; tests may allow a plain-http loopback address through the Config.

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>

#include <qcoro/qcorotask.h>

#include "CustomCase.h"
#include "kit/http/HTTPClient.h"

namespace kelmora {

class RemoteCasesFeed : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<kelmora::CustomCase> remoteCases READ remoteCases NOTIFY remoteCasesChanged)

public:
    static inline const QString cacheFileName = QStringLiteral("remote-cases.json");
    // A feed that has not answered within this long is given up for this time.
    static constexpr std::chrono::seconds timeout{10};

    struct Config {
        // The feed's address; empty for none.
        QUrl address = builtInAddress();
        // Where the last good answer is kept.
        QString cachePath = defaultCachePath();
        // Null: a network client that gives up after `timeout`.
        std::shared_ptr<HTTPClient> http;
        // Tests only: also fetch plain-http addresses on 127.0.0.1 or localhost.
        bool allowLoopbackHttp = false;
    };

    // The address this build was made with (empty when none was set).
    static QUrl builtInAddress();
    // <support folder>/remote-cases.json
    static QString defaultCachePath();
    // Whether the feed would be fetched from this address: https with a host, or with
    // `allowLoopbackHttp` plain http on the loopback host.
    static bool isFetchable(const QUrl& address, bool allowLoopbackHttp);

    explicit RemoteCasesFeed(QObject* parent = nullptr);
    explicit RemoteCasesFeed(Config config, QObject* parent = nullptr);

    const Config& config() const { return m_config; }
    // The featured cases shown now, in feed order; empty until something decoded.
    const QList<CustomCase>& remoteCases() const { return m_remoteCases; }

    // Shows the cached copy when it decodes, then fetches the feed (no local cache, `timeout`)
    // and, on a 200 reply whose body decodes, shows it and replaces the cache with the body's
    // exact bytes. Never fails; the list only changes to something that decoded.
    QCoro::Task<> loadRemoteCases();

signals:
    void remoteCasesChanged();

private:
    void setRemoteCases(QList<CustomCase> cases);

    Config m_config;
    QList<CustomCase> m_remoteCases;
};

}  // namespace kelmora
