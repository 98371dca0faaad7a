#pragma once
// Reads a QNetworkReply's body as it arrives, never more than a cap. Every byte is taken out of
// the reply as soon as it is there and counted, and Qt is asked to read only a small buffer
// ahead of what was taken (its network thread applies that once it has the request under way),
// so a server that sends faster than the reply is read waits instead of filling the memory. A
// reply that announces more than the cap (Content-Length), or has brought more, whatever its
// framing (a length, chunks, or none until the connection closes), is aborted at once.
//
//     CappedReplyReader body(reply, ReplyCap::json);   // before the event loop runs again
//     co_await reply;
//     const QByteArray bytes = body.take();
//     if (body.tooLarge()) throw replyTooLarge(ReplyCap::json);

#include <QByteArray>
#include <QMetaObject>
#include <QtGlobal>

class QNetworkReply;

namespace kelmora {

class CappedReplyReader {
public:
    // How far Qt may read ahead of the body taken out of a reply.
    static constexpr qint64 readAhead = qint64(1) << 20;
    CappedReplyReader(QNetworkReply* reply, qint64 cap);
    ~CappedReplyReader();
    CappedReplyReader(const CappedReplyReader&) = delete;
    CappedReplyReader& operator=(const CappedReplyReader&) = delete;

    // True once the reply was stopped for being larger than the cap.
    bool tooLarge() const { return m_tooLarge; }
    // The bytes of the body taken out of the reply so far.
    qint64 bytesRead() const { return m_body.size(); }
    // The whole body once the reply has finished (what is still in the reply included); empty,
    // and tooLarge() true, when that is more than the cap.
    QByteArray take();

private:
    void readAvailable();
    void stop();

    QNetworkReply* m_reply;
    qint64 m_cap;
    QByteArray m_body;
    bool m_tooLarge = false;
    QMetaObject::Connection m_announced;
    QMetaObject::Connection m_arrived;
};

}  // namespace kelmora
