#pragma once
// Turning failed replies, JSON bodies and base64 image data into what providers need, with
// every failure as a typed ProviderError. Every provider uses them in the same order: send; a
// status outside 200..299 goes to error() and is thrown; a success body goes to json(); base64
// image data goes to decodeBase64().

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include "kit/Models.h"

namespace kelmora {

struct HTTPMapper {
    // How much of a reply body an error carries, in user-perceived characters.
    static constexpr int excerptLength = 500;

    // The error a non-success reply stands for (returned, not thrown): 401 and 403 are an
    // invalid key of `provider`, 429 is rate limiting (no retry time), anything else a server
    // error with the status and the service's own message (serviceMessage), else a body
    // excerpt.
    static ProviderError error(int status, const QByteArray& body, const QString& provider);

    // The sentence a JSON error reply carries for people, in the shapes the services use:
    // {"error": {"message": …}} (Gemini, OpenAI), {"error": "…"} (xAI), {"detail": "…"} (Black
    // Forest Labs, the local engine), a validation reply {"detail": [{"loc": […], "msg": …}]}
    // (each problem as "field: message", joined by "; ") or {"message": "…"}. On one line,
    // without a closing full stop (the studio's sentence adds its own), at most excerptLength
    // characters. Nothing when the body is not such a reply or the message is blank.
    static std::optional<QString> serviceMessage(const QByteArray& body);

    // The body as a JSON object. Bytes that are not JSON (empty, a bare number, bad syntax)
    // throw json::DecodeError; a JSON array throws ProviderError::server(0, excerpt or
    // "non-JSON response").
    static QJsonObject json(const QByteArray& body);

    // Strict standard base64: any character outside the alphabet, line breaks included, throws
    // ProviderError::server(0, "malformed base64 image data").
    static QByteArray decodeBase64(const QString& text);

    // The first excerptLength user-perceived characters of the body read as UTF-8; nothing when
    // the body is not valid UTF-8.
    static std::optional<QString> excerpt(const QByteArray& body);
};

}  // namespace kelmora
