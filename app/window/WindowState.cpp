/*
 * Builds the window state, loading both prompt lists and the private projects from the settings
 * once, and tells whether private projects are locked.
 */
#include "WindowState.h"

#include "kit/SettingsList.h"

namespace kelmora {

WindowState::WindowState(std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), m_toast(std::move(clock)) {
    m_generation.setRecentPrompts(readStringList(QStringLiteral("recentPrompts")));
    m_generation.setFavoritePrompts(readStringList(QStringLiteral("favoritePrompts")));
    QStringList privateProjects = readStringList(QStringLiteral("privateProjects"));
    // Repeated names are dropped, keeping each first occurrence, before PrivacyState gets the
    // list.
    privateProjects.removeDuplicates();
    m_privacy.setPrivateProjects(privateProjects);
}

bool WindowState::privateLocked() {
    return !m_settings.passHash().isEmpty() && !m_privacy.unlocked();
}

QStringList WindowState::readStringList(const QString& key) {
    return SettingsList::read(key);
}

}  // namespace kelmora
