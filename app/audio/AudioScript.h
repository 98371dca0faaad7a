#pragma once
// How the audio studio reads a script: sentences for one clip each, and dialogue turns
// ("Name: text" lines) with a default voice per speaker. Pure functions, no widgets.

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace kelmora::AudioScript {

struct Turn {
    QString speaker;
    QString text;
    bool operator==(const Turn&) const = default;
};

// The text's sentences, trimmed, empty ones dropped; the text itself when none remain. Line
// breaks count as spaces; a full stop after a common abbreviation or title ("Mr.", "Dr.",
// "e.g.") does not end a sentence (ICU's sentence rules with their standard suppressions).
QStringList splitSentences(const QString& text);

// The turns of a dialogue script in script order (see the .cpp for the line rules).
QList<Turn> parseDialogue(const QString& text);

// The speakers of the turns, each once, in order of first appearance.
QStringList dialogueSpeakers(const QList<Turn>& turns);

// The six voices speakers get in turn when none is chosen.
const QStringList& defaultDialogueVoices();
QString defaultVoice(const QStringList& speakers, const QString& speaker);

// The chosen voice of a speaker, else its default.
QString speakerVoice(const QHash<QString, QString>& chosen, const QStringList& speakers,
                     const QString& speaker);

// One {"text", "voice", "engine"} object per turn: "piper" for a Piper voice, else "kokoro".
QJsonArray dialogueLines(const QList<Turn>& turns, const QHash<QString, QString>& chosen,
                         const QSet<QString>& piperIds);

// The number of characters a reader counts (grapheme clusters).
int readerLength(const QString& text);

}  // namespace kelmora::AudioScript
