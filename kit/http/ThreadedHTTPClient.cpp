/*
 * Runs each HTTP call on a thread of its own and hands only the outcome back. send() and
 * sendFollowed() make a started QPromise, keep its future, and queue a lambda onto m_home, which
 * lives on m_thread. There the lambda makes m_client on first use and starts one of the two
 * coroutines below, which put the reply or the exception into the promise and finish it. The
 * caller's coroutine awaits the future and resumes on its own thread, and the destructor resets
 * m_client on m_thread before stopping it.
 */
#include "ThreadedHTTPClient.h"

#include <QFuture>
#include <QPromise>
#include <exception>

#include <qcoro/qcorofuture.h>

namespace kelmora {

namespace {

// One call on the network thread; what it brings is handed to the caller's future.
QCoro::Task<> runCallOnNetworkThread(NetworkHTTPClient& client, QString method, QUrl url,
                                     HTTPHeaders headers, std::optional<QByteArray> body,
                                     qint64 maxReplyBytes,
                                     std::shared_ptr<QPromise<HTTPResponse>> promise) {
    // Whatever send() throws goes into the future instead of escaping on the network thread;
    // finish() runs on both paths, so the awaiting caller always resumes.
    try {
        HTTPResponse reply = co_await client.send(
            std::move(method), std::move(url), std::move(headers), std::move(body), maxReplyBytes);
        promise->addResult(std::move(reply));
    } catch (...) {
        promise->setException(std::current_exception());
    }
    promise->finish();
}

// The first call on the network thread, then the call made of its reply, sent from there at
// once; the first reply goes to the caller with the follow-up's future.
QCoro::Task<> runFollowedOnNetworkThread(NetworkHTTPClient& client, HTTPCall first,
                                         HTTPFollowUp follow,
                                         std::shared_ptr<QPromise<FollowedReply>> promise) {
    try {
        FollowedReply replies;
        replies.first = co_await client.send(std::move(first.method), std::move(first.url),
                                             std::move(first.headers), std::move(first.body),
                                             first.maxReplyBytes);
        std::optional<HTTPCall> next;
        try {
            // follow runs here on the network thread, before the first reply has reached the
            // caller's thread.
            next = follow(replies.first);
        } catch (...) {
            // The caller reads the same reply and reports what is wrong with it.
        }
        // With no follow-up, or with a follow that threw, replies.next stays as FollowedReply
        // leaves it.
        if (next) {
            // The follow-up's future is taken and started before the first reply is published, so
            // the caller can await it as soon as it holds the first reply; the coroutine below is
            // not awaited here and fills nextPromise by itself.
            auto nextPromise = std::make_shared<QPromise<HTTPResponse>>();
            replies.next = nextPromise->future();
            nextPromise->start();
            runCallOnNetworkThread(client, std::move(next->method), std::move(next->url),
                                   std::move(next->headers), std::move(next->body),
                                   next->maxReplyBytes, std::move(nextPromise));
        }
        promise->addResult(std::move(replies));
    } catch (...) {
        promise->setException(std::current_exception());
    }
    promise->finish();
}

}  // namespace

// Only m_home is made here, and it is moved to m_thread before the thread starts; m_client waits
// for the first call so that it is created on m_thread.
ThreadedHTTPClient::ThreadedHTTPClient(NetworkHTTPClient::Limits limits)
    : m_limits(limits), m_home(std::make_unique<QObject>()) {
    m_thread.setObjectName(QStringLiteral("HTTP calls"));
    m_home->moveToThread(&m_thread);
    m_thread.start();
}

ThreadedHTTPClient::ThreadedHTTPClient() : ThreadedHTTPClient(NetworkHTTPClient::Limits{}) {}

ThreadedHTTPClient::~ThreadedHTTPClient() {
    // The open calls' managers and replies go on their own thread.
    QMetaObject::invokeMethod(
        m_home.get(), [this] { m_client.reset(); }, Qt::BlockingQueuedConnection);
    // The blocking reset has run by now, after the calls queued before it, so the thread stops
    // with no client left.
    m_thread.quit();
    m_thread.wait();
}

std::shared_ptr<ThreadedHTTPClient> ThreadedHTTPClient::makeDefault() {
    return std::make_shared<ThreadedHTTPClient>(NetworkHTTPClient::Limits{});
}

QCoro::Task<HTTPResponse> ThreadedHTTPClient::send(QString method, QUrl url, HTTPHeaders headers,
                                                   std::optional<QByteArray> body,
                                                   qint64 maxReplyBytes) {
    // Shared by this frame and the queued lambda; the future is taken before the lambda can finish
    // the promise.
    auto promise = std::make_shared<QPromise<HTTPResponse>>();
    QFuture<HTTPResponse> reply = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        m_home.get(),
        [this, method = std::move(method), url = std::move(url), headers = std::move(headers),
         body = std::move(body), maxReplyBytes, promise]() mutable {
            // Made on the first call: its network managers belong to this thread.
            if (!m_client) m_client = std::make_unique<NetworkHTTPClient>(m_limits);
            runCallOnNetworkThread(*m_client, std::move(method), std::move(url), std::move(headers),
                                   std::move(body), maxReplyBytes, std::move(promise));
        },
        Qt::QueuedConnection);
    // Resumes once the network thread finishes the promise; an exception set there comes back
    // through the future.
    co_return co_await reply;
}

QCoro::Task<FollowedReply> ThreadedHTTPClient::sendFollowed(HTTPCall first, HTTPFollowUp follow) {
    auto promise = std::make_shared<QPromise<FollowedReply>>();
    QFuture<FollowedReply> replies = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        m_home.get(),
        [this, first = std::move(first), follow = std::move(follow), promise]() mutable {
            // Same lazy creation as in send(): whichever call arrives first makes the client.
            if (!m_client) m_client = std::make_unique<NetworkHTTPClient>(m_limits);
            runFollowedOnNetworkThread(*m_client, std::move(first), std::move(follow),
                                       std::move(promise));
        },
        Qt::QueuedConnection);
    co_return co_await replies;
}

}  // namespace kelmora
