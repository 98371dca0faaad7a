// Speech renders: text to speech (Kokoro, Piper, ElevenLabs voices), a cloned voice from a
// reference recording, Chatterbox speech in a chosen language, and a dialogue of several
// speakers. Each writes one WAV into the project folder and names it in {"file": …}.
#include <httplib.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

#include "audio/AudioRoutes.h"

namespace standin {

namespace {

// Longer texts belong in several renders (the audio studio splits by sentence).
constexpr qsizetype kMaxTextLength = 5000;
// Dialogue text is also capped at four times kMaxTextLength, 20000 characters summed over all
// lines, checked after the loop.
constexpr qsizetype kMaxDialogueLines = 200;

// The words of a text to speak, or none after answering 422.
std::optional<QStringList> wordsToSpeak(const QString& text, httplib::Response& res) {
    // Length is counted in UTF-16 code units (QString::size) before the text is split.
    if (text.size() > kMaxTextLength) {
        replyDetail(
            res, 422,
            QStringLiteral("Text is too long (at most %1 characters).").arg(kMaxTextLength));
        return std::nullopt;
    }
    const QStringList words = audio::splitWords(text);
    // Text of only white space splits into no words and answers 422 here.
    if (words.isEmpty()) replyDetail(res, 422, QStringLiteral("Text is empty."));
    if (words.isEmpty()) return std::nullopt;
    return words;
}

// Every speech route ends here; the output folder is resolved only once the request passed its own
// checks, so a request rejected earlier makes no folder.
void speakInto(EngineContext& ctx, const QString& project, const QString& prefix,
               const QList<audio::Segment>& segments, httplib::Response& res) {
    const auto dir = outputDir(ctx, project, res);
    if (!dir) return;
    // The stem is the prefix plus the current second; freshName adds "_2" and up when another
    // render took that name in the same second.
    const QString name = audio::freshName(*dir, audio::stampedStem(prefix), QStringLiteral("wav"));
    const auto spoken = audio::speak(segments, QDir(*dir).filePath(name));
    // The variant holds either the transcript or a failure text; only the failure is used here.
    if (const QString* failure = std::get_if<QString>(&spoken))
        return replyDetail(res, 500, *failure);
    replyJson(res, QJsonObject{{"file", name}});
}

// A voice of a reference recording: the stand-in cannot learn a voice, so each recording gets
// one of espeak-ng's variants, always the same one for the same recording.
QString cloneVariant(const QString& refFile) {
    // Eight variants chosen by the hash of the file name modulo 8, so the voice follows the name,
    // not the recording's contents.
    static const char* const variants[] = {"m1", "m2", "m4", "m5", "f1", "f2", "f4", "f5"};
    return QString::fromLatin1(variants[qHash(refFile) % std::size(variants)]);
}

}  // namespace

void registerSpeechRoutes(httplib::Server& server, EngineContext& ctx, AudioEngines& engines) {
    // Checks run in order: speed, text, then engine and voice; each failure replies with its own
    // status and renders nothing.
    server.Post("/api/audio/tts", [&ctx, &engines](const httplib::Request& req,
                                                   httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const QString project = body->req<QString>("project");
        const QString engine = body->req<QString>("engine");
        const QString voice = body->req<QString>("voice");
        const double speed = body->req<double>("speed");
        const auto voiceId = body->opt<QString>("voice_id");
        // NaN fails isfinite; 0.25 and 4 themselves are allowed.
        if (!std::isfinite(speed) || speed < 0.25 || speed > 4)
            return replyDetail(res, 422, QStringLiteral("Speed must be between 0.25 and 4."));
        const auto words = wordsToSpeak(body->req<QString>("text"), res);
        if (!words) return;

        std::optional<QString> espeakVoice;
        if (engine == QLatin1String("kokoro")) {
            espeakVoice = audio::kokoroVoice(voice);
            if (!espeakVoice)
                return replyDetail(res, 422, QStringLiteral("Unknown Kokoro voice: %1").arg(voice));
        } else if (engine == QLatin1String("piper")) {
            espeakVoice = audio::piperVoice(voice);
            // Piper needs both a known catalogue voice and a recorded install; either one missing
            // answers the same 404.
            if (!espeakVoice || !engines.piperInstalled(voice))
                return replyDetail(
                    res, 404,
                    QStringLiteral("Piper voice %1 is not installed. Download it first.")
                        .arg(voice));
        } else if (engine == QLatin1String("elevenlabs")) {
            if (!audio::cloudKeySet(ctx, "elevenlabs"))
                return replyDetail(res, 400, QStringLiteral("No ElevenLabs API key is set."));
            espeakVoice = audio::elevenLabsVoice(voiceId.value_or(QString()));
            if (!espeakVoice)
                return replyDetail(res, 422, QStringLiteral("Unknown ElevenLabs voice."));
        } else {
            return replyDetail(res, 422, QStringLiteral("Unknown speech engine: %1").arg(engine));
        }
        // One segment carrying the whole text at the requested speed.
        speakInto(ctx, project, QStringLiteral("tts"), {{*espeakVoice, speed, *words}}, res);
    });

    server.Post("/api/audio/clone", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const QString project = body->req<QString>("project");
        const QString refFile = body->req<QString>("ref_file");
        const QString engine = body->req<QString>("engine");
        (void)body->opt<QString>("ref_text");  // checked for its type; the stand-in needs none
        // Only f5 and elevenlabs are accepted, and only elevenlabs needs a key.
        if (engine != QLatin1String("f5") && engine != QLatin1String("elevenlabs"))
            return replyDetail(res, 422, QStringLiteral("Unknown cloning engine: %1").arg(engine));
        if (engine == QLatin1String("elevenlabs") && !audio::cloudKeySet(ctx, "elevenlabs"))
            return replyDetail(res, 400, QStringLiteral("No ElevenLabs API key is set."));
        const auto words = wordsToSpeak(body->req<QString>("text"), res);
        if (!words) return;
        // The reference must exist in the project, but only its name picks the voice, through
        // cloneVariant.
        if (!inputFile(ctx, project, refFile, res)) return;
        // Cloned voices always use the en-us base at speed 1.0.
        const QString voice = QStringLiteral("en-us+") + cloneVariant(refFile);
        speakInto(ctx, project, QStringLiteral("clone"), {{voice, 1.0, *words}}, res);
    });

