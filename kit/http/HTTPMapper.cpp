/*
 * Turns service replies into what providers use. error() maps a status to a ProviderError. For any
 * status other than 401, 403 and 429, it prefers serviceMessage(). serviceMessage() parses the
 * body as JSON, takes the first usable string among error.message (or a string error), the
 * flattened detail and message, and cleans that string. When none is usable, error() falls back to
 * a raw excerpt of the body. excerpt() also caps every message it returns. json() and
 * decodeBase64() throw typed errors instead of returning bad data.
 */
#include "HTTPMapper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include "kit/Json.h"

namespace kelmora {

std::optional<QString> HTTPMapper::excerpt(const QByteArray& body) {
    // ConvertInitialBom drops a leading byte order mark, so it never shows in an excerpt.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(body);
    if (decoder.hasError()) return std::nullopt;

    // Cut between grapheme clusters, so an emoji or an accented letter is never split.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    // Each step advances one grapheme boundary. toNextBoundary() returns -1 past the end, so a
    // text of 3 clusters yields 1, 2, 3, then -1 and is returned whole.
    for (int count = 0; count < excerptLength; ++count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) return text;
        end = next;
    }
    return text.left(end);
}

namespace {

// A "detail" that is a list of validation problems, [{"loc": ["body", "width"], "msg": "…"}],
// reads as one text: each problem's message after the field it names, joined by "; ". Any other
// value is returned as it is.
QJsonValue detailText(const QJsonValue& detail) {
    if (!detail.isArray()) return detail;
    QStringList problems;
    for (const QJsonValue& item : detail.toArray()) {
        const QJsonValue msg = item.toObject().value(QStringLiteral("msg"));
        if (!msg.isString()) continue;
        // simplified() trims the text and collapses inner whitespace. One closing full stop is
        // dropped, but an ellipsis stays: "Too small. " gives "Too small", while "Wait.." is kept.
        QString problem = msg.toString().simplified();
        if (problem.endsWith(QLatin1Char('.')) && !problem.endsWith(QLatin1String("..")))
            problem.chop(1);
        if (problem.isEmpty()) continue;
        const QJsonArray loc = item.toObject().value(QStringLiteral("loc")).toArray();
        // A last loc element that is not a string, such as a list index, gives an empty field and
        // so no prefix.
        const QString field = loc.isEmpty() ? QString() : loc.last().toString().simplified();
        if (!field.isEmpty() && field != QLatin1String("body"))
            problem = field + QStringLiteral(": ") + problem;
        problems.append(problem);
    }
    // A null value is not a string, so serviceMessage() moves on to the next candidate.
    if (problems.isEmpty()) return QJsonValue();
    return problems.join(QStringLiteral("; "));
}

}  // namespace

std::optional<QString> HTTPMapper::serviceMessage(const QByteArray& body) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject reply = doc.object();
    const QJsonValue error = reply.value(QStringLiteral("error"));
    // The candidates are tried in this order: error.message (or error itself when it is not an
    // object), then detail, then message.
    const QJsonValue candidates[] = {
        error.isObject() ? error.toObject().value(QStringLiteral("message")) : error,
        detailText(reply.value(QStringLiteral("detail"))),
        reply.value(QStringLiteral("message")),
    };
    for (const QJsonValue& candidate : candidates) {
        if (!candidate.isString()) continue;
        QString message = candidate.toString().simplified();
        if (message.endsWith(QLatin1Char('.')) && !message.endsWith(QLatin1String("..")))
            message.chop(1);
        if (message.isEmpty()) continue;
        // Passing the message through excerpt() caps it at excerptLength grapheme clusters.
        return excerpt(message.toUtf8());
    }
    return std::nullopt;
}

ProviderError HTTPMapper::error(int status, const QByteArray& body, const QString& provider) {
    switch (status) {
        case 401:
        case 403:
            return ProviderError::invalidAPIKey(provider);
        case 429:
            return ProviderError::rateLimited();
        default:
            // The fallback runs from serviceMessage(), to an excerpt of the raw body, to an empty
            // text when the body is not UTF-8.
            return ProviderError::server(
                status, serviceMessage(body).value_or(excerpt(body).value_or(QString())));
    }
}

QJsonObject HTTPMapper::json(const QByteArray& body) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    // A parse failure, or a document that is neither an object nor an array, is reported at path
    // "$".
    if (err.error != QJsonParseError::NoError || (!doc.isObject() && !doc.isArray()))
        throw json::DecodeError(QStringLiteral("$"),
                                QStringLiteral("invalid JSON: %1").arg(err.errorString()));
    if (doc.isObject()) return doc.object();
    throw ProviderError::server(0, excerpt(body).value_or(QStringLiteral("non-JSON response")));
}

QByteArray HTTPMapper::decodeBase64(const QString& text) {
    const QByteArray ascii = text.toUtf8();
    // With AbortOnBase64DecodingErrors set, any character outside the alphabet makes the result
    // false.
    auto result = QByteArray::fromBase64Encoding(
        ascii, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // Qt forgives missing padding; a well-formed text is always whole groups of four.
    if (!result || ascii.size() % 4 != 0)
        throw ProviderError::server(0, QStringLiteral("malformed base64 image data"));
    return result.decoded;
}

}  // namespace kelmora
