// Gemini, xAI and OpenAI: what each sends, how each reads its reply, and how each fails.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>

#include "Coro.h"
#include "FakeHTTPClient.h"
#include "PictureBytes.h"
#include "kit/providers/CloudProviderSupport.h"
#include "kit/providers/GoogleProvider.h"
#include "kit/providers/GrokProvider.h"
#include "kit/providers/OpenAIProvider.h"

using namespace kelmora;
using kelmora::test::FakeHTTPClient;
using kelmora::test::run;

namespace {

// A complete PNG, so every provider's whole-picture check passes. Tests cut or replace it to make
// failures.
const QByteArray kCloudPng = test::wholePng("image");

// The base64 form in which the services return image bytes inside JSON.
QByteArray b64() {
    return kCloudPng.toBase64();
}

QByteArray jsonBytes(const QJsonObject& o) {
    return QJsonDocument(o).toJson();
}

// A generations reply ({"data":[{"b64_json": …}]}).
QByteArray generationsReply(const QByteArray& b64Text) {
    // b64Text goes in as given, so tests can pass data URLs or malformed text as well as plain
    // base64.
    return jsonBytes({{"data", QJsonArray{QJsonObject{{"b64_json", QString(b64Text)}}}}});
}

// Wraps parts in the candidates, content, parts nesting that the Gemini reader looks in.
QByteArray geminiReply(const QJsonArray& parts) {
    return jsonBytes(
        {{"candidates", QJsonArray{QJsonObject{{"content", QJsonObject{{"parts", parts}}}}}}});
}

// Sets a seed, steps, guidance and a negative prompt, which the cloud bodies below must leave out.
// 1536x1024 is one of OpenAI's listed sizes.
GenerationRequest request(const QString& model, std::optional<qint64> seed = std::nullopt) {
    GenerationRequest r;
    r.modelID = model;
    r.prompt = "a paper boat";
    r.negativePrompt = "blur";
    r.width = 1536;
    r.height = 1024;
    r.steps = 30;
    r.guidance = 4.5;
    r.seed = seed;
    r.project = "P";
    return r;
}

// Works on a concrete provider and on an ImageProvider reference alike. The key is optional so the
// no-key case can pass nullopt. If nothing throws, it records a failure and returns a network
// error that no case expects.
template <class Provider>
ProviderError failure(Provider& p, const GenerationRequest& r, std::optional<QString> key) {
    try {
        run(p.generate(r, key));
    } catch (const ProviderError& e) {
        return e;
    }
    ADD_FAILURE() << "no error";
    return ProviderError::network("none");
}

// Parses the body of the i-th sent request; it dereferences that body, so call it only for
// requests that had one.
QJsonObject sentBody(const FakeHTTPClient& http, int i = 0) {
    return QJsonDocument::fromJson(*http.sent().at(i).body).object();
}

struct CloudTest : ::testing::Test {
    std::shared_ptr<FakeHTTPClient> http = std::make_shared<FakeHTTPClient>();
};

}  // namespace

TEST_F(CloudTest, GeminiSendsThePromptOnlyAndReadsInlineData) {
    // The base URL has a path segment and a trailing slash; the API path is appended under it
    // rather than replacing it.
    GoogleProvider provider(http, QUrl("https://gemini.example/base/"));
    http->enqueue(
        200, geminiReply({QJsonObject{{"text", "Here you go"}},
                          QJsonObject{{"inline_data", QJsonObject{{"data", QString(b64())}}}}}));

    const GeneratedImage image =
        run(provider.generate(request("gemini-2.5-flash-image", 42), QString("g-key")));

    ASSERT_EQ(http->sent().size(), 1);
    const auto& sent = http->sent()[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.url.toString(),
              "https://gemini.example/base/v1beta/models/gemini-2.5-flash-image:generateContent");
    EXPECT_EQ(sent.headers.value("x-goog-api-key"), "g-key");
    EXPECT_EQ(sent.headers.value("Content-Type"), "application/json");
    // Gemini authenticates with its own header and sends no Authorization header.
    EXPECT_FALSE(sent.headers.contains("Authorization"));
    // Only the prompt text goes out, together with the text-and-image output setting. The negative
    // prompt, size, steps, guidance and seed are all dropped.
    const QJsonObject expected{
        {"contents",
         QJsonArray{QJsonObject{{"parts", QJsonArray{QJsonObject{{"text", "a paper boat"}}}}}}},
        {"generationConfig", QJsonObject{{"responseModalities", QJsonArray{"TEXT", "IMAGE"}}}}};
    EXPECT_EQ(sentBody(*http), expected);

    EXPECT_EQ(image.data, kCloudPng);
    EXPECT_EQ(image.modelID, "gemini-2.5-flash-image");
    EXPECT_EQ(image.providerID, "google");
    EXPECT_EQ(image.seed, 42);  // not sent, but kept
    // Each model has a fixed cost that matches its row in the model table at the end of this file.
    EXPECT_EQ(image.costUSD, 0.039);
    EXPECT_EQ(image.request, request("gemini-2.5-flash-image", 42));
}

