#pragma once
// HTTPClient whose calls run on a network thread of its own, each as NetworkHTTPClient runs it.
// Qt's network manager hands a request's body to its connection, and every piece of the reply
// back, through the thread the manager belongs to: made on the window's thread, a request waits
// for whatever the window is painting before it even leaves, and a large reply waits again for
// each piece read. Here the request leaves, its body is sent and its reply is read while the
// caller's thread is busy; only the finished reply (or the error) comes back to the caller.
//
//     auto http = std::make_shared<ThreadedHTTPClient>();
//     const HTTPResponse reply = co_await http->send("POST", url, headers, body, ReplyCap::json);
//
// send() is called on a thread with an event loop and resumes there. Calls still open when the
// client goes end with it and never resume, as with NetworkHTTPClient.

#include <QThread>
#include <memory>

#include "NetworkHTTPClient.h"

namespace kelmora {

class ThreadedHTTPClient : public HTTPClient {
public:
    explicit ThreadedHTTPClient(NetworkHTTPClient::Limits limits);
    ThreadedHTTPClient();
    ~ThreadedHTTPClient() override;
    ThreadedHTTPClient(const ThreadedHTTPClient&) = delete;
    ThreadedHTTPClient& operator=(const ThreadedHTTPClient&) = delete;

    // The client the application hands to every provider: NetworkHTTPClient's default limits.
    static std::shared_ptr<ThreadedHTTPClient> makeDefault();

    QCoro::Task<HTTPResponse> send(QString method, QUrl url, HTTPHeaders headers,
                                   std::optional<QByteArray> body, qint64 maxReplyBytes) override;
    // The follow-up leaves from the network thread as soon as the first reply is read there,
    // before the caller's thread is told of it.
    QCoro::Task<FollowedReply> sendFollowed(HTTPCall first, HTTPFollowUp follow) override;

    // The thread the calls run on.
    QThread* networkThread() { return &m_thread; }

private:
    NetworkHTTPClient::Limits m_limits;
    QThread m_thread;
    // Lives on m_thread: the calls are started from its event queue.
    std::unique_ptr<QObject> m_home;
    // Made (at the first call), used and ended on m_thread; the queued calls reach it before
    // the client's end does.
    std::unique_ptr<NetworkHTTPClient> m_client;
};

}  // namespace kelmora
