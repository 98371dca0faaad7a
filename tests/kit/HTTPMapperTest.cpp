/*
 * Checks how HTTPMapper turns failed replies and reply bodies into values or errors.
 * `HTTPMapper::error` maps a status, a body and a provider name to a `ProviderError`,
 * `HTTPMapper::json` accepts only JSON objects, and `decodeBase64` rejects any malformed input.
 * The tests are table-driven: each row carries its input and the expected error, and its name is
 * printed when that row fails.
 */
#include <gtest/gtest.h>

#include "kit/Json.h"
#include "kit/http/HTTPMapper.h"

using namespace kelmora;

namespace {

// One table row; `name` is streamed into the failure message so a failing row can be told from the
// others.
struct ErrorCase {
    const char* name;
    int status;
    QByteArray body;
    ProviderError expected;
};

}  // namespace

// 401 and 403 become `invalidAPIKey` for the provider passed as the third argument, whatever the
// body says, and 429 becomes `rateLimited`. Every other status, 499 included, becomes `server`
// with a text excerpt of at most 500 characters; a body that is not valid UTF-8 gives an empty
// text.
TEST(HTTPMapper, MapsFailedRepliesToProviderErrors) {
    // 2000 bytes of 'x', so the 500 case expects only the first 500 characters to survive.
    const QByteArray longText = QByteArray(2000, 'x');
    const ErrorCase cases[] = {
        {"401 is an invalid key", 401, "{}", ProviderError::invalidAPIKey("bfl")},
        {"403 ignores the body", 403, R"({"error":"quota"})", ProviderError::invalidAPIKey("bfl")},
        {"429 has no retry time", 429, "slow down", ProviderError::rateLimited()},
        {"500 keeps 500 characters", 500, longText,
         ProviderError::server(500, QString(500, QLatin1Char('x')))},
        {"502 with invalid UTF-8 has no text", 502, QByteArray("\xff\xfe\x80 bad", 7),
         ProviderError::server(502, QString())},
        {"499 is a server error", 499, "cancelled", ProviderError::server(499, "cancelled")},
        {"empty body", 503, "", ProviderError::server(503, QString())},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HTTPMapper::error(c.status, c.body, "bfl"), c.expected) << c.name;
}

// A JSON error reply is shown by the sentence it carries for people, not as raw JSON; anything
// else keeps the body excerpt.
TEST(HTTPMapper, ServerErrorsCarryTheServicesOwnMessage) {
    // The 700-character message sits inside `error.message`; it is expected to be cut to 500
    // characters, the same limit a raw body gets.
    const QByteArray longMessage = R"({"error":{"message":")" + QByteArray(700, 'm') + R"("}})";
    // The rows fix the lookup: `error.message`, then `error` as a string, `detail`, then a
    // top-level `message`. One trailing period is dropped but "..." stays, and a line break with
    // its following spaces folds to one space. A validation list gives "field: msg" pairs, where
    // the field is the last `loc` entry, joined by "; ". A `loc` of only "body" gives the bare
    // message. A blank or non-string message, or a list with no messages, falls back to the raw
    // body.
    const ErrorCase cases[] = {
        {"error.message (Gemini, OpenAI)", 400,
         R"({"error":{"code":400,"message":"API key not valid. Please pass a valid API key.",)"
         R"("status":"INVALID_ARGUMENT"}})",
         ProviderError::server(400, "API key not valid. Please pass a valid API key")},
        {"error as text (xAI)", 400, R"({"code":"bad argument","error":"Incorrect API key"})",
         ProviderError::server(400, "Incorrect API key")},
        {"detail (Black Forest Labs, the engine)", 422, R"({"detail":"Prompt too long."})",
         ProviderError::server(422, "Prompt too long")},
        {"message at the top", 500, R"({"message":"Internal error"})",
         ProviderError::server(500, "Internal error")},
        {"line breaks fold to one line", 500, R"({"detail":"out of\n  memory"})",
         ProviderError::server(500, "out of memory")},
        {"an ellipsis stays", 500, R"({"detail":"still loading..."})",
         ProviderError::server(500, "still loading...")},
        {"a long message is cut like a body", 500, longMessage,
         ProviderError::server(500, QString(500, QLatin1Char('m')))},
        {"a blank message keeps the body", 500, R"({"error":{"message":"  "}})",
         ProviderError::server(500, R"({"error":{"message":"  "}})")},
        {"a message that is no text keeps the body", 500, R"({"detail":{"msg":"x"}})",
         ProviderError::server(500, R"({"detail":{"msg":"x"}})")},
        {"a validation list reads field and message", 422,
         R"({"detail":[{"loc":["body","width"],"msg":"Input should be a multiple of 16",)"
         R"("type":"multiple_of"}]})",
         ProviderError::server(422, "width: Input should be a multiple of 16")},
        {"every problem of the list is said", 422,
         R"({"detail":[{"loc":["body","prompt"],"msg":"Field required."},)"
         R"({"loc":["body","steps"],"msg":"Input should be\n less than 50"}]})",
         ProviderError::server(422, "prompt: Field required; steps: Input should be less than 50")},
        {"a problem of the whole body names no field", 422,
         R"({"detail":[{"loc":["body"],"msg":"Invalid JSON"}]})",
         ProviderError::server(422, "Invalid JSON")},
        {"a list without messages keeps the body", 422, R"({"detail":[{"loc":["body"]}, 3]})",
         ProviderError::server(422, R"({"detail":[{"loc":["body"]}, 3]})")},
        {"a JSON array keeps the body", 500, R"(["down"])",
         ProviderError::server(500, R"(["down"])")},
        {"a key refusal stays a key refusal", 401, R"({"error":{"message":"bad key"}})",
         ProviderError::invalidAPIKey("google")},
    };
    // The provider here is "google"; only the 401 row shows it, as the key refusal keeps its own
    // kind.
    for (const auto& c : cases)
        EXPECT_EQ(HTTPMapper::error(c.status, c.body, "google"), c.expected) << c.name;
}

