/*
 * Reads a settings value and turns each form a stored text list comes back in into one
 * QStringList.
 */
#include "SettingsList.h"

#include <QVariant>

namespace kelmora::SettingsList {

QStringList read(const QSettings& settings, const QString& key) {
    const QVariant value = settings.value(key);
    if (value.typeId() == QMetaType::QStringList) return value.toStringList();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        // An empty text gives no element rather than one empty text.
        return text.isEmpty() ? QStringList() : QStringList{text};
    }
    if (value.typeId() != QMetaType::QVariantList) return {};
    QStringList out;
    for (const QVariant& element : value.toList()) {
        // One non-text element empties the whole result rather than dropping only that element.
        if (element.typeId() != QMetaType::QString) return {};
        out.append(element.toString());
    }
    return out;
}

QStringList read(const QString& key) {
    return read(QSettings(), key);
}

}  // namespace kelmora::SettingsList
