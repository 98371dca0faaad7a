/*
 * Turns typed text into folder names for projects. sanitize maps separators to "-", keeps only the
 * code points that keepCodePoint allows and trims spaces. plan runs sanitize on the trimmed input,
 * adds a note when the result differs from it, and adds a refusal when the encoded name is longer
 * than maxFolderBytes. existingFolder matches a cleaned name against folders already present: an
 * exact match first, then one that is equal in composed (NFC) form.
 */
#include "ProjectName.h"

#include <QFile>
#include <QList>

namespace kelmora {

// The plain space is the only white space that passes, so tabs and line ends inside a name are
// dropped.
static bool keepCodePoint(char32_t c) {
    if (c == U' ' || c == U'-' || c == U'_') return true;
    switch (QChar::category(c)) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other:
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Number_DecimalDigit:
        case QChar::Number_Letter:
        case QChar::Number_Other:
            return true;
        default:
            return false;
    }
}

QString ProjectName::sanitize(const std::optional<QString>& name) {
    QString s = name.value_or(QString()).trimmed();
    // Separators become "-" before filtering, so "a/b" gives "a-b" rather than "ab".
    s.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('\\'), QLatin1Char('-'));

    QString kept;
    kept.reserve(s.size());
    // Filtering whole code points keeps a letter outside the Basic Multilingual Plane as one unit.
    // Its surrogate halves on their own would fail the category test.
    for (char32_t c : s.toUcs4())
        if (keepCodePoint(c)) kept.append(QString::fromUcs4(&c, 1));

    // Spaces are trimmed again because dropping characters can uncover them. For example, "! x"
    // becomes " x" after filtering and "x" here.
    qsizetype begin = 0, end = kept.size();
    while (begin < end && kept.at(begin) == QLatin1Char(' ')) ++begin;
    while (end > begin && kept.at(end - 1) == QLatin1Char(' ')) --end;
    kept = kept.mid(begin, end - begin);
    return kept.isEmpty() ? defaultName : kept;
}

qsizetype ProjectName::folderBytes(const QString& folder) {
    return QFile::encodeName(folder).size();
}

std::optional<ProjectName::Plan> ProjectName::plan(const QString& typed) {
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    Plan out;
    out.folder = sanitize(trimmed);
    // The result is compared with the trimmed text, so outer white space on its own brings no
    // note.
    if (out.folder != trimmed)
        out.note = QStringLiteral(
                       "Saved as “%1” (a folder name keeps letters, digits, spaces, "
                       "“-” and “_”).")
                       .arg(out.folder);
    const qsizetype bytes = folderBytes(out.folder);
    // The limit counts encoded bytes, not characters: 128 letters of two bytes each make 256
    // bytes, and that name is refused.
    if (bytes > maxFolderBytes)
        out.refusal = QStringLiteral("That name is too long for a folder: %1 bytes, at most %2.")
                          .arg(bytes)
                          .arg(maxFolderBytes);
    return out;
}

QString ProjectName::existingFolder(const QString& folder, const QStringList& existing) {
    // An exact match wins even when another name would also be equal after composing.
    if (existing.contains(folder)) return folder;
    const QString composed = folder.normalized(QString::NormalizationForm_C);
    for (const QString& name : existing)
        if (name.normalized(QString::NormalizationForm_C) == composed) return name;
    return folder;
}

}  // namespace kelmora
