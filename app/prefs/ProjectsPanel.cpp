/*
 * Lists the projects the private lock lets the window show and offers a field that creates a new
 * one. The typed name lives in `PrefsState`: each user edit goes to `setNewProject`, and
 * `newProjectChanged` comes back to `syncField`, which enables Add and refreshes the note. Enter
 * or Add calls `ProjectActions::add`, and any refusal it returns is shown in the note. The rows
 * are rebuilt whenever the model's projects or selection change, the lock opens or closes, the
 * passphrase hash changes, or the window's model is replaced.
 */
#include "ProjectsPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "PrefsActions.h"
#include "PrefsWidgets.h"
#include "ProjectActions.h"
#include "app/design/DT.h"
#include "app/design/SymbolView.h"
#include "app/design/Theme.h"
#include "app/library/ModelToolsWidgets.h"
#include "app/window/WindowContext.h"
#include "kit/ProjectName.h"

namespace kelmora {

namespace {

// One project: its symbol and name on a rounded ground that is tinted while it is current.
class ProjectRow : public QPushButton {
public:
    // `isPrivate` chooses the lock symbol over the photo one, and `current` chooses the bright
    // colour and the tint. Both are fixed at construction, so a change of selection is shown by
    // rebuilding the rows, not by updating them.
    ProjectRow(const QString& name, bool isPrivate, bool current, QWidget* parent)
        : QPushButton(parent), m_current(current) {
        setObjectName(QStringLiteral("projectRow"));
        // The name and the current flag are kept as dynamic properties, readable through
        // `QObject::property` without knowing this class.
        setProperty("project", name);
        setProperty("current", current);
        setAccessibleName(name);
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        // A button never shrinks below its size hint by default: a row may, cutting its name.
        setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 7, 10, 7);
        layout->setSpacing(8);
        layout->addWidget(new SymbolView(
            isPrivate ? QStringLiteral("lock.fill") : QStringLiteral("photo"), 11,
            current ? DT::text : DT::textDim, this));
        m_label = prefswidgets::nameLabel(name, Typography::font(TextStyle::callout), this);
        m_label->setObjectName(QStringLiteral("name"));
        // Clicks and hover pass through the label to the button underneath; `event` below then
        // borrows the label's tooltip.
        m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(m_label, 1);
        setMinimumHeight(30);
    }

    // A push button measures its own text, of which it has none: the row's height is its
    // layout's, so the name's accents and descenders are never cut.
    QSize sizeHint() const override {
        // `expandedTo` never lowers the height below the minimum of 30, so a layout hint 24 px
        // tall becomes 30.
        return layout()->sizeHint().expandedTo(QSize(0, minimumHeight()));
    }
    QSize minimumSizeHint() const override {
        return layout()->minimumSize().expandedTo(QSize(0, minimumHeight()));
    }

protected:
    bool event(QEvent* event) override {
        // The mouse goes through the name to the row, which shows the name's tooltip: the
        // whole name when it is cut.
        if (event->type() == QEvent::ToolTip) setToolTip(m_label->toolTip());
        return QPushButton::event(event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Pressing wins over everything else, and hover shows only on a row that is not current. A
        // current row that is pressed therefore shows the 0.3 accent, not the 0.22 one.
        QColor fill = m_current ? DT::alpha(DT::accent, 0.22) : QColor(Qt::transparent);
        if (!m_current && underMouse()) fill = DT::white(0.05);
        if (isDown()) fill = DT::alpha(DT::accent, 0.3);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 7, 7);
    }

private:
    // Read only by `paintEvent`, to choose the ground.
    bool m_current;
    QLabel* m_label = nullptr;
};

}  // namespace

