/*
 * Turns Civitai thumbnail addresses into local files. fetch decides whether an address is an
 * engine path or an https web address. It gets the bytes through the EngineClient or through its
 * own network manager, writes them on a worker thread under a hashed name in the cache folder, and
 * records the address and its file in m_files. m_inFlight holds the addresses whose download has
 * started and not yet ended, so request skips duplicates. fetched is emitted when an address is
 * rejected or its download ends.
 */
#include "CivitaiPanelThumbs.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

#include "engine/core/EngineClient.h"

namespace kelmora {

namespace {

// QSaveFile writes to a temporary file and renames it only on commit, so a failed or short write
// never leaves a partial picture under the target name. The folder is created first because it may
// not exist yet.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return false;
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

}  // namespace

// An empty folder falls back to "civitai-thumbs" under the platform's cache location.
CivitaiPanelThumbs::CivitaiPanelThumbs(EngineClient& engine, QString folder, QObject* parent)
    : QObject(parent), m_engine(engine), m_folder(std::move(folder)) {
    if (m_folder.isEmpty())
        m_folder = QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                       .filePath(QStringLiteral("civitai-thumbs"));
}

std::optional<QString> CivitaiPanelThumbs::enginePath(const QString& thumb,
                                                      const QUrl& engineBase) {
    // Backslashes are refused before parsing. Strict mode rejects a malformed address instead of
    // repairing it.
    if (thumb.isEmpty() || thumb.contains(QLatin1Char('\\'))) return std::nullopt;
    const QUrl address(thumb, QUrl::StrictMode);
    if (!address.isValid() || !address.userInfo().isEmpty() || !address.fragment().isEmpty())
        return std::nullopt;
    // An absolute address must agree with the engine base on scheme, host and port. port(-1) makes
    // an omitted port compare as -1, so an omitted port matches only another omitted port.
    if (address.isRelative()) {
        // Only a path from the engine's root; "//host/…" names another server.
        if (!thumb.startsWith(QLatin1Char('/')) || thumb.startsWith(QLatin1String("//")))
            return std::nullopt;
    } else if (address.scheme() != engineBase.scheme() || address.host() != engineBase.host() ||
               address.port(-1) != engineBase.port(-1)) {
        return std::nullopt;
    }
    QString path = address.path(QUrl::FullyEncoded);
    if (!path.startsWith(QLatin1Char('/'))) return std::nullopt;
    if (address.hasQuery()) path += QLatin1Char('?') + address.query(QUrl::FullyEncoded);
    return path;
}

std::optional<QUrl> CivitaiPanelThumbs::webAddress(const QString& thumb) {
    // Unlike enginePath, this refuses every relative address and every scheme but https.
    if (thumb.isEmpty() || thumb.contains(QLatin1Char('\\'))) return std::nullopt;
    const QUrl address(thumb, QUrl::StrictMode);
    if (!address.isValid() || address.isRelative() || address.scheme() != QLatin1String("https") ||
        address.host().isEmpty() || !address.userInfo().isEmpty() ||
        !address.fragment().isEmpty())
        return std::nullopt;
    return address;
}

QCoro::Task<QByteArray> CivitaiPanelThumbs::fetchWeb(QUrl address) {
    // A manager of its own: none of the engine session's settings travel with a picture.
    if (!m_web) m_web = new QNetworkAccessManager(this);
    QNetworkRequest request(address);
    // Redirects only to https; a silent server gives up.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(3);
    request.setTransferTimeout(webTimeoutMs);
    QNetworkReply* reply = m_web->get(request);
    // A picture past the cap is not wanted: stop reading it at once.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        // Going past maxBytes, by the running count or by the declared total, aborts the reply.
        // The reply then ends with an error, so no bytes are returned.
        if (received > maxBytes || total > maxBytes) reply->abort();
    });
    // The guard notices a reply destroyed during the wait; nothing is then read from it.
    const QPointer<QNetworkReply> guard(reply);
    co_await reply;
    if (!guard) co_return QByteArray();
    QByteArray bytes;
    // The final URL is checked again after any redirects before the body is accepted.
    const bool ok = reply->error() == QNetworkReply::NoError &&
                    reply->url().scheme() == QLatin1String("https");
    if (ok) bytes = reply->readAll();
    reply->deleteLater();
    // Drops any body over the cap, however it arrived.
    if (bytes.size() > maxBytes) bytes.clear();
    co_return bytes;
}

std::optional<QString> CivitaiPanelThumbs::cachedFile(const QString& thumb) const {
    const auto it = m_files.constFind(thumb);
    if (it == m_files.constEnd()) return std::nullopt;
    return *it;
}

void CivitaiPanelThumbs::request(const QString& thumb) {
    // fetch fills the in-flight set before its first wait, so a second row that asks while a
    // download runs returns here. The returned task is not kept.
    if (m_files.contains(thumb) || m_inFlight.contains(thumb)) return;
    fetch(thumb);
}

QCoro::Task<std::optional<QString>> CivitaiPanelThumbs::fetch(QString thumb) {
    if (auto kept = cachedFile(thumb)) co_return kept;
    // An engine path comes first; the web address is worked out only when the address is not the
    // engine's.
    const std::optional<QString> path = enginePath(thumb, m_engine.base());
    const std::optional<QUrl> web = path ? std::nullopt : webAddress(thumb);
    if (!path && !web) {
        // A rejected address still signals, so rows waiting on it can show the plain card.
        emit fetched(thumb);
        co_return std::nullopt;
    }
    // self notices this object being destroyed across a co_await; after that no member is touched.
    const QPointer<CivitaiPanelThumbs> self(this);
    m_inFlight.insert(thumb);
    QByteArray bytes;
    if (path) {
        try {
            bytes = co_await m_engine.getBytes(*path);
        } catch (const std::exception&) {
            // A failed engine request counts as no picture.
            bytes.clear();
        }
    } else {
        bytes = co_await fetchWeb(*web);
    }
    if (!self) co_return std::nullopt;

    std::optional<QString> file;
    if (!bytes.isEmpty() && bytes.size() <= maxBytes) {
        // The name is the SHA-1 hex of the address, so one address always maps to one file: 40 hex
        // digits plus ".img".
        const QString name = QString::fromLatin1(
            QCryptographicHash::hash(thumb.toUtf8(), QCryptographicHash::Sha1).toHex());
        const QString target = QDir(m_folder).filePath(name + QStringLiteral(".img"));
        // Named local first: the future must not be built inside the co_await expression.
        QFuture<bool> written =
            QtConcurrent::run([target, bytes] { return writeFile(target, bytes); });
        // The write runs on a thread-pool thread with its own copies of target and bytes.
        const bool ok = co_await written;
        if (!self) co_return std::nullopt;
        // A failed write records nothing, so a later request fetches the picture again.
        if (ok) {
            file = target;
            m_files.insert(thumb, target);
        }
    }
    m_inFlight.remove(thumb);
    emit fetched(thumb);
    co_return file;
}

}  // namespace kelmora