TEST(GeminiReply, FindsTheFirstPartWithInlineDataInEitherSpelling) {
    const QString other = QString(QByteArray("other").toBase64());
    struct Case {
        const char* name;
        QJsonObject reply;
        std::optional<QString> image;
    };
    auto reply = [](const QJsonArray& parts) {
        return QJsonDocument::fromJson(geminiReply(parts)).object();
    };
    // Camel case wins over snake case within the same part, and the first part with image data
    // wins. Anything missing or of the wrong JSON type gives nullopt rather than throwing.
    const Case cases[] = {
        {"camel case", reply({QJsonObject{{"inlineData", QJsonObject{{"data", "QUJD"}}}}}),
         QString("QUJD")},
        {"snake case after a text part",
         reply({QJsonObject{{"text", "hi"}},
                QJsonObject{{"inline_data", QJsonObject{{"data", "QUJD"}}}}}),
         QString("QUJD")},
        {"both spellings: camel case wins",
         reply({QJsonObject{{"inline_data", QJsonObject{{"data", other}}},
                            {"inlineData", QJsonObject{{"data", "QUJD"}}}}}),
         QString("QUJD")},
        {"first image part wins",
         reply({QJsonObject{{"inlineData", QJsonObject{{"data", "QUJD"}}}},
                QJsonObject{{"inlineData", QJsonObject{{"data", other}}}}}),
         QString("QUJD")},
        {"text only", reply({QJsonObject{{"text", "I can't draw that"}}}), std::nullopt},
        {"no candidates", QJsonObject{{"promptFeedback", QJsonObject{}}}, std::nullopt},
        {"empty candidates", QJsonObject{{"candidates", QJsonArray{}}}, std::nullopt},
        {"inline data without text data",
         reply({QJsonObject{{"inlineData", QJsonObject{{"data", 7}}}}}), std::nullopt},
        {"inline data not an object", reply({QJsonObject{{"inlineData", "QUJD"}}}), std::nullopt},
        {"parts not a list",
         QJsonObject{
             {"candidates", QJsonArray{QJsonObject{{"content", QJsonObject{{"parts", 1}}}}}}},
         std::nullopt},
    };
    // inlineImage returns the base64 text itself, not decoded bytes.
    for (const Case& c : cases) EXPECT_EQ(GoogleProvider::inlineImage(c.reply), c.image) << c.name;
}

TEST_F(CloudTest, GeminiWithoutAnImageIsAContentRefusal) {
    GoogleProvider provider(http);
    http->enqueue(200, geminiReply({QJsonObject{{"text", "no"}}}));
    // A reply with no image part is a content rejection, not a server error.
    EXPECT_EQ(failure(provider, request("gemini-3-pro-image"), QString("k")),
              ProviderError::contentRejected("no image returned (text-only/safety refusal)"));
}

TEST_F(CloudTest, XaiSendsTheChosenModelAndReadsB64Json) {
    GrokProvider provider(http, QUrl("https://xai.example"));
    http->enqueue(200, generationsReply(b64()));

    const GeneratedImage image =
        run(provider.generate(request("grok-imagine-image-quality"), QString("x-key")));

    const auto& sent = http->sent().at(0);
    // xAI uses a Bearer token and a fixed path under the base URL.
    EXPECT_EQ(sent.url.toString(), "https://xai.example/v1/images/generations");
    EXPECT_EQ(sent.headers.value("Authorization"), "Bearer x-key");
    EXPECT_EQ(sent.headers.value("Content-Type"), "application/json");
    // The model id goes through unchanged, and no size, quality or seed is sent. The request had
    // no seed, so the result reports 0.
    const QJsonObject expected{{"model", "grok-imagine-image-quality"},
                               {"prompt", "a paper boat"},
                               {"n", 1},
                               {"response_format", "b64_json"}};
    EXPECT_EQ(sentBody(*http), expected);
    EXPECT_EQ(image.data, kCloudPng);
    EXPECT_EQ(image.providerID, "grok");
    EXPECT_EQ(image.seed, 0);
    EXPECT_EQ(image.costUSD, 0.05);
}

