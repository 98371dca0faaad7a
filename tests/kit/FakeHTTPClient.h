#pragma once
// An HTTPClient for provider tests: answers from a script and records every request, so a test
// sees exactly what a provider sent without any network.

#include <QList>
#include <deque>
#include <functional>
#include <variant>

#include "kit/Models.h"
#include "kit/http/HTTPClient.h"

namespace kelmora::test {

struct SentRequest {
    QString method;
    QUrl url;
    HTTPHeaders headers;
    std::optional<QByteArray> body;
    qint64 maxReplyBytes = 0;
};

class FakeHTTPClient : public HTTPClient {
public:
    // One scripted outcome: a reply, or an error thrown instead of replying.
    using Outcome = std::variant<HTTPResponse, ProviderError>;

    // Answers are used in order; an unscripted request fails the call with a network error.
    void enqueue(Outcome outcome) { m_script.push_back(std::move(outcome)); }
    void enqueue(int status, QByteArray body, HTTPHeaders headers = {}) {
        enqueue(HTTPResponse{status, std::move(headers), std::move(body)});
    }

    const QList<SentRequest>& sent() const { return m_sent; }

    // A scripted reply larger than the call's cap fails as the real client does.
    QCoro::Task<HTTPResponse> send(QString method, QUrl url, HTTPHeaders headers,
                                   std::optional<QByteArray> body, qint64 maxReplyBytes) override {
        m_sent.append({method, url, headers, body, maxReplyBytes});
        if (m_script.empty()) throw ProviderError::network(QStringLiteral("not scripted"));
        Outcome next = std::move(m_script.front());
        m_script.pop_front();
        if (auto* error = std::get_if<ProviderError>(&next)) throw *error;
        if (std::get<HTTPResponse>(next).body.size() > maxReplyBytes)
            throw replyTooLarge(maxReplyBytes);
        co_return std::get<HTTPResponse>(std::move(next));
    }

private:
    std::deque<Outcome> m_script;
    QList<SentRequest> m_sent;
};

}  // namespace kelmora::test
