#pragma once
// The Preferences panel: one column of nine cards — the engine's state and start, the
// assistant (MCP) integration, the count of cloud image keys, connecting assistants, the cloud
// video and voice keys handed to the engine, the output and models folders, the Civitai switch
// and About.

#include <QList>
#include <QWidget>
#include <functional>

#include <qcoro/qcorotask.h>

#include "app/shell/MCPSetup.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kelmora {

class EngineWatch;
class InfoRow;
class PrefsActions;
struct WindowContext;

class PreferencesPanel : public QWidget {
    Q_OBJECT
public:
    // Asks the user for a folder (title, then the chosen path); the default opens a folder
    // dialog over the window.
    using FolderPicker = std::function<void(const QString& message, std::function<void(QString)>)>;

    PreferencesPanel(WindowContext& context, PrefsActions& actions, QWidget* parent = nullptr);

    // Under the key count when the keyring could not be read.
    static QString keyringLockedText();
    // The "Definition" row: the files "Connect" writes the "kelmora" entry into.
    static QString definitionText();

    void setFolderPicker(FolderPicker picker) { m_pickFolder = std::move(picker); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    QWidget* engineCard(QWidget* parent);
    QWidget* mcpInfoCard(QWidget* parent);
    QWidget* byokCard(QWidget* parent);
    QWidget* integrationsCard(QWidget* parent);
    QWidget* cloudCard(QWidget* parent);
    QWidget* outputCard(QWidget* parent);
    QWidget* modelsCard(QWidget* parent);
    QWidget* civitaiCard(QWidget* parent);
    QWidget* aboutCard(QWidget* parent);

    // The work of each appearance (not of the column's passing shows while it slides).
    void appeared();
    void syncEngine();
    void syncCloud();
    void syncFolders();
    void syncAbout();
    void rebuildClients();
    // Rebuilds the assistants' rows when one was installed or removed since they were made.
    void redetectClients();
    void refreshKeyCount();
    // Scrolls the cloud video and voice card into sight when the window asked for it.
    void revealCloudKeys();
    QCoro::Task<> showKeyCount(quint64 round);
    void pickFolder(const QString& message, std::function<void(QString)> done);

    WindowContext& m_context;
    PrefsActions& m_actions;
    FolderPicker m_pickFolder;
    // Engine.
    EngineWatch* m_engineWatch;
    QWidget* m_engineDot;
    QLabel* m_engineState;
    QPushButton* m_start;
    InfoRow* m_address;
    // MCP info and BYOK.
    InfoRow* m_output;
    QLabel* m_keyCount;
    QLabel* m_keyringLocked;
    quint64 m_keyRound = 0;
    // Integrations.
    QVBoxLayout* m_clients;
    // The assistants as the rows show them.
    QList<MCPSetup::Client> m_clientsShown;
    QLabel* m_mcpStatus;
    QScrollArea* m_scroll;
    // Cloud keys.
    QWidget* m_cloudCard;
    QWidget* m_chips[3];
    QLineEdit* m_fal;
    QLineEdit* m_eleven;
    QLineEdit* m_hf;
    // Folders.
    QLabel* m_outputFolder;
    QPushButton* m_reset;
    QLabel* m_modelsFolder;
    // About.
    InfoRow* m_version;
    InfoRow* m_modelCount;
    InfoRow* m_storage;
};

}  // namespace kelmora
