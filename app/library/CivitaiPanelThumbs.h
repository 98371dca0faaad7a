#pragma once
// The Civitai result thumbnails. The studio never contacts Civitai: a thumbnail is shown only
// when its address is on the engine's own server (a path such as "/api/civitai/thumb/4201.png",
// or the same path written out with the engine's scheme, host and port), which keeps the
// pictures of its catalogue. Anything else shows the plain card.
//
// A picture is fetched once per address through the engine client's quick session, kept as a
// file in the studio's cache folder and shown from there through the shared image cache (which
// decodes off the window's thread). Pictures larger than maxBytes are not kept.

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <optional>

#include <qcoro/qcorotask.h>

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
    EngineClient& m_engine;
    QString m_folder;
    QHash<QString, QString> m_files;
    QSet<QString> m_inFlight;
};

}  // namespace kelmora
