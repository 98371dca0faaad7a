#pragma once
// The storage panel: the engine's downloaded models and tools by kind with their sizes, which
// of them are in use, and deleting one through the engine after a confirmation.

#include <QWidget>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace kelmora {

class PrefsActions;
struct StorageItem;
struct WindowContext;

class StoragePanel : public QWidget {
    Q_OBJECT
public:
    StoragePanel(WindowContext& context, PrefsActions& actions, QWidget* parent = nullptr);

    // Asks "Delete this model?" for the item (its row's trash button).
    void confirmDelete(const StorageItem& item);

private:
    void sync();
    QWidget* row(const StorageItem& item, QWidget* parent);

    WindowContext& m_context;
    PrefsActions& m_actions;
    QStackedWidget* m_faces;
    QLabel* m_total;
    QVBoxLayout* m_groups;
};

}  // namespace kelmora
