/*
 * Appends to a prompt each phrase from enhancers that it lacks. Each phrase is checked against the
 * lower-cased prompt, so letter case does not matter.
 */
#include "PromptEnhancer.h"

#include <QStringList>

namespace kelmora::PromptEnhancer {

QString enhance(const QString& prompt) {
    const QString trimmed = prompt.trimmed();
    if (trimmed.isEmpty()) return QString();
    const QString lower = trimmed.toLower();
    QStringList missing;
    for (QLatin1String phrase : enhancers)
        if (!lower.contains(QString(phrase).toLower())) missing.append(phrase);
    if (missing.isEmpty()) return trimmed;
    // A prompt that already ends in "," gets only a space, so "cat," becomes "cat, highly
    // detailed, …" with no doubled comma.
    const QString glue =
        trimmed.endsWith(QLatin1Char(',')) ? QStringLiteral(" ") : QStringLiteral(", ");
    return trimmed + glue + missing.join(QStringLiteral(", "));
}

}  // namespace kelmora::PromptEnhancer
