/*
 * Groups voice ids by language and gives them short display names. Ids from the kokoro list are
 * filed by their first letter, and Piper voices carry their own language. The groups are then
 * ordered with six main languages first and the rest by name. Also holds the Chatterbox language
 * table and its lookup, the set of Piper ids, and the rule for keeping or replacing the chosen
 * ElVoice.
 */
#include "AudioVoiceRules.h"

#include <QMap>
#include <algorithm>
#include <array>

namespace kelmora::AudioVoiceRules {

namespace {

// The order here is the display order of the groups; any other language ranks after all six.
const std::array<QLatin1String, 6> kMainGroups = {
    QLatin1String("English (US)"), QLatin1String("English (UK)"), QLatin1String("Spanish"),
    QLatin1String("French"),       QLatin1String("Italian"),      QLatin1String("Portuguese")};

int groupRank(const QString& name) {
    for (std::size_t i = 0; i < kMainGroups.size(); ++i)
        if (name == kMainGroups[i]) return int(i);
    // Every language outside the list gets the same rank, 6, so those groups fall back to name
    // order.
    return int(kMainGroups.size());
}

// Each word's first letter upper case, the others lower case.
QString capitalized(const QString& text) {
    // The whole text is lowered first, then each letter after whitespace is raised. Example:
    // "LESSAC voice" becomes "Lessac Voice".
    QString out = text.toLower();
    bool start = true;
    for (QChar& c : out) {
        if (c.isSpace()) {
            start = true;
        } else if (start) {
            c = c.toUpper();
            start = false;
        }
    }
    return out;
}

}  // namespace

QString langName(QChar letter) {
    switch (letter.unicode()) {
        case 'a': return QStringLiteral("English (US)");
        case 'b': return QStringLiteral("English (UK)");
        case 'e': return QStringLiteral("Spanish");
        case 'f': return QStringLiteral("French");
        case 'h': return QStringLiteral("Hindi");
        case 'i': return QStringLiteral("Italian");
        case 'j': return QStringLiteral("Japanese");
        case 'p': return QStringLiteral("Portuguese");
        case 'z': return QStringLiteral("Chinese");
        // Any letter not listed, including upper-case ones, files the voice under "Other".
        default: return QStringLiteral("Other");
    }
}

QList<VoiceGroup> voicesByLang(const QStringList& kokoro, const QList<PiperVoice>& piper) {
    QList<VoiceGroup> groups;
    auto add = [&groups](const QString& lang, const QString& id) {
        for (VoiceGroup& g : groups) {
            if (g.lang == lang) {
                g.voices.append(id);
                return;
            }
        }
        groups.append({lang, {id}});
    };
    // An empty kokoro list falls back to a single "af_heart" voice, so the result always has at
    // least one group. An empty id is filed as English (US).
    const QStringList local = kokoro.isEmpty() ? QStringList{QStringLiteral("af_heart")} : kokoro;
    for (const QString& id : local) add(langName(id.isEmpty() ? QChar('a') : id.front()), id);
    for (const PiperVoice& v : piper) add(v.lang, v.id);
    // The stable sort keeps the voices' insertion order within each group. Example: groups
    // Japanese, French and Other give French (rank 3) first, then Japanese before Other, since
    // both rank 6 and compare by code point.
    std::stable_sort(groups.begin(), groups.end(), [](const VoiceGroup& a, const VoiceGroup& b) {
        const int ra = groupRank(a.lang), rb = groupRank(b.lang);
        if (ra != rb) return ra < rb;
        return a.lang < b.lang;  // code-point order
    });
    return groups;
}

QString shortName(const QString& voiceId) {
    // Ids with a dash are treated as Piper ids, named by their second dash-separated part.
    // Example: "en_US-lessac-medium" becomes "Lessac · Piper". An id with fewer than two non-empty
    // parts comes back unchanged.
    if (voiceId.contains(QLatin1Char('-'))) {
        const QStringList parts = voiceId.split(QLatin1Char('-'), Qt::SkipEmptyParts);
        if (parts.size() < 2) return voiceId;
        return capitalized(parts[1]) + QStringLiteral(" · Piper");
    }
    // Otherwise the id needs exactly two underscore parts. A first part containing 'f' gives ♀ and
    // any other gives ♂. Example: "af_heart" becomes "Heart ♀", while "a_b_c" comes back
    // unchanged.
    const QStringList parts = voiceId.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    if (parts.size() != 2) return voiceId;
    const QString sign = parts[0].contains(QLatin1Char('f')) ? QStringLiteral("♀")
                                                              : QStringLiteral("♂");
    return capitalized(parts[1]) + QLatin1Char(' ') + sign;
}

QSet<QString> piperIds(const QList<PiperVoice>& piper) {
    QSet<QString> ids;
    for (const PiperVoice& v : piper) ids.insert(v.id);
    return ids;
}

const QList<ChatterboxLanguage>& cbLangs() {
    // Built once on the first call; the order here is the order callers get.
    static const QList<ChatterboxLanguage> table = {
        {QStringLiteral("tr"), QStringLiteral("Türkçe")},
        {QStringLiteral("de"), QStringLiteral("Deutsch")},
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("es"), QStringLiteral("Español")},
        {QStringLiteral("fr"), QStringLiteral("Français")},
        {QStringLiteral("it"), QStringLiteral("Italiano")},
        {QStringLiteral("pt"), QStringLiteral("Português")},
        {QStringLiteral("nl"), QStringLiteral("Nederlands")},
        {QStringLiteral("pl"), QStringLiteral("Polski")},
        {QStringLiteral("ru"), QStringLiteral("Русский")},
        {QStringLiteral("ar"), QStringLiteral("العربية")},
        {QStringLiteral("ja"), QStringLiteral("日本語")},
        {QStringLiteral("ko"), QStringLiteral("한국어")},
        {QStringLiteral("zh"), QStringLiteral("中文")},
        {QStringLiteral("hi"), QStringLiteral("हिन्दी")},
    };
    return table;
}

QString cbLangName(const QString& code) {
    for (const ChatterboxLanguage& l : cbLangs())
        if (l.code == code) return l.name;
    // An unknown code is returned as its own name.
    return code;
}

QString chooseElVoice(const QString& current, const QList<ElVoice>& voices) {
    // The current id is kept only if some voice carries exactly that id. Otherwise the first
    // voice's id is used, and the result is empty when the list is empty or its first voice has no
    // id.
    if (!current.isEmpty()) {
        for (const ElVoice& v : voices)
            if (v.id && *v.id == current) return current;
    }
    if (voices.isEmpty() || !voices.front().id) return {};
    return *voices.front().id;
}

}  // namespace kelmora::AudioVoiceRules
