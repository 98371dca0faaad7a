// Speaking with espeak-ng, joining the pieces into one WAV, estimating where each word lies,
// and the transcript kept beside each spoken clip.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "audio/AudioRoutes.h"
#include "core/Ffmpeg.h"

namespace standin::audio {

namespace {

using namespace std::chrono_literals;

// The pause between two segments (two speakers of a dialogue).
constexpr double kSegmentGap = 0.3;
// Below this level (of 32767) a sample counts as silence when finding where speech starts.
constexpr int kSilence = 400;

// 16-bit PCM as espeak-ng writes it.
struct Pcm {
    int sampleRate = 22050;
    int channels = 1;
    QByteArray samples;

    // A frame holds one 16-bit sample per channel, so 4410 bytes of mono audio are 2205 frames;
    // integer division ignores any stray trailing byte.
    qint64 frames() const { return samples.size() / (2 * channels); }
    double seconds() const { return double(frames()) / sampleRate; }
    // Reads only the first channel's sample of a frame, so in stereo audio the second channel is
    // never looked at.
    qint16 at(qint64 frame) const {
        return qFromLittleEndian<qint16>(samples.constData() + frame * 2 * channels);
    }
};

// Walks the RIFF chunks after the 12-byte header and returns the samples of the first data chunk
// that follows an accepted fmt chunk. A data chunk seen before any fmt chunk is skipped. Anything
// other than 16-bit integer PCM (format 1), or a buffer with no such data chunk, gives nullopt.
std::optional<Pcm> readWav(const QByteArray& bytes) {
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    Pcm pcm;
    bool haveFormat = false;
    qsizetype pos = 12;
    while (pos + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(pos, 4);
        // Each chunk header is a 4-byte id followed by the body size as a little-endian 32-bit
        // value.
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + pos + 4);
        const qsizetype body = pos + 8;
        // A fmt chunk whose 16 required bytes are not all in the buffer is skipped like an unknown
        // chunk rather than rejected.
        if (id == "fmt " && size >= 16 && body + 16 <= bytes.size()) {
            const quint16 format = qFromLittleEndian<quint16>(bytes.constData() + body);
            pcm.channels = qFromLittleEndian<quint16>(bytes.constData() + body + 2);
            pcm.sampleRate = int(qFromLittleEndian<quint32>(bytes.constData() + body + 4));
            const quint16 bits = qFromLittleEndian<quint16>(bytes.constData() + body + 14);
            if (format != 1 || bits != 16 || pcm.channels < 1 || pcm.sampleRate <= 0)
                return std::nullopt;
            haveFormat = true;
        } else if (id == "data" && haveFormat) {
            // A streamed WAV may leave the size open; the data then runs to the end.
            const qsizetype available = bytes.size() - body;
            // Taking the smaller of the declared and the available size keeps a declared size
            // larger than the buffer from reading past its end.
            pcm.samples = bytes.mid(body, std::min<qsizetype>(available, qsizetype(size)));
            // Drops a partial frame, so frames() and at() stay inside the samples; in stereo
            // audio, 7 bytes become 4.
            pcm.samples.chop(pcm.samples.size() % (2 * pcm.channels));
            return pcm;
        }
        // Chunk bodies are padded to an even length, so after a 17-byte body the next chunk starts
        // 8 + 17 + 1 = 26 bytes further on.
        pos = body + size + (size & 1);
    }
    return std::nullopt;
}

// Writes the fixed 44-byte header for 16-bit PCM ahead of the samples, in the layout readWav
// accepts.
QByteArray wavBytes(const Pcm& pcm) {
    QByteArray out;
    auto u32 = [&out](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    auto u16 = [&out](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    out.append("RIFF");
    // The RIFF size counts everything after its own 8 bytes: the remaining 36 header bytes plus
    // the data.
    u32(quint32(36 + pcm.samples.size()));
    out.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(quint16(pcm.channels));
    u32(quint32(pcm.sampleRate));
    // Byte rate: 22050 Hz mono gives 22050 * 1 * 2 = 44100 bytes per second.
    u32(quint32(pcm.sampleRate * pcm.channels * 2));
    // Block align is the byte size of one frame, 2 per channel.
    u16(quint16(pcm.channels * 2));
    u16(16);
    out.append("data");
    u32(quint32(pcm.samples.size()));
    out.append(pcm.samples);
    return out;
}

// espeak-ng's words per minute for a speed factor (1.0 is its usual 175).
int wordsPerMinute(double speed) {
    // Speed 2.0 gives 350; 0.3 gives 52.5, rounded to 53 and raised to 80; 3.0 gives 525, lowered
    // to 450.
    return std::clamp(int(std::lround(175 * speed)), 80, 450);
}

// Where each word lies in a stretch of speech: the audible part is shared out by word length,
// with room for the pauses punctuation makes.
QList<TimedWord> estimateTimes(const QStringList& words, const Pcm& pcm, double offset) {
    // Frames below kSilence are trimmed from both ends to find the audible stretch; only the first
    // channel is tested.
    qint64 first = 0, last = pcm.frames() - 1;
    while (first < last && std::abs(int(pcm.at(first))) < kSilence) ++first;
    while (last > first && std::abs(int(pcm.at(last))) < kSilence) --last;
    // If all audio is quiet, or there is at most one frame, the whole clip is shared out instead.
    // With zero frames, from and to are both 0.
    if (last <= first) first = 0, last = pcm.frames();
    const double from = double(first) / pcm.sampleRate;
    const double to = double(last) / pcm.sampleRate;

    QList<double> weights, pauses;
    double total = 0;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& w = words[i];
        double letters = 0;
        for (QChar c : w) letters += c.isLetterOrNumber() ? 1 : 0;
        // Each word weighs its letters and digits plus one, so a token of bare punctuation still
        // gets some time.
        const double weight = letters + 1;
        double pause = 0;
        // Only a word with a following word gets a pause, so trailing punctuation on the last word
        // adds no time after it.
        if (i + 1 < words.size()) {
            if (w.endsWith('.') || w.endsWith('!') || w.endsWith('?'))
                pause = 6;
            else if (w.endsWith(',') || w.endsWith(';') || w.endsWith(':'))
                pause = 3;
        }
        weights.append(weight);
        pauses.append(pause);
        total += weight + pause;
    }
    // Example: "Hello," (weight 6, pause 3) and "world." (weight 6, no pause) total 15. Audible
    // from 0.1 to 1.6 s gives a unit of 0.1 s, so the words fall at 0.1–0.7 and 1.0–1.6.
    const double unit = total > 0 ? (to - from) / total : 0;
    QList<TimedWord> out;
    double t = from;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const double start = t;
        const double end = t + weights[i] * unit;
        // Milliseconds are plenty for word edits and subtitles.
        out.append({words[i], std::round((offset + start) * 1000) / 1000,
                    std::round((offset + end) * 1000) / 1000});
        // The pause follows its word, so the next word starts after the gap that punctuation
        // earned.
        t = end + pauses[i] * unit;
    }
    return out;
}

// "/p/take.wav" gives "/p/.take.wav.words.json", a dot-file in the clip's own directory.
QString sidecarPath(const QString& clipPath) {
    const QFileInfo info(clipPath);
    return info.dir().filePath(QStringLiteral(".%1.words.json").arg(info.fileName()));
}

}  // namespace

