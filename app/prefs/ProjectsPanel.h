#pragma once
// The projects panel: the projects the lock lets the window show, the current one
// highlighted and the private ones marked with a lock; a field that creates a project and
// selects it; a click on a row makes that project the current one.

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kelmora {

class PrefsActions;
struct WindowContext;

class ProjectsPanel : public QWidget {
    Q_OBJECT
public:
    ProjectsPanel(WindowContext& context, PrefsActions& actions, QWidget* parent = nullptr);

private:
    void bindModel();
    void rebuild();
    void syncField();

    WindowContext& m_context;
    PrefsActions& m_actions;
    QLabel* m_count;
    QLineEdit* m_name;
    QPushButton* m_add;
    QVBoxLayout* m_rows;
    QList<QMetaObject::Connection> m_modelConnections;
};

}  // namespace kelmora