TEST_F(CloudTest, XaiImageMayComeAsADataUrl) {
    GrokProvider provider(http, QUrl("https://xai.example"));
    // Plain base64 and data URLs with png or jpeg types are all accepted, and the data and base64
    // markers match in any letter case.
    const QByteArray forms[] = {b64(), "data:image/png;base64," + b64(),
                                "data:image/jpeg;base64," + b64(),
                                "DATA:image/png;BASE64," + b64()};
    for (const QByteArray& value : forms) {
        http->enqueue(200, generationsReply(value));
        EXPECT_EQ(run(provider.generate(request("grok-imagine-image"), QString("k"))).data, kCloudPng)
            << value.left(24).constData();
    }
    // A data URL that does not say base64 is not base64.
    for (const QByteArray& value : {"data:image/png," + b64(), "data:image/png;base64" + b64()}) {
        // Without the ;base64 marker, or without the comma after it, the prefix is not stripped,
        // so the whole text fails to decode.
        http->enqueue(200, generationsReply(value));
        EXPECT_EQ(failure(provider, request("grok-imagine-image"), QString("k")),
                  ProviderError::server(0, "malformed base64 image data"))
            << value.left(24).constData();
    }
}

TEST_F(CloudTest, OpenAISendsSizeAndQualityFromTheModel) {
    OpenAIProvider provider(http, QUrl("https://openai.example"));
    http->enqueue(200, generationsReply(b64()));

    const GeneratedImage image =
        run(provider.generate(request("gpt-image-1.5-medium", 7), QString("o-key")));

    const auto& sent = http->sent().at(0);
    EXPECT_EQ(sent.url.toString(), "https://openai.example/v1/images/generations");
    EXPECT_EQ(sent.headers.value("Authorization"), "Bearer o-key");
    // The suffix after gpt-image-1.5- becomes the quality, so gpt-image-1.5-medium sends the model
    // gpt-image-1.5 with quality medium. The size is width x height, 1536x1024.
    const QJsonObject expected{{"model", "gpt-image-1.5"},
                               {"prompt", "a paper boat"},
                               {"size", "1536x1024"},
                               {"quality", "medium"},
                               {"n", 1},
                               {"output_format", "png"}};
    EXPECT_EQ(sentBody(*http), expected);
    // The cost matches the model table: 0.034 for medium.
    EXPECT_EQ(image.costUSD, 0.034);
    EXPECT_EQ(image.seed, 7);

    // Only the quality and the orientation change between runs; sentBody reads the latest request
    // each time.
    for (const char* quality : {"high", "low"}) {
        http->enqueue(200, generationsReply(b64()));
        GenerationRequest r = request(QString("gpt-image-1.5-") + quality);
        r.width = 1024;
        r.height = 1536;
        run(provider.generate(r, QString("o-key")));
        EXPECT_EQ(sentBody(*http, http->sent().size() - 1).value("quality"), quality);
        EXPECT_EQ(sentBody(*http, http->sent().size() - 1).value("size"), "1024x1536");
    }
}

TEST_F(CloudTest, GenerationsRepliesWithoutAnImageAreServerErrors) {
    // Grok and OpenAI read these replies alike: an empty data list, no data key, data that is not
    // a list, an entry with only a URL, and a b64_json that is not a string. Each fails with the
    // reply's own status, 200 or 201 here.
    const QByteArray replies[] = {
        jsonBytes({{"data", QJsonArray{}}}),
        jsonBytes({{"created", 1}}),
        jsonBytes({{"data", "nope"}}),
        jsonBytes({{"data", QJsonArray{QJsonObject{{"url", "https://x/img.png"}}}}}),
        jsonBytes({{"data", QJsonArray{QJsonObject{{"b64_json", 5}}}}}),
    };
    for (const QByteArray& body : replies) {
        GrokProvider grok(http);
        OpenAIProvider openai(http);
        http->enqueue(200, body);
        EXPECT_EQ(failure(grok, request("grok-imagine-image"), QString("k")),
                  ProviderError::server(200, "no image in response"))
            << body.constData();
        http->enqueue(201, body);
        EXPECT_EQ(failure(openai, request("gpt-image-1.5-low"), QString("k")),
                  ProviderError::server(201, "no image in response"))
            << body.constData();
    }
}

