// The word tools, all answered from the transcript kept beside a spoken clip: the word list,
// replacing one word (the clip is spoken again with the new word), filler removal and SRT
// subtitles.
#include <httplib.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <cmath>

#include "audio/AudioRoutes.h"

namespace standin {

namespace {

// Hesitation sounds taken out by filler removal, compared without punctuation or case.
const QSet<QString>& fillers() {
    // Entries are bare lowercase letters, since isFiller strips everything else before looking a
    // word up.
    static const QSet<QString> set = {"um", "umm", "uh",  "uhh", "uhm", "erm", "hmm",
                                      "hm", "mm",  "mhm", "ehm", "äh",  "ähm", "euh"};
    return set;
}

// Keeps only letters, lowercased, so "Um," and "U.h" match "um" and "uh". A token of bare
// punctuation becomes empty and is never a filler.
bool isFiller(const QString& word) {
    QString bare;
    for (QChar c : word)
        if (c.isLetter()) bare.append(c.toLower());
    return fillers().contains(bare);
}

// Languages whose hesitations the scan knows; elsewhere it reports itself unreliable.
bool scansReliably(const audio::Transcript& t) {
    // Codes are compared with the language part of each segment's espeak-ng voice; a single
    // unknown language makes the whole clip unreliable.
    static const QStringList known = {"en", "de", "fr", "es", "it", "pt", "nl",
                                      "sv", "da", "nb", "fi", "pl", "cs", "ro"};
    for (const audio::Segment& s : t.segments) {
        // "en-us+m3" becomes "en-us", then "en"; "cmn" stays "cmn" and is not known. A transcript
        // with no segments counts as reliable.
        const QString lang =
            s.voice.section(QLatin1Char('+'), 0, 0).section(QLatin1Char('-'), 0, 0);
        if (!known.contains(lang)) return false;
    }
    return true;
}

// 3723.4567 s becomes 3723457 ms, which prints as "01:02:03,457".
QString srtTime(double seconds) {
    // Negative times are clamped to zero.
    const qint64 ms = std::max<qint64>(0, std::llround(seconds * 1000));
    return QStringLiteral("%1:%2:%3,%4")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// Cues of at most seven words or 3.5 seconds, ending early at the end of a sentence.
QByteArray srtText(const QList<audio::TimedWord>& words) {
    // Every cue holds at least one word, and each word appears in exactly one cue, in order.
    QString out;
    int cue = 0;
    for (qsizetype i = 0; i < words.size();) {
        qsizetype j = i;
        QStringList text;
        while (j < words.size()) {
            text.append(words[j].word);
            const QString& w = words[j].word;
            ++j;
            const bool sentenceEnd = w.endsWith('.') || w.endsWith('!') || w.endsWith('?');
            // A cue closes after the word that ends a sentence, after its seventh word, or once
            // its span reaches 3.5 s. So nine short words with no punctuation give cues of 7 and
            // then 2 words.
            if (sentenceEnd || text.size() >= 7 || words[j - 1].end - words[i].start >= 3.5) break;
        }
        // A cue's times run from its first word's start to its last word's end.
        out += QStringLiteral("%1\n%2 --> %3\n%4\n\n")
                   .arg(++cue)
                   .arg(srtTime(words[i].start), srtTime(words[j - 1].end),
                        text.join(QLatin1Char(' ')));
        i = j;
    }
    return out.toUtf8();
}

// The clip a word tool works on, with its transcript; answers and gives none otherwise.
struct Clip {
    // dir is the clip's directory, where every new file from the word tools is written.
    QString path;
    QString dir;
    std::optional<audio::Transcript> transcript;
};
// Reads "project" and "file" from the body and resolves them through inputFile; if that fails,
// inputFile's answer stands and nullopt is returned.
std::optional<Clip> clipOf(EngineContext& ctx, const kelmora::json::Object& body,
                           httplib::Response& res) {
    const QString project = body.req<QString>("project");
    const QString file = body.req<QString>("file");
    const auto path = inputFile(ctx, project, file, res);
    if (!path) return std::nullopt;
    // The transcript is nullopt when the clip has no readable sidecar, and each route decides what
    // that means.
    return Clip{*path, QFileInfo(*path).path(), audio::loadTranscript(*path)};
}

// Speaks edited segments into a new clip named after the source; answers either way.
void respeak(const Clip& clip, const QList<audio::Segment>& segments, const QString& tag,
             QJsonObject extra, httplib::Response& res) {
    // The new clip is named from the source's stem plus the tag, as a wav file in the same
    // directory.
    const QString name = audio::freshName(
        clip.dir, audio::stemOf(QFileInfo(clip.path).fileName()) + tag, QStringLiteral("wav"));
    // speak also saves a transcript beside the new clip, so the word tools work on it in turn.
    const auto spoken = audio::speak(segments, QDir(clip.dir).filePath(name));
    if (const QString* failure = std::get_if<QString>(&spoken))
        return replyDetail(res, 500, *failure);
    extra.insert("file", name);
    replyJson(res, extra);
}

}  // namespace

void registerWordRoutes(httplib::Server& server, EngineContext& ctx) {
    // A clip without a transcript answers with empty text and an empty word list, not an error.
    server.Post("/api/audio/words", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const auto clip = clipOf(ctx, *body, res);
        if (!clip) return;
        // A clip the engine did not speak has no words it could recognise here.
        const audio::Transcript t = clip->transcript.value_or(audio::Transcript{});
        QJsonArray words;
        for (const audio::TimedWord& w : t.words)
            words.append(QJsonObject{{"word", w.word}, {"start", w.start}, {"end", w.end}});
        replyJson(res, QJsonObject{{"text", t.text()}, {"words", words}});
    });

