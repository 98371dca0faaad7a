#include "CappedReplyReader.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>

namespace kelmora {

CallNetworkManager::CallNetworkManager(QNetworkAccessManager* manager) : m_manager(manager) {}

CallNetworkManager::~CallNetworkManager() {
    if (m_manager) m_manager->deleteLater();
}

QNetworkAccessManager* CallNetworkManager::operator->() const {
    return get();
}

CallNetworkManager networkManagerForOneCall(QObject* parent) {
    return CallNetworkManager(new QNetworkAccessManager(parent));
}

std::optional<RedirectHop> redirectOf(const QNetworkReply& reply, const QUrl& from,
                                      const QByteArray& verb) {
    return redirectOf(reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                      reply.rawHeader("Location"), from, verb);
}

std::optional<RedirectHop> redirectOf(int status, const QByteArray& location, const QUrl& from,
                                      const QByteArray& verb) {
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308)
        return std::nullopt;
    if (location.isEmpty()) return std::nullopt;
    RedirectHop hop{from.resolved(QUrl::fromEncoded(location)), verb};
    const bool toGet =
        ((status == 301 || status == 302) && verb == "POST") || (status == 303 && verb != "HEAD");
    if (toGet) {
        hop.verb = QByteArrayLiteral("GET");
        hop.keepsBody = false;
    }
    return hop;
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
    const auto defaultPort = [](const QUrl& url) {
        return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort(a)) == b.port(defaultPort(b));
}

CappedReplyReader::CappedReplyReader(QNetworkReply* reply, qint64 cap)
    : m_reply(reply), m_cap(std::max<qint64>(0, cap)) {
    const qint64 ahead = std::min(readAhead, m_cap + 1);
    // Qt's network thread takes the limit only once it holds the request: told earlier (a
    // request with a body starts from the event queue, a redirect starts a new request), it is
    // dropped, and the body then pours in unchecked. So it is told now, again once the event
    // queue has started the request, and again once each redirect has started the next one.
    const auto limit = [reply, ahead] { reply->setReadBufferSize(ahead); };
    limit();
    QMetaObject::invokeMethod(m_reply, limit, Qt::QueuedConnection);
    m_redirected = QObject::connect(m_reply, &QNetworkReply::redirected, m_reply, [reply, limit] {
        QMetaObject::invokeMethod(reply, limit, Qt::QueuedConnection);
    });
    m_announced =
        QObject::connect(m_reply, &QNetworkReply::metaDataChanged, m_reply, [this, limit] {
            const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > m_cap) return stop();
            limit();
        });
    m_arrived =
        QObject::connect(m_reply, &QNetworkReply::readyRead, m_reply, [this] { readAvailable(); });
}

CappedReplyReader::~CappedReplyReader() {
    QObject::disconnect(m_redirected);
    QObject::disconnect(m_announced);
    QObject::disconnect(m_arrived);
}

void CappedReplyReader::readAvailable() {
    if (m_tooLarge || !m_reply->isOpen()) return;
    // Never more than one byte past the cap: that byte is enough to know the reply is too large.
    const qint64 room = m_cap + 1 - m_body.size();
    const qint64 take = std::min(room, m_reply->bytesAvailable());
    if (take <= 0) return;
    // The body grows by doubling, but never past the cap and the byte that shows it is passed.
    if (m_body.size() + take > m_body.capacity())
        m_body.reserve(std::min(m_cap + 1, std::max(2 * m_body.capacity(), m_body.size() + take)));
    m_body += m_reply->read(take);
    if (m_body.size() > m_cap) stop();
}

void CappedReplyReader::stop() {
    if (m_tooLarge) return;
    m_tooLarge = true;
    m_body.clear();
    m_body.squeeze();
    m_reply->abort();
}

QByteArray CappedReplyReader::take() {
    if (!m_tooLarge) readAvailable();
    if (m_tooLarge) return {};
    return std::exchange(m_body, QByteArray());
}

}  // namespace kelmora
