#pragma once
// The projects panel: the projects the lock lets the window show, the current one
// highlighted and the private ones marked with a lock; a field that creates a project and
// selects it; a click on a row makes that project the current one. Under the field, the folder
// name a typed name becomes when it is not the name as typed, and why a name is refused.

#include <QString>
#include <QWidget>
#include <optional>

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
    // Shows `refusal` when there is one, else the note of what is typed, else nothing.
    void showNote(const std::optional<QString>& refusal = std::nullopt);

    WindowContext& m_context;
    PrefsActions& m_actions;
    QLabel* m_count;
    QLineEdit* m_name;
    QPushButton* m_add;
    QLabel* m_note;
    QVBoxLayout* m_rows;
    QList<QMetaObject::Connection> m_modelConnections;
};

}  // namespace kelmora