// The 500 limit counts user-perceived characters: a multi-code-unit emoji is kept whole or dropped
// whole, never split inside.
TEST(HTTPMapper, ExcerptCountsUserPerceivedCharacters) {
    // 600 family emoji: each one grapheme of many code units, many bytes.
    const QString family = QString::fromUtf8(
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2"
        "\x80\x8D\xF0\x9F\x91\xA7");
    QString text;
    for (int i = 0; i < 600; ++i) text += family;
    const ProviderError e = HTTPMapper::error(500, text.toUtf8(), "x");
    // 600 emoji in, exactly 500 whole ones out.
    EXPECT_EQ(e.text(), family.repeated(500));

    // 500 two-byte letters stay whole.
    const QString letters = QString(500, QChar(0x011F));  // ğ
    // 500 two-byte letters are 1000 bytes but only 500 characters, so nothing is cut.
    EXPECT_EQ(HTTPMapper::error(500, letters.toUtf8(), "x").text(), letters);
}

// An array parses as JSON but is refused as `ProviderError::server(0, body)`. A scalar such as
// "42", empty input or broken text lets `json::DecodeError` escape instead.
TEST(HTTPMapper, JsonAcceptsObjectsOnly) {
    const QJsonObject o = HTTPMapper::json(R"({"url":"/a.png","seed":4})");
    EXPECT_EQ(o.value("url").toString(), "/a.png");

    // An array is JSON but not a reply object: a server error carrying the body.
    try {
        HTTPMapper::json("[1,2]");
        FAIL() << "array accepted";
    } catch (const ProviderError& e) {
        EXPECT_EQ(e, ProviderError::server(0, "[1,2]"));
    }

    // Bytes that are not a JSON document escape as the parser's own error.
    for (const QByteArray& bad :
         {QByteArray(""), QByteArray("42"), QByteArray("{\"a\":"), QByteArray("<html>")})
        EXPECT_THROW(HTTPMapper::json(bad), json::DecodeError) << bad.constData();
}

// The 12-character input decodes to the expected 8 bytes. An embedded newline, a character outside
// the alphabet or missing padding each throw the same `server(0, "malformed base64 image data")`.
TEST(HTTPMapper, Base64IsStrict) {
    EXPECT_EQ(HTTPMapper::decodeBase64("iVBORw0KGgo="), QByteArray("\x89PNG\r\n\x1a\n", 8));
    const ProviderError malformed = ProviderError::server(0, "malformed base64 image data");
    for (const QString& bad : {QStringLiteral("iVBORw0K\nGgo="), QStringLiteral("iVBO*w0KGgo="),
                               QStringLiteral("iVBORw0KGgo")}) {
        // try/catch with `ADD_FAILURE` is used instead of `EXPECT_THROW` so the thrown value can
        // also be compared.
        try {
            HTTPMapper::decodeBase64(bad);
            ADD_FAILURE() << "accepted " << bad.toStdString();
        } catch (const ProviderError& e) {
            EXPECT_EQ(e, malformed);
        }
    }
}
