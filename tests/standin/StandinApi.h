/*
 * Wraps one httplib client aimed at the loopback port of a given StandinEngine, so a test can send
 * GET and JSON POST calls and get back status, body and content type in one value. A call that
 * gets no HTTP reply at all comes back with status 0, which no HTTP answer uses.
 */
#pragma once
// A small synchronous HTTP client for driving the stand-in engine in its own tests.

#include <httplib.h>

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "StandinEngine.h"
#include "kit/Json.h"

namespace kelmora::test {

struct ApiReply {
    int status = 0;  // 0: no reply at all
    QByteArray body;
    std::string contentType;

    QJsonObject object() const { return json::parse(body).toObject(); }
    QString detail() const { return object().value("detail").toString(); }
};

class StandinApi {
public:
    explicit StandinApi(const StandinEngine& engine) : m_client("127.0.0.1", engine.port()) {
        // Sixty seconds lets slow engine answers arrive before the call counts as failed.
        m_client.set_read_timeout(60, 0);
    }

    ApiReply get(const std::string& path) { return wrap(m_client.Get(path.c_str())); }
    ApiReply post(const std::string& path, const QByteArray& body) {
        return wrap(m_client.Post(path.c_str(), body.toStdString(), "application/json"));
    }
    ApiReply post(const std::string& path, const QJsonObject& body) {
        return post(path, json::compactBytes(body));
    }

private:
    static ApiReply wrap(const httplib::Result& res) {
        // No result means no HTTP reply, so the default ApiReply with status 0 is returned.
        if (!res) return {};
        return {res->status, QByteArray::fromStdString(res->body),
                res->get_header_value("Content-Type")};
    }
    httplib::Client m_client;
};

}  // namespace kelmora::test
