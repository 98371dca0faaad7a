/*
 * Checks typed text as a brand accent colour, builds the brand part of an export, and keeps the
 * three brand settings in QSettings. The free functions work on text only. TimelineBrandSettings
 * reads each value fresh on every call, falls back to the defaults when a key is absent, and emits
 * changed only when a setter actually writes.
 */
#include "TimelineBrand.h"

#include <QSettings>

namespace kelmora {

namespace TimelineBrand {

QString trimSpacesTabs(const QString& text) {
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    // Two indices move inward past spaces and tabs; text of nothing else ends with from equal to
    // to and gives an empty string.
    qsizetype from = 0, to = text.size();
    while (from < to && blank(text.at(from))) ++from;
    while (to > from && blank(text.at(to - 1))) --to;
    return text.mid(from, to - from);
}

namespace {

// ASCII digits and letters only, so other Unicode digits are refused.
bool isBrandHexDigit(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

}  // namespace

std::optional<QColor> color(const QString& text) {
    QString hex = trimSpacesTabs(text);
    if (hex.startsWith(QLatin1Char('#'))) hex.remove(0, 1);
    // Exactly six characters after one optional '#': "#FFF", "##FF8000" and "FF8000FF" all stop
    // here.
    if (hex.size() != 6) return std::nullopt;
    for (QChar c : hex)
        if (!isBrandHexDigit(c)) return std::nullopt;
    // Each character was checked above, so the conversion cannot fail or meet a sign or prefix.
    // Example: "FF8000" gives red 255/255 = 1.0, green 128/255 ≈ 0.50, blue 0.
    const uint value = hex.toUInt(nullptr, 16);
    return QColor::fromRgbF(float((value >> 16) & 0xFF) / 255.f, float((value >> 8) & 0xFF) / 255.f,
                            float(value & 0xFF) / 255.f, 1.f);
}

std::optional<QString> colorRefusal(const QString& typed, const QString& stored) {
    // Blank text means no accent and is not refused.
    if (trimSpacesTabs(typed).isEmpty() || color(typed)) return std::nullopt;
    QString why = QStringLiteral("Not a colour — type # and six hexadecimal digits, such as %1.")
                      .arg(defaultColor);
    // The tail depends on the stored accent: a colour is named trimmed, a blank one says there is
    // none, and other stored text adds nothing.
    if (color(stored))
        why += QStringLiteral(" The accent stays %1.").arg(trimSpacesTabs(stored));
    else if (trimSpacesTabs(stored).isEmpty())
        why += QStringLiteral(" The export has no accent colour.");
    return why;
}

bool colorUnderway(const QString& text) {
    QString hex = trimSpacesTabs(text);
    if (hex.startsWith(QLatin1Char('#'))) hex.remove(0, 1);
    // Empty text, or "#" alone, counts as underway.
    if (hex.size() > 6) return false;
    for (QChar c : hex)
        if (!isBrandHexDigit(c)) return false;
    return true;
}

std::optional<QJsonObject> brandMap(const QString& color, const QString& logo,
                                    const QString& corner) {
    const QString trimmed = trimSpacesTabs(color);
    // Only the colour is trimmed; the logo is used as stored, and the colour is not checked to be
    // a colour here.
    if (trimmed.isEmpty() && logo.isEmpty()) return std::nullopt;
    QJsonObject brand{{QStringLiteral("logo_corner"), corner}};
    if (!trimmed.isEmpty()) brand.insert(QStringLiteral("color"), trimmed);
    if (!logo.isEmpty()) brand.insert(QStringLiteral("logo"), logo);
    return brand;
}

bool isSet(const QString& color, const QString& logo) {
    // Untrimmed, unlike brandMap: a colour of spaces alone lights the button, though brandMap
    // gives none when the logo is empty too.
    return !color.isEmpty() || !logo.isEmpty();
}

}  // namespace TimelineBrand

TimelineBrandSettings::TimelineBrandSettings(QObject* parent) : QObject(parent) {}

QString TimelineBrandSettings::color() const {
    // An absent key reads as the default accent; only a stored empty string means no accent.
    return QSettings().value(TimelineBrand::colorKey, TimelineBrand::defaultColor).toString();
}

QString TimelineBrandSettings::logo() const {
    return QSettings().value(TimelineBrand::logoKey, QString()).toString();
}

QString TimelineBrandSettings::corner() const {
    const QString v =
        QSettings().value(TimelineBrand::cornerKey, TimelineBrand::defaultCorner).toString();
    static const QStringList corners{"tl", "tr", "bl", "br"};
    // A stored value outside the four corners reads as the default.
    return corners.contains(v) ? v : TimelineBrand::defaultCorner;
}

void TimelineBrandSettings::setColor(const QString& v) {
    // Compared with the value as read, default included: setting the default colour while the key
    // is absent writes and emits nothing.
    if (v == color()) return;
    QSettings().setValue(TimelineBrand::colorKey, v);
    emit changed();
}

void TimelineBrandSettings::setLogo(const QString& v) {
    if (v == logo()) return;
    QSettings().setValue(TimelineBrand::logoKey, v);
    emit changed();
}

void TimelineBrandSettings::setCorner(const QString& v) {
    static const QStringList corners{"tl", "tr", "bl", "br"};
    // corner() reads an unknown stored value as the default, so setting "tr" over it writes
    // nothing.
    if (!corners.contains(v) || v == corner()) return;
    QSettings().setValue(TimelineBrand::cornerKey, v);
    emit changed();
}

std::optional<QJsonObject> TimelineBrandSettings::brandMap() const {
    return TimelineBrand::brandMap(color(), logo(), corner());
}

}  // namespace kelmora