TEST_F(CloudTest, EveryProviderFailsTheSameWay) {
    std::shared_ptr<ImageProvider> providers[] = {std::make_shared<GoogleProvider>(http),
                                                  std::make_shared<GrokProvider>(http),
                                                  std::make_shared<OpenAIProvider>(http)};
    const QString models[] = {"gemini-3.1-flash-image", "grok-imagine-image", "gpt-image-1.5-high"};
    // Base64 with an embedded newline counts as malformed for each of the three providers.
    const QByteArray badBase64Reply[] = {
        geminiReply({QJsonObject{{"inlineData", QJsonObject{{"data", "QUJD\nREVG"}}}}}),
        generationsReply("QUJD\nREVG"), generationsReply("QUJD\nREVG")};

    for (int i = 0; i < 3; ++i) {
        ImageProvider& p = *providers[i];
        const QString id = p.id();
        const GenerationRequest r = request(models[i]);
        // Counting starts from here, so requests from earlier iterations do not skew the checks.
        const int before = http->sent().size();

        // Nothing is sent without a key or for a model the provider does not offer.
        EXPECT_EQ(failure(p, r, std::nullopt), ProviderError::missingAPIKey(id));
        EXPECT_EQ(failure(p, r, QString()), ProviderError::missingAPIKey(id));
        EXPECT_EQ(failure(p, request("flux-2-pro"), QString("k")),
                  ProviderError::unsupported("model:flux-2-pro"));
        EXPECT_EQ(http->sent().size(), before);

        const struct {
            int status;
            ProviderError error;
        } statuses[] = {{401, ProviderError::invalidAPIKey(id)},
                        {403, ProviderError::invalidAPIKey(id)},
                        {429, ProviderError::rateLimited()},
                        // The service's own words, not its raw reply.
                        {500, ProviderError::server(500, "down")}};
        // The body's error is a plain string. 401 and 403 both mean an invalid key, and a 500
        // yields that string rather than the whole body.
        for (const auto& s : statuses) {
            http->enqueue(s.status, "{\"error\":\"down\"}");
            EXPECT_EQ(failure(p, r, QString("k")), s.error) << id.toStdString() << s.status;
        }
        // A 429 is never retried: one request per call.
        EXPECT_EQ(http->sent().size(), before + 4);

        http->enqueue(200, badBase64Reply[i]);
        EXPECT_EQ(failure(p, r, QString("k")),
                  ProviderError::server(0, "malformed base64 image data"));

        // A transport error passes through unchanged.
        http->enqueue(ProviderError::network("offline"));
        EXPECT_EQ(failure(p, r, QString("k")), ProviderError::network("offline"));

        // A top-level JSON array is still a server error; only the kind is checked, since the text
        // is not pinned.
        http->enqueue(200, "[1]");
        EXPECT_EQ(failure(p, r, QString("k")).kind(), ProviderError::Kind::server);
    }
}

TEST(CloudPicture, OnlyAWholePictureCounts) {
    // 37 bytes in all. The four dots at offset 4 are overwritten with the total size minus 8, here
    // 29, stored little-endian, so the declared length matches the data.
    QByteArray webp = QByteArray("RIFF....WEBPVP8L", 16) + QByteArray(21, 'w');
    qToLittleEndian<quint32>(quint32(webp.size() - 8), webp.data() + 4);
    const struct {
        const char* kind;
        QByteArray bytes;
    } pictures[] = {
        {"png", test::wholePng("whole")},
        {"jpeg", QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF\x00", 11) + QByteArray(40, 'j') +
                     QByteArray("\xff\xd9", 2)},
        {"webp", webp},
        {"gif", QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13) + QByteArray(20, 'g') + ';'},
    };
    // Each format must pass whole and fail at every shorter prefix, from 0 bytes up to one byte
    // short.
    for (const auto& p : pictures) {
        EXPECT_TRUE(cloud::isWholePicture(p.bytes)) << p.kind;
        // Cut anywhere, it is not whole.
        for (qsizetype n = 0; n < p.bytes.size(); ++n)
            EXPECT_FALSE(cloud::isWholePicture(p.bytes.left(n))) << p.kind << " cut at " << n;
    }

    const QByteArray png = test::wholePng("whole");
    // Pages, JSON and XML bodies fail. So do a PNG signature followed by stray bytes, a header
    // chunk cut short by one byte, and a header chunk followed directly by the end chunk with no
    // pixel data between them.
    const QByteArray notPictures[] = {
        "<!DOCTYPE html><html><body><h1>502 Bad Gateway</h1></body></html>",
        R"({"error":{"message":"quota exceeded"}})",
        "<?xml version=\"1.0\"?><Error><Code>AccessDenied</Code></Error>",
        QByteArray("\x89PNG\r\n\x1a\nimage", 13),
        // Chunks that claim more than there is, and a header without any pixels.
        png.left(8) + test::pngChunk("IHDR", QByteArray(13, '\1')).chopped(1) +
            test::pngChunk("IEND", QByteArray()),
        png.left(8) + test::pngChunk("IHDR", QByteArray(13, '\1')) +
            test::pngChunk("IEND", QByteArray()),
        QByteArray("\xff\xd8\xff", 3),
    };
    for (const QByteArray& bytes : notPictures)
        EXPECT_FALSE(cloud::isWholePicture(bytes)) << bytes.left(40).toHex().constData();
}

