#include "engine/core/EngineClient.h"

#include <QPointer>

#include "engine/core/EngineToolCall.h"
#include "kit/Observable.h"

namespace kelmora {

QUrl EngineClient::defaultBase() {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(defaultPort));
}

QString EngineClient::offlineText() {
    return QStringLiteral("Engine is offline (port 8765).");
}

const QList<ImageSize>& EngineClient::localSizes() {
    static const QList<ImageSize> sizes = {
        {QStringLiteral("Kare 1:1"), 1024, 1024},
        {QStringLiteral("Portre 2:3"), 832, 1216},
        {QStringLiteral("Manzara 3:2"), 1216, 832},
    };
    return sizes;
}

EngineClient::EngineClient(QUrl base, std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent),
      m_base(std::move(base)),
      m_clock(clock ? std::move(clock) : Clock::system()),
      m_session(new EngineSession(EngineSession::shortLimits(), this)),
      m_longSession(new EngineSession(EngineSession::longLimits(), this)) {
    // Every view that follows `online` learns of a stopped or crashed engine from the first call
    // that finds it gone, not only from the next status check. A call cut off before its answer
    // asks the engine's status first: on a busy computer a running engine may close a
    // connection whose request came late, and one such call must not take it offline.
    for (EngineSession* session : {m_session, m_longSession}) {
        connect(session, &EngineSession::unreachable, this, &EngineClient::engineUnreachable);
        connect(session, &EngineSession::cutOff, this, &EngineClient::engineCutOff);
    }
}

void EngineClient::engineUnreachable(std::chrono::steady_clock::time_point sentAt) {
    m_unreachableAt = std::chrono::steady_clock::now();
    // A call made before the engine last answered (an engine restarted meanwhile) says nothing
    // of the engine now.
    // Nor does one failing once the client already knows the engine is down: it would set aside
    // a status check sent since (the engine being started again).
    if (sentAt < m_answeredAt || !m_online) return;
    setOnline(false);
}

void EngineClient::engineCutOff(std::chrono::steady_clock::time_point sentAt) {
    m_cutOffAt = std::chrono::steady_clock::now();
    // As a refused call: an older one, or one while the engine is known down, says nothing.
    if (sentAt < m_answeredAt || !m_online || m_confirming) return;
    confirmOnline();
}

QCoro::Task<> EngineClient::confirmOnline() {
    m_confirming = true;
    const QPointer<EngineClient> self(this);
    co_await ping();  // sets `online` either way
    if (self) m_confirming = false;
}

void EngineClient::engineAnswered(std::chrono::steady_clock::time_point sentAt) {
    // A status request sent before the engine was last found gone may have been answered just
    // before it went: it does not bring the client back online.
    if (sentAt < m_lostAt) return;
    setOnline(true);
}

QUrl EngineClient::url(const QString& path) const {
    QUrl u = m_base;
    QString joined = m_base.path();
    while (joined.endsWith(QLatin1Char('/'))) joined.chop(1);
    if (!path.startsWith(QLatin1Char('/'))) joined += QLatin1Char('/');
    u.setPath(joined + path);
    return u;
}

void EngineClient::check(const EngineReply& reply) {
    if (reply.isSuccess()) return;
    if (auto detail = EngineToolCall::detailOf(reply.body)) throw EngineError(*detail);
    throw EngineError::forStatus(reply.status);
}

QCoro::Task<QByteArray> EngineClient::getBytes(QString path) {
    const EngineReply reply = co_await m_session->get(url(path));
    check(reply);
    co_return reply.body;
}

QCoro::Task<QByteArray> EngineClient::post(QString path, QJsonObject body) {
    const EngineReply reply = co_await m_session->post(url(path), std::move(body));
    check(reply);
    co_return reply.body;
}

QCoro::Task<QByteArray> EngineClient::postLong(QString path, QJsonObject body) {
    const EngineReply reply = co_await m_longSession->post(url(path), std::move(body));
    check(reply);
    co_return reply.body;
}

QCoro::Task<OptionalText> EngineClient::postError(QString path, QJsonObject body) {
    // The call that finds the engine gone says what it found (and takes the client offline);
    // calls made once the engine is known down say that it is offline.
    const bool onlineAtCall = m_online;
    try {
        co_await post(std::move(path), std::move(body));
        co_return std::nullopt;
    } catch (const EngineError& e) {
        co_return e.detail();
    } catch (const EngineTransportError& e) {
        co_return onlineAtCall ? e.message() : offlineText();
    }
}

QCoro::Task<FileResult> EngineClient::audioPost(QString path, QJsonObject body) {
    const QString connectionFailed = QStringLiteral("Request failed (connection).");
    EngineReply reply;
    try {
        reply = co_await m_longSession->post(url(path), std::move(body));
    } catch (const EngineTransportError&) {
        co_return FileResult::ofError(connectionFailed);
    }
    try {
        if (reply.isSuccess()) {
            const json::Object o(json::parse(reply.body));
            co_return FileResult::ofFile(o.req<QString>("file"));
        }
    } catch (const json::DecodeError&) {
        co_return FileResult::ofError(connectionFailed);
    }
    if (auto detail = EngineToolCall::detailOf(reply.body)) co_return FileResult::ofError(*detail);
    co_return FileResult::ofError(QStringLiteral("Failed (%1).").arg(reply.status));
}

// ---- setters ---------------------------------------------------------------------------------

void EngineClient::setOnline(bool online) {
    (online ? m_answeredAt : m_lostAt) = std::chrono::steady_clock::now();
    setIfChanged(this, m_online, online, &EngineClient::onlineChanged);
}

void EngineClient::setDTModels(QList<DTModel> v) {
    setIfChanged(this, m_dtModels, std::move(v), &EngineClient::dtModelsChanged);
}

void EngineClient::setLoras(QList<LoRAFile> v) {
    setIfChanged(this, m_loras, std::move(v), &EngineClient::lorasChanged);
}

void EngineClient::setLastError(OptionalText v) {
    setIfChanged(this, m_lastError, std::move(v), &EngineClient::lastErrorChanged);
}

void EngineClient::setCloudKeyFlags(const CloudKeys& keys) {
    setIfChanged(this, m_cloudFal, keys.fal, &EngineClient::cloudFalChanged);
    setIfChanged(this, m_cloudElevenLabs, keys.elevenlabs, &EngineClient::cloudElevenLabsChanged);
    setIfChanged(this, m_cloudHF, keys.hf, &EngineClient::cloudHFChanged);
}

void EngineClient::setDownloadStats(DownloadStats v) {
    setIfChanged(this, m_downloadStats, std::move(v), &EngineClient::downloadStatsChanged);
}

void EngineClient::setTrain(OptionalTrainStatus v) {
    m_train = std::move(v);
    emit trainChanged();
}

void EngineClient::setImportStatus(OptionalTrainStatus v) {
    m_importStatus = std::move(v);
    emit importStatusChanged();
}

}  // namespace kelmora
