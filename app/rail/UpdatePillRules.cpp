/*
 * Pure string builders for the pill's tooltip, accessibility name and version line, each putting
 * fixed text around the version exactly as given.
 */
#include "UpdatePillRules.h"

namespace kelmora::UpdatePillRules {

QString tooltip(const QString& version, const std::optional<QString>& notes) {
    const QString ready =
        QStringLiteral("Kelmora Studio ") + version + QStringLiteral(" is ready — ");
    return ready + (notes ? *notes : QStringLiteral("relaunch to update"));
}

QString accessibleName(const QString& version) {
    return QStringLiteral("Relaunch to update to version ") + version;
}

QString versionLine(const QString& version) {
    // No check or formatting of the version; "v" is simply prefixed.
    return QStringLiteral("v") + version;
}

}  // namespace kelmora::UpdatePillRules
