#pragma once
// The Civitai result thumbnails, loaded from the address the engine's reply gives: a path on the
// engine's own server (such as "/api/civitai/thumb/4201.png", or the same path written out with
// the engine's scheme, host and port) through the engine client's quick session, or an https
// address (Civitai's image server) fetched directly, without credentials, never following a
// redirect to plain http. Anything else shows the plain card.
//
// A picture is fetched once per address, kept as a file in the studio's cache folder and shown
// from there through the shared image cache (which decodes off the window's thread). A picture
// larger than maxBytes is not kept; a web fetch stops as soon as it goes past that size.

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <optional>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace kelmora {

class EngineClient;

class CivitaiPanelThumbs : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 maxBytes = 4 * 1024 * 1024;

    // `folder` defaults to "civitai-thumbs" in the studio's cache folder.
    explicit CivitaiPanelThumbs(EngineClient& engine, QString folder = {},
                                QObject* parent = nullptr);

    // The engine path of a thumbnail address, when it is one of the engine's own ("/api/…");
    // none for another host, scheme or port, a protocol-relative address, user information or
    // an address that does not parse.
    static std::optional<QString> enginePath(const QString& thumb, const QUrl& engineBase);
    // A thumbnail address to fetch from the web: https with a host, no user information and no
    // fragment; none for anything else (plain http included).
    static std::optional<QUrl> webAddress(const QString& thumb);
    // How long a web fetch may stay silent.
    static constexpr int webTimeoutMs = 15000;

    // Fetches the picture unless it is kept already or on its way; `fetched` tells when it
    // ended. Several rows asking for one address share one fetch.
    void request(const QString& thumb);
    // The file holding the picture, fetching it first when needed; none when the address is not
    // the engine's or the picture cannot be fetched.
    QCoro::Task<std::optional<QString>> fetch(QString thumb);

    // The file already fetched for an address, if any.
    std::optional<QString> cachedFile(const QString& thumb) const;

    const QString& folder() const { return m_folder; }

signals:
    // A fetch ended (with or without a picture).
    void fetched(const QString& thumb);

private:
    QCoro::Task<QByteArray> fetchWeb(QUrl address);

    EngineClient& m_engine;
    QNetworkAccessManager* m_web = nullptr;
    QString m_folder;
    QHash<QString, QString> m_files;
    QSet<QString> m_inFlight;
};

}  // namespace kelmora
