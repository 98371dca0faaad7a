#pragma once
// Reads a QNetworkReply's body as it arrives, never more than a cap. Every byte is taken out of
// the reply as soon as it is there and counted, and Qt is asked to read only a small buffer
// ahead of what was taken (told again each time its network thread starts the request: at the
// start, from the event queue, and after each redirect), so a server that sends faster than the
// reply is read waits in its socket instead of filling the memory. A
// reply that announces more than the cap (Content-Length), or has brought more, whatever its
// framing (a length, chunks, or none until the connection closes), is aborted at once.
// Qt's network thread sends a request as soon as it holds it, and reads without limit until the
// limit reaches it: an answer that starts before that pours in whole. Qt's network thread drops a
// limit that reaches it before the request, so the limit is given right after the send, and a
// capped call runs on a network manager of its own (networkManagerForOneCall()): its new
// connection is set up before any answer can come, and the limit reaches the network thread
// meanwhile. On a connection kept alive from an earlier call nothing stands between the request
// and the answer, and a caller's thread stopped right after the send lets the answer in first.
// A redirect Qt followed inside the call would start its request at once,
// so capped calls follow redirects themselves (redirectOf()), each hop sent as the first was.
//
//     CappedReplyReader body(reply, ReplyCap::json);   // before the event loop runs again
//     co_await reply;
//     const QByteArray bytes = body.take();
//     if (body.tooLarge()) throw replyTooLarge(ReplyCap::json);

#include <QByteArray>
#include <QMetaObject>
#include <QPointer>
#include <QUrl>
#include <QtGlobal>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QObject;

namespace kelmora {

// A network manager, and so a network thread and connections, for one capped call alone; its
// replies go with it, from the event loop once the call is done. Given a parent (the session
// that makes the call), the manager and its open replies are that parent's children while the
// call runs, and go with the parent should it go first.
class CallNetworkManager {
public:
    explicit CallNetworkManager(QNetworkAccessManager* manager);
    ~CallNetworkManager();
    CallNetworkManager(const CallNetworkManager&) = delete;
    CallNetworkManager& operator=(const CallNetworkManager&) = delete;
    QNetworkAccessManager* operator->() const;
    QNetworkAccessManager* get() const { return m_manager.data(); }

private:
    QPointer<QNetworkAccessManager> m_manager;
};

CallNetworkManager networkManagerForOneCall(QObject* parent = nullptr);

// Where a redirect sends the request next. A 301 or 302 turns a POST into a GET, a 303 turns
// anything but a HEAD into one; those go without their body. A 307 or 308 keeps both.
struct RedirectHop {
    QUrl url;
    QByteArray verb;
    bool keepsBody = true;
};

// As many redirects as one call follows, as Qt does by default.
inline constexpr int maxRedirectHops = 50;

// The next hop when the finished reply is a redirect (a 301, 302, 303, 307 or 308 with a
// Location); nothing otherwise. `from` is the address the reply answered, `verb` its method.
std::optional<RedirectHop> redirectOf(const QNetworkReply& reply, const QUrl& from,
                                      const QByteArray& verb);
// The same for an answer's status and Location header.
std::optional<RedirectHop> redirectOf(int status, const QByteArray& location, const QUrl& from,
                                      const QByteArray& verb);

// The same scheme, host and port.
bool sameOrigin(const QUrl& a, const QUrl& b);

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
    QMetaObject::Connection m_redirected;
    QMetaObject::Connection m_announced;
    QMetaObject::Connection m_arrived;
};

}  // namespace kelmora