// Builds the header with its count badge, the add card and the scrolling row column, then wires
// the signals. It ends with `bindModel`, `syncField` and `rebuild`, so the panel shows the present
// state before any signal arrives.
ProjectsPanel::ProjectsPanel(WindowContext& context, PrefsActions& actions, QWidget* parent)
    : QWidget(parent), m_context(context), m_actions(actions) {
    setObjectName(QStringLiteral("projectsPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QHBoxLayout* header = prefswidgets::addHeader(layout, QStringLiteral("Projects"), this);
    m_count = modeltools::label(QString(), Typography::font(TextStyle::caption2), DT::textDim,
                                this);
    m_count->setObjectName(QStringLiteral("projectCount"));
    m_count->setContentsMargins(6, 2, 6, 2);
    m_count->setStyleSheet(
        QStringLiteral("QLabel { background: rgba(255,255,255,20); border-radius: 8px; }"));
    header->addWidget(m_count);

    // The card holds a row (symbol, field, Add) with the note beneath it in the same column.
    auto* addRow = new modeltools::Card(DT::alpha(DT::card, 0.5), std::nullopt, 0, this);
    auto* addColumn = new QVBoxLayout(addRow);
    addColumn->setContentsMargins(12, 8, 12, 8);
    addColumn->setSpacing(4);
    auto* addLayout = new QHBoxLayout;
    addLayout->setContentsMargins(0, 0, 0, 0);
    addLayout->setSpacing(8);
    addColumn->addLayout(addLayout);
    addLayout->addWidget(new SymbolView(QStringLiteral("plus.circle.fill"), 14, DT::accent, addRow));
    m_name = prefswidgets::textField(QStringLiteral("new project name + Enter"), addRow);
    m_name->setObjectName(QStringLiteral("newProjectField"));
    m_name->setFont(Typography::font(TextStyle::callout));
    m_name->setFrame(false);
    m_name->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    addLayout->addWidget(m_name, 1);
    m_add = modeltools::smallButton(QStringLiteral("Add"), addRow, true);
    m_add->setObjectName(QStringLiteral("addProjectButton"));
    addLayout->addWidget(m_add);
    // What the typed name becomes on disk, or why it cannot be a project.
    m_note = modeltools::label(QString(), Typography::font(TextStyle::caption), DT::textDim, addRow,
                               true);
    m_note->setObjectName(QStringLiteral("newProjectNote"));
    m_note->hide();
    addColumn->addWidget(m_note);
    layout->addWidget(addRow);
    layout->addWidget(modeltools::divider(this));

    // `rebuild` clears this column and refills it; it is the only layout that holds rows.
    QVBoxLayout* column = prefswidgets::addScrollColumn(layout, this, 4, 0).column;
    column->setContentsMargins(10, 8, 10, 8);
    m_rows = column;

    PrefsState& state = actions.state();
    // `textEdited` fires only on user edits, not on `setText`, so `syncField` writing the field
    // never echoes back into the state.
    connect(m_name, &QLineEdit::textEdited, this,
            [&state](const QString& text) { state.setNewProject(text); });
    // `add` returns an optional refusal, which `showNote` shows in orange; with no refusal, the
    // note reflects whatever name is now in the state.
    auto add = [this] { showNote(ProjectActions::add(m_context, m_actions.state())); };
    connect(m_name, &QLineEdit::returnPressed, this, add);
    connect(m_add, &QPushButton::clicked, this, add);
    connect(&state, &PrefsState::newProjectChanged, this, &ProjectsPanel::syncField);
    PrivacyState& privacy = context.state.privacy();
    // Which projects are visible depends on the lock, so every privacy or passphrase change
    // rebuilds the rows.
    connect(&privacy, &PrivacyState::unlockedChanged, this, &ProjectsPanel::rebuild);
    connect(&privacy, &PrivacyState::privateProjectsChanged, this, &ProjectsPanel::rebuild);
    connect(&context.state.settings(), &WindowSettings::passHashChanged, this,
            &ProjectsPanel::rebuild);
    // A replaced model must first lose the old connections and gain new ones; rebuilding before
    // `bindModel` would miss later changes of the new model.
    connect(&context.app, &AppContext::modelChanged, this, [this] {
        bindModel();
        rebuild();
    });
    bindModel();
    syncField();
    rebuild();
}

// Drops the connections to the previous model, so a replaced model no longer triggers `rebuild`.
// Repeated calls therefore never connect twice.
void ProjectsPanel::bindModel() {
    for (const auto& c : m_modelConnections) disconnect(c);
    m_modelConnections.clear();
    StudioModel* model = &m_context.model();
    m_modelConnections.append(
        connect(model, &StudioModel::projectsChanged, this, &ProjectsPanel::rebuild));
    m_modelConnections.append(
        connect(model, &StudioModel::selectedProjectChanged, this, &ProjectsPanel::rebuild));
}

void ProjectsPanel::syncField() {
    const QString text = m_actions.state().newProject();
    // Writing only on a difference keeps the cursor where it is while the user types.
    if (m_name->text() != text) m_name->setText(text);
    // A name of only spaces and tabs leaves Add disabled: "  \t" trims to empty.
    m_add->setEnabled(!PrivateProjectsLock::trimSpacesAndTabs(text).isEmpty());
    // Called with no refusal, so an earlier refusal is replaced by the plan for the current text.
    showNote();
}

void ProjectsPanel::showNote(const std::optional<QString>& refusal) {
    // The plan is computed from the state, not from the field; with no plan and no refusal the
    // note hides.
    const std::optional<ProjectName::Plan> plan = ProjectName::plan(m_actions.state().newProject());
    std::optional<QString> text = refusal;
    // Precedence is the given refusal, then the plan's refusal, then the plan's note. For example,
    // no refusal and a plan carrying only a note shows that note in dim text.
    if (!text && plan) text = plan->refusal ? plan->refusal : plan->note;
    // Orange only when the shown text came from a refusal. A plan note is never orange.
    const bool refused = text && (refusal || (plan && plan->refusal));
    m_note->setText(text.value_or(QString()));
    Theme::setTextColor(m_note, refused ? DT::orange : DT::textDim);
    m_note->setVisible(text.has_value());
}

void ProjectsPanel::rebuild() {
    // Old rows are removed before new ones are added, so the list never holds both.
    prefswidgets::clearLayout(m_rows);
    QWidget* host = m_rows->parentWidget();
    const QStringList visible = m_actions.lock().visibleProjects(m_context.model().projects());
    // The badge counts visible projects only, so private projects hidden by the lock are not
    // counted.
    m_count->setText(QString::number(visible.size()));
    const QStringList& marked = m_context.state.privacy().privateProjects();
    const QString current = m_context.model().selectedProject();
    for (const QString& name : visible) {
        auto* row = new ProjectRow(name, marked.contains(name), name == current, host);
        // `name` is captured by value because the loop variable is gone by the time the row is
        // clicked.
        connect(row, &QPushButton::clicked, this,
                [this, name] { ProjectActions::choose(m_context, name); });
        m_rows->addWidget(row);
    }
}

}  // namespace kelmora
