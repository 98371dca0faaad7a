#pragma once
// The Private Mode panel: the lock card while the private-projects lock is closed; otherwise
// the password card, the projects with their private switches, the models and LoRAs marked
// NSFW, and a short "User / App" summary.

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace kelmora {

class PanelSection;
class PrefsActions;
class SymbolView;
struct WindowContext;

class PrivacyPanel : public QWidget {
    Q_OBJECT
public:
    PrivacyPanel(WindowContext& context, PrefsActions& actions, QWidget* parent = nullptr);

    // The texts of the four cards' info and empty states.
    static inline const QString passwordInfo = QStringLiteral(
        "Lock private projects with a password. The password is stored as a salted Argon2id "
        "hash (not plaintext).");

private:
    QWidget* buildLockCard();
    QWidget* buildCards();
    void sync();
    void syncPassword();
    void rebuildProjects();
    void rebuildModels();
    void rebuildInfo();

    WindowContext& m_context;
    PrefsActions& m_actions;
    SymbolView* m_headerLock;
    QStackedWidget* m_faces;
    QLineEdit* m_passInput;
    QPushButton* m_unlockButton;
    QLabel* m_lockError;
    QWidget* m_activeFace;
    QWidget* m_setFace;
    QLineEdit* m_passSetInput;
    QLabel* m_setError;
    QPushButton* m_setButton;
    QVBoxLayout* m_projects;
    QVBoxLayout* m_models;
    QVBoxLayout* m_info;
};

}  // namespace kelmora