TEST_F(CloudTest, AnImageThatIsNotAWholePictureIsNeverHandedOnAsMade) {
    // The service answered with success, but what it carried is empty, cut short or a page.
    const QByteArray notPictures[] = {QByteArray(), kCloudPng.left(kCloudPng.size() - 12),
                                      "<html><body>Service Unavailable</body></html>"};
    std::shared_ptr<ImageProvider> providers[] = {std::make_shared<GoogleProvider>(http),
                                                  std::make_shared<GrokProvider>(http),
                                                  std::make_shared<OpenAIProvider>(http)};
    const QString models[] = {"gemini-3.1-flash-image", "grok-imagine-image", "gpt-image-1.5-high"};
    for (int i = 0; i < 3; ++i) {
        for (const QByteArray& bytes : notPictures) {
            // Gemini gets the bytes inside inlineData and the other two as b64_json. In every case
            // the base64 decodes fine, so the failure comes from the picture check, with status 0.
            const QString text = QString(bytes.toBase64());
            http->enqueue(
                200, i == 0
                         ? geminiReply({QJsonObject{{"inlineData", QJsonObject{{"data", text}}}}})
                         : generationsReply(bytes.toBase64()));
            EXPECT_EQ(failure(*providers[i], request(models[i]), QString("k")),
                      ProviderError::server(0, "the image data is incomplete or not an image"))
                << models[i].toStdString() << " " << bytes.left(20).constData();
        }
    }
}

TEST(CloudModels, TablesOfTheThreeServices) {
    auto http = std::make_shared<FakeHTTPClient>();
    struct Row {
        QString id, name;
        double cost;
    };
    // Every cloud model must belong to its provider, be of the cloud kind, report no seed,
    // guidance or negative-prompt support, and carry the given size list. Gemini and xAI list no
    // sizes, while OpenAI lists three.
    auto check = [](const ImageProvider& p, const QList<Row>& rows, const QList<ImageSize>& sizes) {
        const QList<ModelInfo> models = p.models();
        ASSERT_EQ(models.size(), rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(models[i].id, rows[i].id);
            EXPECT_EQ(models[i].displayName, rows[i].name);
            // These costs match the costUSD values the generate tests expect, for example 0.039,
            // 0.05 and 0.034.
            EXPECT_EQ(models[i].approxCostPerImageUSD, rows[i].cost);
            EXPECT_EQ(models[i].providerID, p.id());
            EXPECT_EQ(models[i].kind, ModelKind::cloud);
            EXPECT_FALSE(models[i].capabilities.supportsSeed);
            EXPECT_FALSE(models[i].capabilities.supportsGuidance);
            EXPECT_FALSE(models[i].capabilities.supportsNegativePrompt);
            EXPECT_EQ(models[i].capabilities.sizes, sizes);
        }
        EXPECT_TRUE(p.requiresAPIKey());
    };
    GoogleProvider google(http);
    EXPECT_EQ(google.displayName(), "Google Gemini");
    check(google,
          {{"gemini-3-pro-image", "Gemini 3 Pro Image (Nano Banana Pro)", 0.134},
           {"gemini-3.1-flash-image", "Gemini 3.1 Flash Image", 0.067},
           {"gemini-2.5-flash-image", "Gemini 2.5 Flash Image (Nano Banana)", 0.039}},
          {});
    GrokProvider grok(http);
    EXPECT_EQ(grok.displayName(), "xAI Grok");
    check(grok,
          {{"grok-imagine-image", "Grok Aurora", 0.02},
           {"grok-imagine-image-quality", "Grok Aurora (quality)", 0.05}},
          {});
    OpenAIProvider openai(http);
    EXPECT_EQ(openai.displayName(), "OpenAI");
    check(openai,
          {{"gpt-image-1.5-high", "GPT Image 1.5 (high)", 0.133},
           {"gpt-image-1.5-medium", "GPT Image 1.5 (medium)", 0.034},
           {"gpt-image-1.5-low", "GPT Image 1.5 (low)", 0.009}},
          {{"Kare 1:1", 1024, 1024}, {"Manzara 3:2", 1536, 1024}, {"Portre 2:3", 1024, 1536}});
}
