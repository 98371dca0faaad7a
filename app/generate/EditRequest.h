#pragma once
// One image edit sent to the engine (a region edit, a mask inpaint, an expansion) or a sequence
// render: a JSON POST on the engine's long session that fails after editIdleLimit without a
// byte (the long session's own limits are for generations and downloads). The reply passes
// EngineClient::check; its body is returned.
//
//     const QByteArray reply = co_await EditRequest::post(engine, u"/api/inpaint"_s, body);

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <chrono>

#include <qcoro/qcorotask.h>

namespace kelmora {

class EngineClient;

namespace EditRequest {

inline constexpr std::chrono::seconds editIdleLimit{60};

// Throws what EngineClient::postLong throws.
QCoro::Task<QByteArray> post(EngineClient& engine, QString path, QJsonObject body);

}  // namespace EditRequest
}  // namespace kelmora
