#pragma once
// The records of the engine's audio family: the voice lists, the Piper catalogue, the words of
// a clip with their times and the outcome of a filler removal.

#include <QList>
#include <QString>
#include <optional>

#include "engine/core/FileResult.h"
#include "kit/FileNaming.h"
#include "kit/Hash.h"
#include "kit/Json.h"

namespace kelmora {

// A Piper voice installed on the engine.
struct PiperVoice {
    QString id;
    QString lang;  // the voice's language as the engine names it

    bool operator==(const PiperVoice&) const = default;
    static PiperVoice fromJson(const json::Object& o) {
        return {o.req<QString>("id"), o.req<QString>("lang")};
    }
};
inline size_t qHash(const PiperVoice& v, size_t seed = 0) {
    return hashAll(seed, v.id, v.lang);
}

// A voice of the ElevenLabs account whose key the engine holds. Either field may be missing.
struct ElVoice {
    std::optional<QString> id;
    std::optional<QString> name;

    bool operator==(const ElVoice&) const = default;
    static ElVoice fromJson(const json::Object& o) {
        return {o.opt<QString>("id"), o.opt<QString>("name")};
    }
};
inline size_t qHash(const ElVoice& v, size_t seed = 0) {
    return hashAll(seed, v.id, v.name);
}

// Every voice the audio studio can speak with. All three lists are required; an engine without
// voices of a kind sends an empty list.
struct AudioVoices {
    QList<QString> kokoro;  // Kokoro voice ids ("af_heart")
    QList<PiperVoice> piper;
    QList<ElVoice> elevenlabs;

    bool operator==(const AudioVoices&) const = default;
    static AudioVoices fromJson(const json::Object& o) {
        return {o.req<QList<QString>>("kokoro"), o.req<QList<PiperVoice>>("piper"),
                o.req<QList<ElVoice>>("elevenlabs")};
    }
};

// The voices the video studio's voice-over can narrate with.
struct TTSVoices {
    QList<QString> local;
    QList<ElVoice> elevenlabs;

    bool operator==(const TTSVoices&) const = default;
    static TTSVoices fromJson(const json::Object& o) {
        return {o.req<QList<QString>>("local"), o.req<QList<ElVoice>>("elevenlabs")};
    }
};

// One downloadable Piper voice.
struct PiperCatalogItem {
    QString id;
    QString lang;
    QString hf;  // the engine's own reference for the download, passed on as it stands
    bool downloaded = false;

    const QString& identity() const { return id; }
    bool operator==(const PiperCatalogItem&) const = default;
    static PiperCatalogItem fromJson(const json::Object& o) {
        return {o.req<QString>("id"), o.req<QString>("lang"), o.req<QString>("hf"),
                o.req<bool>("downloaded")};
    }
};
inline size_t qHash(const PiperCatalogItem& v, size_t seed = 0) {
    return hashAll(seed, v.id, v.lang, v.hf, v.downloaded);
}

// One recognised word of a clip, with its place in seconds from the start of the clip.
struct WordTok {
    QString word;
    double start = 0;
    double end = 0;

    bool operator==(const WordTok&) const = default;
    static WordTok fromJson(const json::Object& o) {
        return {o.req<QString>("word"), o.req<double>("start"), o.req<double>("end")};
    }
    QJsonObject toJson() const {
        return json::ObjectWriter().put("word", word).put("start", start).put("end", end);
    }
};
inline size_t qHash(const WordTok& v, size_t seed = 0) {
    return hashAll(seed, v.word, v.start, v.end);
}

// The transcript of a clip: the whole text and its words in spoken order.
struct WordList {
    QString text;
    QList<WordTok> words;

    bool operator==(const WordList&) const = default;
    static WordList fromJson(const json::Object& o) {
        return {o.req<QString>("text"), o.req<QList<WordTok>>("words")};
    }
    QJsonObject toJson() const {
        return json::ObjectWriter().put("text", text).put("words", words);
    }
};

// What a filler removal did: the cleaned copy (when the engine names one), how many fillers
// went, or an error text for the user. The count is 0 whenever there is an error.
struct DefillerResult {
    std::optional<QString> file;
    qint64 removed = 0;
    std::optional<QString> error;

    bool operator==(const DefillerResult&) const = default;
};

// The engine names the files it writes inside the project folder. A reply naming one that
// would reach outside it, the project's manifest or a hidden file does not match its record
// and gives the call's text for such a reply instead.
inline FileResult insideProject(FileResult result, const QString& unreadable) {
    if (result.file && !FileNaming::isOutputName(*result.file))
        return FileResult::ofError(unreadable);
    return result;
}

// What EngineClient::audioPost gives when the engine cannot be reached or its reply carries no
// file.
inline QString requestFailedText() {
    return QStringLiteral("Request failed (connection).");
}

}  // namespace kelmora
