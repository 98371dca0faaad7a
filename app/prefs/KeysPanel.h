#pragma once
// The API keys panel: one block per cloud image service with its masked key field, Save and,
// while a key is stored, a badge and Delete. It never holds a stored key, only what is typed.

#include <QHash>
#include <QWidget>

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

    // Asks the key store again which keys are stored (the badges and Delete buttons).
    void refreshStatus();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Block {
        QLineEdit* field;
        SymbolView* badge;
        QPushButton* remove;
    };
    void syncDrafts();

    WindowContext& m_context;
    PrefsActions& m_actions;
    QHash<QString, Block> m_blocks;
    quint64 m_statusRound = 0;
};

}  // namespace kelmora
