// Voices and the optional audio engines: the Kokoro, Piper and ElevenLabs voice lists, the Piper
// catalogue and its downloads, and the Chatterbox and music engine probes and installs.
#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <chrono>
#include <thread>

#include "audio/AudioRoutes.h"

namespace standin {

namespace {

using namespace std::chrono_literals;

// Installs and voice downloads take this long, so the app's waiting states can be seen.
constexpr auto kInstallDelay = 300ms;

// Kokoro ids name language and sex in their first two letters ("af_heart": American English,
// female).
const char* const kKokoroVoices[] = {"af_heart", "af_bella",  "am_adam",    "am_michael",
                                     "bf_emma",  "bm_george", "ef_dora",    "ff_siwis",
                                     "if_sara",  "jf_alpha",  "zf_xiaobei", "pf_dora"};

// Maps the first letter of a Kokoro id to the espeak-ng voice it is spoken with.
struct KokoroLanguage {
    char code;
    const char* voice;
};
constexpr KokoroLanguage kKokoroLanguages[] = {
    {'a', "en-us"}, {'b', "en-gb"}, {'e', "es"}, {'f', "fr-fr"}, {'i', "it"},
    {'j', "ja"},    {'z', "cmn"},   {'h', "hi"}, {'p', "pt-br"},
};

// id is what clients send, lang is listed with it, hf is passed through unchanged by the catalogue
// route, and voice is what piperVoice returns.
struct PiperEntry {
    const char* id;
    const char* lang;
    const char* hf;
    const char* voice;
};
// The stand-in's Piper catalogue: one voice per language it can speak.
constexpr PiperEntry kPiperCatalog[] = {
    {"en_US-lessac-medium", "en_US", "rhasspy/piper-voices/en/en_US/lessac/medium", "en-us+m3"},
    {"en_GB-alba-medium", "en_GB", "rhasspy/piper-voices/en/en_GB/alba/medium", "en-gb+f3"},
    {"tr_TR-dfki-medium", "tr_TR", "rhasspy/piper-voices/tr/tr_TR/dfki/medium", "tr+m3"},
    {"de_DE-thorsten-medium", "de_DE", "rhasspy/piper-voices/de/de_DE/thorsten/medium", "de+m3"},
    {"fr_FR-siwis-medium", "fr_FR", "rhasspy/piper-voices/fr/fr_FR/siwis/medium", "fr-fr+f3"},
    {"es_ES-davefx-medium", "es_ES", "rhasspy/piper-voices/es/es_ES/davefx/medium", "es+m3"},
};

// id is what clients send and match on, name is what the voice list shows, and voice is what
// elevenLabsVoice returns.
struct ElevenLabsEntry {
    const char* id;
    const char* name;
    const char* voice;
};
// The voices of the stand-in ElevenLabs account, offered once the user gave a key.
constexpr ElevenLabsEntry kElevenLabsVoices[] = {
    {"21m00Tcm4TlvDq8ikWAM", "Rachel", "en-us+f2"},
    {"pNInz6obpgDQGcFmaJgB", "Adam", "en-us+m2"},
    {"EXAVITQu4vr4xnSDxMaL", "Bella", "en-us+f4"},
};

// Maps a bare lowercase language code to the espeak-ng voice returned by languageVoice.
struct LanguageEntry {
    const char* code;
    const char* voice;
};
// Languages Chatterbox speaks here, by the code the audio studio sends.
constexpr LanguageEntry kLanguages[] = {
    {"en", "en-us"}, {"tr", "tr"},  {"de", "de"}, {"fr", "fr-fr"}, {"es", "es"},
    {"it", "it"},    {"pt", "pt"},  {"nl", "nl"}, {"pl", "pl"},    {"ru", "ru"},
    {"sv", "sv"},    {"da", "da"},  {"fi", "fi"}, {"no", "nb"},    {"el", "el"},
    {"ja", "ja"},    {"zh", "cmn"}, {"ko", "ko"}, {"hi", "hi"},    {"ar", "ar"},
};

// Without a saved ElevenLabs key, the list is empty rather than absent, so clients always receive
// an array.
QJsonArray elevenLabsList(const EngineContext& ctx) {
    QJsonArray list;
    if (!audio::cloudKeySet(ctx, "elevenlabs")) return list;
    for (const auto& v : kElevenLabsVoices)
        list.append(QJsonObject{{"id", v.id}, {"name", v.name}});
    return list;
}

QJsonArray kokoroList() {
    QJsonArray list;
    for (const char* id : kKokoroVoices) list.append(QString::fromLatin1(id));
    return list;
}

}  // namespace

namespace audio {

// The id must be one of kKokoroVoices. Its first letter chooses the language and its second letter
// chooses the variant: 'm' gives m3 and anything else gives f3. So "bm_george" gives "en-gb+m3"
// and "if_sara" gives "it+f3".
std::optional<QString> kokoroVoice(const QString& id) {
    bool known = false;
    for (const char* k : kKokoroVoices) known = known || id == QLatin1String(k);
    if (!known) return std::nullopt;
    // A listed id whose first letter has no language entry falls through to nullopt.
    for (const auto& lang : kKokoroLanguages)
        if (id.at(0) == QLatin1Char(lang.code))
            return QStringLiteral("%1+%2").arg(QLatin1String(lang.voice),
                                               id.at(1) == QLatin1Char('m') ? "m3" : "f3");
    return std::nullopt;
}

std::optional<QString> piperVoice(const QString& id) {
    for (const auto& p : kPiperCatalog)
        if (id == QLatin1String(p.id)) return QString::fromLatin1(p.voice);
    return std::nullopt;
}

std::optional<QString> elevenLabsVoice(const QString& id) {
    for (const auto& v : kElevenLabsVoices)
        if (id == QLatin1String(v.id)) return QString::fromLatin1(v.voice);
    return std::nullopt;
}

std::optional<QString> languageVoice(const QString& code) {
    // "pt-BR" and "pt_BR" are Portuguese as well.
    const QString base = code.trimmed().toLower().section(QRegularExpression("[-_]"), 0, 0);
    for (const auto& l : kLanguages)
        if (base == QLatin1String(l.code)) return QString::fromLatin1(l.voice);
    return std::nullopt;
}

// Reads cloud-keys.json in the data directory and reports whether the service's entry is a
// non-empty string.
bool cloudKeySet(const EngineContext& ctx, const char* service) {
    // The keys themselves stay in their file; only whether one is there is read.
    QFile file(QDir(ctx.dataDir()).filePath(QStringLiteral("cloud-keys.json")));
    if (!file.open(QIODevice::ReadOnly)) return false;
    // A missing file, malformed JSON, a missing entry or a value that is not a string all end as
    // an empty string and so count as unset.
    return !QJsonDocument::fromJson(file.readAll())
                .object()
                .value(QLatin1String(service))
                .toString()
                .isEmpty();
}

}  // namespace audio

// Loads the install state from audio-engines.json; if the file cannot be opened, the members keep
// their initial values.
AudioEngines::AudioEngines(const QString& dataDir)
    : m_path(QDir(dataDir).filePath(QStringLiteral("audio-engines.json"))) {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    // Non-string entries become empty ids, which match no catalogue voice.
    for (const QJsonValue& id : o.value("piper").toArray()) m_piper.insert(id.toString());
    m_chatterbox = o.value("chatterbox").toBool();
    m_music = o.value("music").toBool();
}

bool AudioEngines::piperInstalled(const QString& voiceId) const {
    // m_mutex guards m_piper and both flags, since route handlers can call these from several
    // threads.
    std::lock_guard lock(m_mutex);
    return m_piper.count(voiceId) > 0;
}

// Inserting an id that is already present changes nothing, but the file is still rewritten.
void AudioEngines::installPiper(const QString& voiceId) {
    std::lock_guard lock(m_mutex);
    m_piper.insert(voiceId);
    save();
}

bool AudioEngines::chatterboxInstalled() const {
    std::lock_guard lock(m_mutex);
    return m_chatterbox;
}

void AudioEngines::installChatterbox() {
    std::lock_guard lock(m_mutex);
    m_chatterbox = true;
    save();
}

bool AudioEngines::musicInstalled() const {
    std::lock_guard lock(m_mutex);
    return m_music;
}

void AudioEngines::installMusic() {
    std::lock_guard lock(m_mutex);
    m_music = true;
    save();
}

// Callers hold m_mutex while this runs; save takes no lock of its own, so calling it from anywhere
// else would read the members unguarded.
void AudioEngines::save() const {
    QJsonArray piper;
    for (const QString& id : m_piper) piper.append(id);
    QSaveFile file(m_path);
    // Write failures are silent: the in-memory state stays installed even if it was never stored.
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(QJsonDocument(
                   QJsonObject{{"piper", piper}, {"chatterbox", m_chatterbox}, {"music", m_music}})
                   .toJson(QJsonDocument::Compact));
    file.commit();
}

void registerVoiceRoutes(httplib::Server& server, EngineContext& ctx, AudioEngines& engines) {
    // Lists every Kokoro voice, the Piper voices already installed, and ElevenLabs voices only
    // when a key is set.
    server.Get("/api/audio/voices",
               [&ctx, &engines](const httplib::Request&, httplib::Response& res) {
                   QJsonArray piper;
                   for (const auto& p : kPiperCatalog)
                       if (engines.piperInstalled(QLatin1String(p.id)))
                           piper.append(QJsonObject{{"id", p.id}, {"lang", p.lang}});
                   replyJson(res, QJsonObject{{"kokoro", kokoroList()},
                                              {"piper", piper},
                                              {"elevenlabs", elevenLabsList(ctx)}});
               });

    // "local" carries the Kokoro ids; Piper voices are not offered on this route.
    server.Get("/api/tts/voices", [&ctx](const httplib::Request&, httplib::Response& res) {
        replyJson(res, QJsonObject{{"local", kokoroList()}, {"elevenlabs", elevenLabsList(ctx)}});
    });

    // Lists every catalogue voice with whether it is installed, so clients can show what is left
    // to download.
    server.Get("/api/audio/piper/catalog", [&engines](const httplib::Request&,
                                                      httplib::Response& res) {
        QJsonArray rows;
        for (const auto& p : kPiperCatalog)
            rows.append(QJsonObject{{"id", p.id},
                                    {"lang", p.lang},
                                    {"hf", p.hf},
                                    {"downloaded", engines.piperInstalled(QLatin1String(p.id))}});
        // The reply is a bare JSON array, unlike the objects the other routes send.
        replyJson(res, QJsonDocument(rows).toJson(QJsonDocument::Compact));
    });

    server.Post("/api/audio/piper/download", [&engines](const httplib::Request& req,
                                                        httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const QString id = body->req<QString>("id");
        // Only ids in kPiperCatalog can be installed; any other id gets 404.
        if (!audio::piperVoice(id))
            return replyDetail(res, 404, QStringLiteral("Unknown Piper voice: %1").arg(id));
        // Two requests for the same voice may both wait and both insert it, which is harmless
        // because installing is idempotent. An installed voice answers at once.
        if (!engines.piperInstalled(id)) {
            std::this_thread::sleep_for(kInstallDelay);
            engines.installPiper(id);
        }
        replyJson(res, QJsonObject{{"status", "done"}, {"id", id}});
    });

    server.Get("/api/audio/chatterbox",
               [&engines](const httplib::Request&, httplib::Response& res) {
                   replyJson(res, QJsonObject{{"installed", engines.chatterboxInstalled()}});
               });
    // Reports "installed" whether the engine was just installed or already present.
    server.Post("/api/audio/chatterbox/install",
                [&engines](const httplib::Request&, httplib::Response& res) {
                    if (!engines.chatterboxInstalled()) {
                        std::this_thread::sleep_for(kInstallDelay);
                        engines.installChatterbox();
                    }
                    replyJson(res, QJsonObject{{"status", "installed"}});
                });

    server.Get("/api/audio/music", [&engines](const httplib::Request&, httplib::Response& res) {
        replyJson(res, QJsonObject{{"installed", engines.musicInstalled()}});
    });
    // Follows the same check, wait and install steps as the Chatterbox install.
    server.Post("/api/audio/music/install",
                [&engines](const httplib::Request&, httplib::Response& res) {
                    if (!engines.musicInstalled()) {
                        std::this_thread::sleep_for(kInstallDelay);
                        engines.installMusic();
                    }
                    replyJson(res, QJsonObject{{"status", "installed"}});
                });
}

}  // namespace standin