    server.Post("/api/audio/word_edit", [&ctx](const httplib::Request& req,
                                               httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        // The index and replacement are read from the body before the clip is checked.
        const qint64 index = body->req<qint64>("index");
        const QStringList replacement = audio::splitWords(body->req<QString>("replacement"));
        const auto clip = clipOf(ctx, *body, res);
        if (!clip) return;
        if (!clip->transcript || clip->transcript->words.isEmpty())
            return replyDetail(res, 422, QStringLiteral("This clip has no words to edit."));
        if (replacement.isEmpty())
            return replyDetail(res, 422, QStringLiteral("The replacement is empty."));
        // A copy of the segments is edited, so the loaded transcript and the source clip stay
        // untouched.
        QList<audio::Segment> segments = clip->transcript->segments;
        qint64 rest = index;
        bool placed = false;
        // The index counts words across all segments: with segments of 3 and 4 words, index 5
        // becomes position 2 of the second segment. A replacement such as "New York" puts two
        // words where one was.
        for (audio::Segment& s : segments) {
            if (rest >= 0 && rest < s.words.size()) {
                s.words.removeAt(rest);
                for (qsizetype k = 0; k < replacement.size(); ++k)
                    s.words.insert(rest + k, replacement[k]);
                placed = true;
                break;
            }
            rest -= s.words.size();
        }
        // A negative index, or one at or past the total word count, never lands in a segment.
        if (!placed)
            return replyDetail(res, 422, QStringLiteral("Word %1 is not in this clip.").arg(index));
        respeak(*clip, segments, QStringLiteral("_edit"), {}, res);
    });

    server.Post("/api/audio/defiller", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const auto clip = clipOf(ctx, *body, res);
        if (!clip) return;
        if (!clip->transcript || clip->transcript->words.isEmpty())
            return replyJson(res, QJsonObject{{"removed", 0}, {"detection", "unreliable"}});
        const QString detection =
            scansReliably(*clip->transcript) ? QStringLiteral("ok") : QStringLiteral("unreliable");
        QList<audio::Segment> segments;
        qint64 removed = 0;
        // Each segment is a copy, so removing fillers does not alter the loaded transcript.
        for (audio::Segment s : clip->transcript->segments) {
            removed += s.words.removeIf(isFiller);
            // A segment left with no words is dropped, together with the gap that would have come
            // before it.
            if (!s.words.isEmpty()) segments.append(s);
        }
        // Nothing removed means no new clip is spoken; the reply still says whether the scan was
        // reliable.
        if (removed == 0)
            return replyJson(res, QJsonObject{{"removed", 0}, {"detection", detection}});
        // A clip made only of fillers gets 422, since there would be nothing left to speak.
        if (segments.isEmpty())
            return replyDetail(res, 422, QStringLiteral("Nothing but fillers in this clip."));
        respeak(*clip, segments, QStringLiteral("_clean"),
                QJsonObject{{"removed", removed}, {"detection", detection}}, res);
    });

    server.Post("/api/audio/srt", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const auto clip = clipOf(ctx, *body, res);
        if (!clip) return;
        if (!clip->transcript || clip->transcript->words.isEmpty())
            return replyDetail(res, 422, QStringLiteral("No words were found in this clip."));
        // The subtitles are written next to the clip and named after its stem with an srt
        // extension.
        const QString name = audio::freshName(
            clip->dir, audio::stemOf(QFileInfo(clip->path).fileName()), QStringLiteral("srt"));
        QSaveFile file(QDir(clip->dir).filePath(name));
        // QSaveFile replaces the target only on commit, so a failed write leaves no partial
        // subtitle file.
        if (!file.open(QIODevice::WriteOnly) || file.write(srtText(clip->transcript->words)) < 0 ||
            !file.commit())
            return replyDetail(res, 500, QStringLiteral("Cannot write %1.").arg(name));
        replyJson(res, QJsonObject{{"file", name}});
    });
}

}  // namespace standin
