#include "WindowState.h"

#include <QSettings>

namespace kelmora {

WindowState::WindowState(std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), m_toast(std::move(clock)) {
    m_generation.setRecentPrompts(readStringList(QStringLiteral("recentPrompts")));
    m_generation.setFavoritePrompts(readStringList(QStringLiteral("favoritePrompts")));
    QStringList privateProjects = readStringList(QStringLiteral("privateProjects"));
    privateProjects.removeDuplicates();
    m_privacy.setPrivateProjects(privateProjects);
}

bool WindowState::privateLocked() {
    return !m_settings.passHash().isEmpty() && !m_privacy.unlocked();
}

QStringList WindowState::readStringList(const QString& key) {
    const QVariant value = QSettings().value(key);
    // QSettings hands a stored list back as a list of variants or of texts; an empty list may
    // come back empty or invalid, and the settings file gives a one-element list back as plain
    // text, which therefore counts as that list. Anything holding a non-text element is not a
    // list of texts.
    if (value.typeId() == QMetaType::QStringList) return value.toStringList();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        return text.isEmpty() ? QStringList() : QStringList{text};
    }
    if (value.typeId() != QMetaType::QVariantList) return {};
    QStringList out;
    for (const QVariant& element : value.toList()) {
        if (element.typeId() != QMetaType::QString) return {};
        out.append(element.toString());
    }
    return out;
}

}  // namespace kelmora
