#include "AudioScript.h"

#include <QJsonObject>
#include <QTextBoundaryFinder>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/filteredbrk.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "kit/TextSearch.h"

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

namespace {

// Titles written before a name, which end in a full stop without ending a sentence, beyond
// those the sentence rules of "en@ss=standard" already keep ("Mr.", "Mrs.", "Ms.", …).
constexpr const char16_t* kMoreAbbreviations[] = {
    u"Dr.",  u"Prof.", u"St.",  u"Mt.",   u"Gen.", u"Capt.", u"Col.", u"Sgt.", u"Lt.",
    u"Rev.", u"Gov.",  u"Sen.", u"Rep.",  u"Pres.", u"Hon.", u"Fr.",  u"Mme.", u"Mlle."};

// A sentence iterator that does not break after the standard abbreviations of English nor
// after the ones above; none when ICU cannot make one.
std::unique_ptr<icu::BreakIterator> sentenceIterator() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale("en@ss=standard");
    std::unique_ptr<icu::FilteredBreakIteratorBuilder> builder(
        icu::FilteredBreakIteratorBuilder::createInstance(locale, status));
    if (U_FAILURE(status) || !builder) return nullptr;
    for (const char16_t* abbreviation : kMoreAbbreviations)
        builder->suppressBreakAfter(icu::UnicodeString(abbreviation), status);
    status = U_ZERO_ERROR;
    icu::BreakIterator* plain = icu::BreakIterator::createSentenceInstance(locale, status);
    if (U_FAILURE(status) || !plain) {
        delete plain;
        return nullptr;
    }
    std::unique_ptr<icu::BreakIterator> filtered(builder->wrapIteratorWithFilter(plain, status));
    if (U_FAILURE(status)) return nullptr;
    return filtered;
}

// The offsets (in UTF-16 units) where sentences end, the text's end included.
QList<qsizetype> sentenceEnds(const QString& text) {
    QList<qsizetype> ends;
    if (std::unique_ptr<icu::BreakIterator> it = sentenceIterator()) {
        const icu::UnicodeString unicode(reinterpret_cast<const UChar*>(text.utf16()),
                                         int32_t(text.size()));
        it->setText(unicode);
        it->first();
        for (int32_t end = it->next(); end != icu::BreakIterator::DONE; end = it->next())
            ends.append(end);
        return ends;
    }
    // Without ICU's data: Qt's own sentence rules.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Sentence, text);
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary())
        if (end > 0) ends.append(end);
    return ends;
}

}  // namespace

QStringList splitSentences(const QString& text) {
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QStringList out;
    qsizetype start = 0;
    for (const qsizetype end : sentenceEnds(flat)) {
        const QString sentence = flat.mid(start, end - start).trimmed();
        if (!sentence.isEmpty()) out.append(sentence);
        start = end;
    }
    if (out.isEmpty()) out.append(text);
    return out;
}

QList<Turn> parseDialogue(const QString& text) {
    QList<Turn> turns;
    QHash<QString, QString> canonical;  // folded name → first written form
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& raw : lines) {
        const QString line = trimSpacesTabs(raw);
        if (line.startsWith(QLatin1Char('('))) continue;  // a stage direction
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            const QString name = trimSpacesTabs(line.left(colon));
            const QString rest = trimSpacesTabs(line.mid(colon + 1));
            if (!name.isEmpty() && readerLength(name) <= 24 && !rest.isEmpty()) {
                // Folded as the search fields fold: lower case, with the Turkish i's alike,
                // so "IŞIL" (whose small letters are "ışıl") is the same speaker as "Işıl".
                const QString key = text::searchFold(name);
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
