#pragma once
// The API keys panel: one block per cloud image service with its masked key field, Save and,
// while a key is stored, a badge and Delete. It never holds a stored key, only what is typed.

#include <QHash>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kelmora {

class PrefsActions;
class SymbolView;
struct WindowContext;

class KeysPanel : public QWidget {
    Q_OBJECT
public:
    KeysPanel(WindowContext& context, PrefsActions& actions, QWidget* parent = nullptr);

    // Asks the key store again which keys are stored (the badges and Delete buttons), and
    // whether the keyring could be read at all; a hidden panel asks when it appears again.
    void refreshStatus();

private:
    struct Block {
        QLineEdit* field;
        SymbolView* badge;
        QPushButton* remove;
    };
    void syncDrafts();
    QCoro::Task<> showStatus(quint64 round);

    WindowContext& m_context;
    PrefsActions& m_actions;
    QHash<QString, Block> m_blocks;
    // Under the blocks while the keyring cannot be read.
    QLabel* m_keyringLocked;
    quint64 m_statusRound = 0;
};

}  // namespace kelmora
