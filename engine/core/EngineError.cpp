/*
 * Builds the two engine failure types, each keeping its user-facing text plus a std::string copy
 * that what() hands out.
 */
#include "engine/core/EngineError.h"

namespace kelmora {

// m_what is built from m_detail, which works only because the header declares m_detail first;
// reordering those members would read an empty string.
EngineError::EngineError(QString detail)
    : m_detail(std::move(detail)), m_what(m_detail.toStdString()) {}

EngineError EngineError::forStatus(int status) {
    return EngineError(QStringLiteral("Engine error (HTTP %1).").arg(status));
}

EngineTransportError::EngineTransportError(Kind kind, QString message)
    : m_kind(kind), m_message(std::move(message)), m_what(m_message.toStdString()) {}

EngineTransportError EngineTransportError::timedOut() {
    return {Kind::timedOut, QStringLiteral("The request timed out.")};
}

EngineTransportError EngineTransportError::badServerResponse() {
    return {Kind::badServerResponse, QStringLiteral("The server returned a bad response.")};
}

EngineTransportError EngineTransportError::tooLarge(qint64 cap) {
    // The cap is shown in whole MiB, rounded down: 8 << 20 bytes prints as 8. The kind stays
    // badServerResponse, so callers sort it with other broken replies.
    return {Kind::badServerResponse,
            QStringLiteral("The engine's reply was larger than %1 MiB and was not read.")
                .arg(cap >> 20)};
}

}  // namespace kelmora
