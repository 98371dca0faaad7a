/*
 * Keeps the featured-case list. It first shows whatever the cached copy decodes to, then fetches
 * the feed; when a 200 reply decodes, it shows that list and stores the reply's bytes as the new
 * cache. Reading, decoding and the address check are free helpers, so every failure ends in
 * "nothing" and the list on screen stays. The coroutine copies what it needs before awaiting,
 * because the feed object may be gone when the reply arrives.
 */
#include "RemoteCasesFeed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

#include "app/home/CasesFeedAddress.h"
#include "kit/AppPaths.h"
#include "kit/Observable.h"
#include "kit/http/NetworkHTTPClient.h"

namespace kelmora {

namespace {

std::optional<QList<CustomCase>> decodeOrNothing(const QByteArray& bytes) {
    try {
        return CaseFile::decode(bytes);
    } catch (const json::DecodeError&) {
        return std::nullopt;
    }
}

std::optional<QByteArray> readCache(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > CaseRules::maxFileBytes) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Reading at most one byte past the cap bounds memory even if the file grew after the size
    // check.
    QByteArray bytes = file.read(CaseRules::maxFileBytes + 1);
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

void writeCache(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return;
    // A short write cancels, which discards the temporary file, so a partial body never replaces
    // the cache.
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return;
    }
    // A failed write leaves the previous copy; the next good answer tries again.
    out.commit();
}

}  // namespace

QUrl RemoteCasesFeed::builtInAddress() {
    const QString text = QStringLiteral(KELMORA_CASES_FEED_URL);
    // Strict parsing turns a malformed build setting into an invalid URL, which isFetchable then
    // refuses.
    return text.isEmpty() ? QUrl() : QUrl(text, QUrl::StrictMode);
}

QString RemoteCasesFeed::defaultCachePath() {
    return QDir(AppPaths::supportDir()).filePath(cacheFileName);
}

bool RemoteCasesFeed::isFetchable(const QUrl& address, bool allowLoopbackHttp) {
    if (!address.isValid() || address.host().isEmpty()) return false;
    if (address.scheme() == QLatin1String("https")) return true;
    const QString host = address.host();
    return allowLoopbackHttp && address.scheme() == QLatin1String("http") &&
           (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost"));
}

RemoteCasesFeed::RemoteCasesFeed(QObject* parent) : RemoteCasesFeed(Config{}, parent) {}

RemoteCasesFeed::RemoteCasesFeed(Config config, QObject* parent)
    : QObject(parent), m_config(std::move(config)) {
    if (!m_config.http) {
        NetworkHTTPClient::Limits limits;
        limits.idle = timeout;
        // Both the idle limit and the whole-request limit are the 10 s timeout.
        limits.whole = timeout;
        m_config.http = std::make_shared<NetworkHTTPClient>(limits);
    }
}

void RemoteCasesFeed::setRemoteCases(QList<CustomCase> cases) {
    setIfChanged(this, m_remoteCases, std::move(cases), &RemoteCasesFeed::remoteCasesChanged);
}

QCoro::Task<> RemoteCasesFeed::loadRemoteCases() {
    if (const std::optional<QByteArray> cached = readCache(m_config.cachePath)) {
        // The cached list appears before any network traffic. An unreadable or undecodable cache
        // leaves the list unchanged.
        if (auto cases = decodeOrNothing(*cached)) setRemoteCases(std::move(*cases));
    }

    if (!isFetchable(m_config.address, m_config.allowLoopbackHttp)) co_return;

    // The feed may be closed while the answer is on its way (the gallery left the screen);
    // the client and the cache path are kept for the rest of the run.
    const QPointer<RemoteCasesFeed> self(this);
    const std::shared_ptr<HTTPClient> http = m_config.http;
    const QString cachePath = m_config.cachePath;
    HTTPResponse reply;
    try {
        reply = co_await http->send(QStringLiteral("GET"), m_config.address, {}, std::nullopt,
                                    ReplyCap::feed);
    } catch (const std::exception&) {
        // A failed send ends the load quietly, leaving the cached list on screen.
        co_return;
    }
    // After the await, only `self` tells whether members may still be touched. Any status other
    // than 200 keeps what is shown.
    if (!self || reply.status != 200) co_return;
    std::optional<QList<CustomCase>> cases = decodeOrNothing(reply.body);
    if (!cases) co_return;
    setRemoteCases(std::move(*cases));
    // The cache is written only after the body decoded, so it holds only lists that decoded. The
    // write uses the path copied before the await.
    writeCache(cachePath, reply.body);
}

}  // namespace kelmora