// Built from the timed word list, not the segments, so the words come out in spoken order across
// all segments.
QString Transcript::text() const {
    QStringList all;
    for (const TimedWord& w : words) all.append(w.word);
    return all.join(QLatin1Char(' '));
}

// Segments keep what is needed to speak the clip again, and words keep the estimated times; both
// go into one compact object.
QByteArray Transcript::toJson() const {
    QJsonArray segs;
    for (const Segment& s : segments)
        segs.append(QJsonObject{{"voice", s.voice},
                                {"speed", s.speed},
                                {"words", QJsonArray::fromStringList(s.words)}});
    QJsonArray ws;
    for (const TimedWord& w : words)
        ws.append(QJsonObject{{"word", w.word}, {"start", w.start}, {"end", w.end}});
    return QJsonDocument(QJsonObject{{"segments", segs}, {"words", ws}})
        .toJson(QJsonDocument::Compact);
}

// Missing fields fall back to defaults: speed to 1.0, strings to empty, times to 0. Only a parse
// error or a top level that is not an object gives nullopt.
std::optional<Transcript> Transcript::fromJson(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    Transcript t;
    for (const QJsonValue& v : doc.object().value("segments").toArray()) {
        const QJsonObject o = v.toObject();
        Segment s{o.value("voice").toString(), o.value("speed").toDouble(1.0), {}};
        for (const QJsonValue& w : o.value("words").toArray()) s.words.append(w.toString());
        t.segments.append(s);
    }
    for (const QJsonValue& v : doc.object().value("words").toArray()) {
        const QJsonObject o = v.toObject();
        t.words.append(
            {o.value("word").toString(), o.value("start").toDouble(), o.value("end").toDouble()});
    }
    return t;
}

