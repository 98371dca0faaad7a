#pragma once
// The window's state for the projects, keys, preferences and storage panels: what the user is
// typing and the last answers of the engine. It belongs to the window, so closing and opening a
// panel keeps it; nothing here is persisted (the persisted keys are in WindowSettings).

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

#include "engine/core/StorageInfo.h"
#include "kit/Observable.h"

namespace kelmora {

class PrefsState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString newProject READ newProject WRITE setNewProject NOTIFY newProjectChanged)

public:
    explicit PrefsState(QObject* parent = nullptr) : QObject(parent) {}

    // The name typed into the projects panel's new-project field.
    const QString& newProject() const { return m_newProject; }
    void setNewProject(const QString& v) {
        setIfChanged(this, m_newProject, v, &PrefsState::newProjectChanged);
    }

    // What is typed into each cloud image provider's key field, by provider id.
    QString keyDraft(const QString& provider) const { return m_keyDrafts.value(provider); }
    bool hasKeyDraft(const QString& provider) const { return m_keyDrafts.contains(provider); }
    void setKeyDraft(const QString& provider, const QString& text) {
        if (m_keyDrafts.contains(provider) && m_keyDrafts.value(provider) == text) return;
        m_keyDrafts.insert(provider, text);
        emit keyDraftsChanged();
    }

    // The outcome of the last assistant connect.
    const std::optional<QString>& mcpStatus() const { return m_mcpStatus; }
    void setMcpStatus(const std::optional<QString>& v) {
        setIfChanged(this, m_mcpStatus, v, &PrefsState::mcpStatusChanged);
    }

    // The cloud video and voice keys being typed (handed to the engine on "Save keys").
    QString falKeyInput, elevenKeyInput, hfKeyInput;

    // The engine's models folder as last loaded or chosen; empty until known.
    const QString& modelsFolder() const { return m_modelsFolder; }
    void setModelsFolder(const QString& v) {
        setIfChanged(this, m_modelsFolder, v, &PrefsState::modelsFolderChanged);
    }

    // The engine's last storage report; none until one was read or after a failed read.
    const std::optional<StorageInfo>& storageInfo() const { return m_storageInfo; }
    void setStorageInfo(const std::optional<StorageInfo>& v) {
        m_storageInfo = v;
        emit storageChanged();
    }
    // The last storage read failed (the panel says so instead of scanning forever).
    bool storageFailed() const { return m_storageFailed; }
    void setStorageFailed(bool v) { setIfChanged(this, m_storageFailed, v, &PrefsState::storageChanged); }
    // Paths being deleted now.
    const QSet<QString>& storageDeleting() const { return m_storageDeleting; }
    void setDeleting(const QString& path, bool deleting) {
        if (deleting == m_storageDeleting.contains(path)) return;
        if (deleting)
            m_storageDeleting.insert(path);
        else
            m_storageDeleting.remove(path);
        emit storageChanged();
    }

signals:
    void newProjectChanged();
    void keyDraftsChanged();
    void mcpStatusChanged();
    void modelsFolderChanged();
    void storageChanged();

private:
    QString m_newProject{};
    QHash<QString, QString> m_keyDrafts{};
    std::optional<QString> m_mcpStatus{};
    QString m_modelsFolder{};
    std::optional<StorageInfo> m_storageInfo{};
    bool m_storageFailed = false;
    QSet<QString> m_storageDeleting{};
};

}  // namespace kelmora
