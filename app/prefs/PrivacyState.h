#pragma once
// The private-projects lock's part of the window. The password's hash and salt are persisted in
// WindowSettings; what is typed and whether this window is unlocked live here.

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "kit/Observable.h"

namespace kelmora {

class PrivacyState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList privateProjects READ privateProjects WRITE setPrivateProjects NOTIFY
                   privateProjectsChanged)
    Q_PROPERTY(bool unlocked READ unlocked WRITE setUnlocked NOTIFY unlockedChanged)
    Q_PROPERTY(QString passInput READ passInput WRITE setPassInput NOTIFY passInputChanged)
    Q_PROPERTY(
        QString passSetInput READ passSetInput WRITE setPassSetInput NOTIFY passSetInputChanged)
    Q_PROPERTY(
        std::optional<QString> passError READ passError WRITE setPassError NOTIFY passErrorChanged)

public:
    explicit PrivacyState(QObject* parent = nullptr) : QObject(parent) {}

    // Projects kept out of the home page and recents; read from "privateProjects".
    const QStringList& privateProjects() const { return m_privateProjects; }
    void setPrivateProjects(const QStringList& v) {
        setIfChanged(this, m_privateProjects, v, &PrivacyState::privateProjectsChanged);
    }
    // The private projects were unlocked in this window.
    bool unlocked() const { return m_unlocked; }
    void setUnlocked(bool v) { setIfChanged(this, m_unlocked, v, &PrivacyState::unlockedChanged); }
    const QString& passInput() const { return m_passInput; }
    void setPassInput(const QString& v) {
        setIfChanged(this, m_passInput, v, &PrivacyState::passInputChanged);
    }
    const QString& passSetInput() const { return m_passSetInput; }
    void setPassSetInput(const QString& v) {
        setIfChanged(this, m_passSetInput, v, &PrivacyState::passSetInputChanged);
    }
    const std::optional<QString>& passError() const { return m_passError; }
    void setPassError(const std::optional<QString>& v) {
        setIfChanged(this, m_passError, v, &PrivacyState::passErrorChanged);
    }

signals:
    void privateProjectsChanged();
    void unlockedChanged();
    void passInputChanged();
    void passSetInputChanged();
    void passErrorChanged();

private:
    QStringList m_privateProjects{};
    bool m_unlocked = false;
    QString m_passInput{};
    QString m_passSetInput{};
    std::optional<QString> m_passError{};
};

}  // namespace kelmora
