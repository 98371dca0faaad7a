#include "AudioScript.h"

#include <QJsonObject>
#include <QTextBoundaryFinder>

namespace kelmora::AudioScript {

namespace {

// Spaces and tabs only: a line break is not part of this set.
QString trimSpacesTabs(const QString& s) {
    qsizetype begin = 0, end = s.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(s[begin])) ++begin;
    while (end > begin && blank(s[end - 1])) --end;
    return s.mid(begin, end - begin);
}

}  // namespace

int readerLength(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

QStringList splitSentences(const QString& text) {
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Sentence, flat);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        const QString sentence = flat.mid(start, end - start).trimmed();
        if (!sentence.isEmpty()) out.append(sentence);
        start = end;
    }
    if (out.isEmpty()) out.append(text);
    return out;
}

QList<Turn> parseDialogue(const QString& text) {
    QList<Turn> turns;
    QHash<QString, QString> canonical;  // lower-case name → first written form
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& raw : lines) {
        const QString line = trimSpacesTabs(raw);
        if (line.startsWith(QLatin1Char('('))) continue;  // a stage direction
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            const QString name = trimSpacesTabs(line.left(colon));
            const QString rest = trimSpacesTabs(line.mid(colon + 1));
            if (!name.isEmpty() && readerLength(name) <= 24 && !rest.isEmpty()) {
                const QString key = name.toLower();
                if (!canonical.contains(key)) canonical.insert(key, name);
                turns.append({canonical.value(key), rest});
                continue;
            }
        }
        if (!turns.isEmpty() && !line.isEmpty()) turns.last().text += QLatin1Char(' ') + line;
    }
    return turns;
}

QStringList dialogueSpeakers(const QList<Turn>& turns) {
    QStringList speakers;
    for (const Turn& t : turns)
        if (!speakers.contains(t.speaker)) speakers.append(t.speaker);
    return speakers;
}

const QStringList& defaultDialogueVoices() {
    static const QStringList voices = {
        QStringLiteral("af_heart"), QStringLiteral("am_michael"), QStringLiteral("af_bella"),
        QStringLiteral("am_adam"),  QStringLiteral("bf_emma"),    QStringLiteral("bm_george")};
    return voices;
}

QString defaultVoice(const QStringList& speakers, const QString& speaker) {
    const qsizetype at = std::max<qsizetype>(0, speakers.indexOf(speaker));
    return defaultDialogueVoices().at(at % defaultDialogueVoices().size());
}

QString speakerVoice(const QHash<QString, QString>& chosen, const QStringList& speakers,
                     const QString& speaker) {
    const auto it = chosen.constFind(speaker);
    return it != chosen.constEnd() ? *it : defaultVoice(speakers, speaker);
}

QJsonArray dialogueLines(const QList<Turn>& turns, const QHash<QString, QString>& chosen,
                         const QSet<QString>& piperIds) {
    const QStringList speakers = dialogueSpeakers(turns);
    QJsonArray lines;
    for (const Turn& t : turns) {
        const QString voice = speakerVoice(chosen, speakers, t.speaker);
        QJsonObject line;
        line.insert(QStringLiteral("text"), t.text);
        line.insert(QStringLiteral("voice"), voice);
        line.insert(QStringLiteral("engine"), piperIds.contains(voice) ? QStringLiteral("piper")
                                                                       : QStringLiteral("kokoro"));
        lines.append(line);
    }
    return lines;
}

}  // namespace kelmora::AudioScript