// Runs of whitespace collapse to single spaces, so "  a \n b " gives ["a", "b"] and blank text
// gives an empty list.
QStringList splitWords(const QString& text) {
    return text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Each segment is spoken to its own WAV in a temporary directory, and the pieces are joined into
// one PCM buffer with kSegmentGap of silence between them. The result is written to path through
// QSaveFile, so a failure before the commit leaves path as it was. Any failure returns a message
// instead of a transcript.
std::variant<Transcript, QString> speak(const QList<Segment>& segments, const QString& path) {
    QTemporaryDir temp;
    if (!temp.isValid()) return QStringLiteral("Speech failed: no room for temporary files.");
    Pcm out;
    Transcript transcript;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const Segment& segment = segments[i];
        const QString piece = temp.filePath(QStringLiteral("%1.wav").arg(i));
        // The text goes in on standard input, so nothing in it can be read as an option.
        const ProcessResult r = Ffmpeg::runProgram(
            QStringLiteral("espeak-ng"),
            {"-v", segment.voice, "-s", QString::number(wordsPerMinute(segment.speed)), "-w", piece,
             "--stdin"},
            2min, segment.words.join(QLatin1Char(' ')).toUtf8());
        // The first segment that fails ends the whole render, and no output file is written.
        if (!r.ok()) return r.failure(QStringLiteral("Speech"));
        QFile file(piece);
        if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("Speech failed: no audio.");
        const auto pcm = readWav(file.readAll());
        if (!pcm) return QStringLiteral("Speech failed: unreadable audio.");
        // The first piece fixes the format, and every later piece must match it exactly because
        // the samples are appended byte for byte.
        if (i == 0) {
            out.sampleRate = pcm->sampleRate;
            out.channels = pcm->channels;
        } else if (pcm->sampleRate != out.sampleRate || pcm->channels != out.channels) {
            return QStringLiteral("Speech failed: the voices do not share one audio format.");
        } else {
            // The gap is 0.3 * 22050 = 6615 frames, which is 13230 bytes of zeros for mono audio;
            // the first segment gets no gap before it.
            out.samples.append(
                QByteArray(qsizetype(kSegmentGap * out.sampleRate) * 2 * out.channels, '\0'));
        }
        // The offset is taken after the gap and before this piece is appended, so word times refer
        // to positions in the joined clip.
        transcript.words += estimateTimes(segment.words, *pcm, out.seconds());
        out.samples.append(pcm->samples);
        transcript.segments.append(segment);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(wavBytes(out)) < 0 || !file.commit())
        return QStringLiteral("Speech failed: cannot write %1.").arg(QFileInfo(path).fileName());
    // The result is ignored: the clip is returned even if its transcript could not be saved.
    saveTranscript(path, transcript);
    return transcript;
}

std::optional<Transcript> loadTranscript(const QString& clipPath) {
    // Only a transcript that is a file of its own is read: a link could lead out of the project.
    const QString path = sidecarPath(clipPath);
    // A symbolic link, or a path that isRegularFile rejects, yields no transcript, just as a
    // missing file does.
    if (QFileInfo(path).isSymLink() || !isRegularFile(path)) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return Transcript::fromJson(file.readAll());
}

bool saveTranscript(const QString& clipPath, const Transcript& transcript) {
    // QSaveFile writes through a link; a transcript that is one is left alone.
    if (QFileInfo(sidecarPath(clipPath)).isSymLink()) return false;
    QSaveFile file(sidecarPath(clipPath));
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(transcript.toJson());
    return file.commit();
}

void copyTranscript(const QString& fromClip, const QString& toClip) {
    // When the source clip has no transcript, nothing is written; a failed save is ignored.
    if (auto t = loadTranscript(fromClip)) saveTranscript(toClip, *t);
}

}  // namespace standin::audio
