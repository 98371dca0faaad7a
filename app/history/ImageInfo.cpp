/*
 * Turns a stored generation into the label and value rows of the information card. Time and
 * guidance are formatted independently of the user's locale.
 */
#include "ImageInfo.h"

#include <charconv>
#include <cmath>

namespace kelmora::ImageInfo {

QString timeText(double seconds) {
    // 2^63 itself does not fit; anything below it does.
    constexpr double limit = 9223372036854775808.0;
    // The check comes before the cast, because converting NaN, an infinity or a value outside
    // `qint64` to an integer is undefined.
    if (!std::isfinite(seconds) || std::abs(seconds) >= limit) return QStringLiteral("—");
    // -3.7 becomes "-3s".
    return QString::number(qint64(std::trunc(seconds))) + QLatin1Char('s');
}

QList<Row> rows(const StoredGeneration& entry) {
    QList<Row> out;
    out.append({QStringLiteral("Model"), entry.modelID});
    out.append(
        {QStringLiteral("Size"), QStringLiteral("%1×%2").arg(entry.width).arg(entry.height)});
    out.append({QStringLiteral("Seed"), QString::number(entry.seed)});
    if (entry.steps) out.append({QStringLiteral("Steps"), QString::number(*entry.steps)});
    if (entry.guidance) {
        // "%.1f" without the user's locale (always a point), rounded as printf rounds.
        char text[400];
        const auto end =
            std::to_chars(text, text + sizeof text, *entry.guidance, std::chars_format::fixed, 1);
        out.append({QStringLiteral("Guidance"),
                    QString::fromLatin1(text, end.ec == std::errc() ? end.ptr - text : 0)});
    }
    out.append({QStringLiteral("Time"), timeText(entry.elapsed)});
    return out;
}

}  // namespace kelmora::ImageInfo
