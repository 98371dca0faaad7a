#include "CappedReplyReader.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>

namespace kelmora {

CappedReplyReader::CappedReplyReader(QNetworkReply* reply, qint64 cap)
    : m_reply(reply), m_cap(std::max<qint64>(0, cap)) {
    const qint64 ahead = std::min(readAhead, m_cap + 1);
    m_reply->setReadBufferSize(ahead);
    m_announced =
        QObject::connect(m_reply, &QNetworkReply::metaDataChanged, m_reply, [this, ahead] {
            const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > m_cap) return stop();
            // Told again now that the reply is under way: Qt's network thread drops a limit that
            // reaches it before it has started the request (one with a body to send, say).
            m_reply->setReadBufferSize(ahead);
        });
    m_arrived =
        QObject::connect(m_reply, &QNetworkReply::readyRead, m_reply, [this] { readAvailable(); });
}

CappedReplyReader::~CappedReplyReader() {
    QObject::disconnect(m_announced);
    QObject::disconnect(m_arrived);
}

void CappedReplyReader::readAvailable() {
    if (m_tooLarge || !m_reply->isOpen()) return;
    // Never more than one byte past the cap: that byte is enough to know the reply is too large.
    const qint64 room = m_cap + 1 - m_body.size();
    const QByteArray piece = m_reply->read(std::min(room, m_reply->bytesAvailable()));
    m_body += piece;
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
