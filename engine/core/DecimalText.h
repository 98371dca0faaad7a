#pragma once
// Whole numbers written by the engine's files ("engine.pid", "engine/.code-version"): white
// space and line ends around them are allowed, then an optional "+" or "-" and digits only.

#include <QRegularExpression>
#include <QString>
#include <optional>

namespace kelmora {

// The number, or none for empty text, any other character, or a value outside 32 bits.
inline std::optional<int> parseDecimalInt32(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch()) return std::nullopt;
    bool ok = false;
    const int value = trimmed.toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

}  // namespace kelmora
