#pragma once
// What the audio studio shows and sends of the engine's voices: the local voices grouped by
// language for the voice menus, a short name per voice id, the Piper ids (which decide the
// engine a speech request names) and the Chatterbox languages. Pure functions, no widgets.

#include <QList>
#include <QSet>
#include <QString>
#include <utility>

#include "engine/audio/EngineAudioRecords.h"

namespace kelmora::AudioVoiceRules {

struct VoiceGroup {
    QString lang;
    QStringList voices;
    bool operator==(const VoiceGroup&) const = default;
};

struct ChatterboxLanguage {
    QString code;
    QString name;
};

// The group name of a Kokoro voice's first letter ("a" → "English (US)", unknown → "Other").
QString langName(QChar letter);

// The Kokoro voices (or "af_heart" when there are none) by their letter's group, then the Piper
// voices by their own language label; the six main groups first, the rest by name.
QList<VoiceGroup> voicesByLang(const QStringList& kokoro, const QList<PiperVoice>& piper);

// "af_heart" → "Heart ♀", "tr_TR-dfki-medium" → "Dfki · Piper"; anything else unchanged.
QString shortName(const QString& voiceId);

QSet<QString> piperIds(const QList<PiperVoice>& piper);

// The fifteen Chatterbox languages in menu order.
const QList<ChatterboxLanguage>& cbLangs();
// The language's name, or the code itself when the table has no such code.
QString cbLangName(const QString& code);

// The ElevenLabs voice to keep chosen after a new list: the current one while the list still
// offers it, else the list's first id (empty when there is none).
QString chooseElVoice(const QString& current, const QList<ElVoice>& voices);

}  // namespace kelmora::AudioVoiceRules