    server.Post("/api/audio/chatterbox/tts", [&ctx, &engines](const httplib::Request& req,
                                                              httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const QString project = body->req<QString>("project");
        const QString lang = body->req<QString>("lang");
        // ref_file is optional here, unlike in /api/audio/clone.
        const QString refFile = body->get<QString>("ref_file", QString());
        // The install check runs before the language and text checks, so without Chatterbox those
        // are never reported.
        if (!engines.chatterboxInstalled())
            return replyDetail(res, 409,
                               QStringLiteral("Chatterbox is not installed. Set it up first."));
        const auto language = audio::languageVoice(lang);
        if (!language)
            return replyDetail(res, 422, QStringLiteral("Unsupported language: %1").arg(lang));
        const auto words = wordsToSpeak(body->req<QString>("text"), res);
        if (!words) return;
        // An empty reference means the engine's own voice.
        QString voice = *language + QStringLiteral("+f3");
        if (!refFile.isEmpty()) {
            if (!inputFile(ctx, project, refFile, res)) return;
            // The language voice keeps its base and takes the reference's variant: if the language
            // gave "en-us" and cloneVariant picks m2, the voice is "en-us+m2".
            voice = *language + QLatin1Char('+') + cloneVariant(refFile);
        }
        speakInto(ctx, project, QStringLiteral("chatterbox"), {{voice, 1.0, *words}}, res);
    });

    server.Post("/api/audio/dialogue", [&ctx, &engines](const httplib::Request& req,
                                                        httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const QString project = body->req<QString>("project");
        const auto lines = body->req<QList<QJsonObject>>("lines");
        // An empty script and one over 200 lines are refused before any line is read.
        if (lines.isEmpty())
            return replyDetail(res, 422, QStringLiteral("The script has no lines."));
        if (lines.size() > kMaxDialogueLines)
            return replyDetail(res, 422,
                               QStringLiteral("The script is too long (at most %1 lines).")
                                   .arg(kMaxDialogueLines));
        QList<audio::Segment> segments;
        qsizetype total = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Labels this line's fields; for the fourth line the label is "$.lines[3]".
            const kelmora::json::Object line(lines[i], QStringLiteral("$.lines[%1]").arg(i));
            const QString text = line.req<QString>("text");
            const QString voice = line.req<QString>("voice");
            // Engine defaults to kokoro; any engine other than piper or kokoro leaves no voice and
            // answers 422.
            const QString engine = line.get<QString>("engine", QStringLiteral("kokoro"));
            // Every line's length counts toward the total, including lines later skipped for
            // having no words.
            total += text.size();
            const QStringList words = audio::splitWords(text);
            // Blank lines are dropped before their voice is checked, so a bad voice on a blank
            // line is never reported.
            if (words.isEmpty()) continue;
            std::optional<QString> espeakVoice;
            if (engine == QLatin1String("piper"))
                espeakVoice =
                    engines.piperInstalled(voice) ? audio::piperVoice(voice) : std::nullopt;
            else if (engine == QLatin1String("kokoro"))
                espeakVoice = audio::kokoroVoice(voice);
            if (!espeakVoice)
                return replyDetail(
                    res, 422,
                    QStringLiteral("Line %1: voice %2 is not available.").arg(i + 1).arg(voice));
            // Each line speaks at speed 1.0; speak puts a short pause between segments.
            segments.append({*espeakVoice, 1.0, words});
        }
        // The total is checked only after every line was parsed and voice-checked, so a voice
        // error on any line is reported even when the whole script is too long.
        if (total > kMaxTextLength * 4)
            return replyDetail(res, 422, QStringLiteral("The script is too long."));
        // Reached when every line was blank.
        if (segments.isEmpty())
            return replyDetail(res, 422, QStringLiteral("The script is empty."));
        speakInto(ctx, project, QStringLiteral("dialogue"), segments, res);
    });
}

}  // namespace standin
