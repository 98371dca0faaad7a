/*
 * Shows the private-mode panel: a header with a lock symbol over a stacked widget that holds
 * either a lock card asking for the password or a scrolling column of four cards (the password,
 * the projects with their private switches, the models and LoRAs marked NSFW, and an app summary).
 * What is typed, errors and the private list live in the window's PrivacyState, and the work is
 * done through PrefsActions and its lock; the panel mirrors that state and forwards clicks and
 * edits. Every card body is an emptied-and-refilled layout, rebuilt whole by one of its methods
 * whenever a signal it depends on fires.
 */
#include "PrivacyPanel.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "PrefsActions.h"
#include "PrefsWidgets.h"
#include "app/design/DT.h"
#include "app/design/InfoRow.h"
#include "app/design/MenuHeading.h"
#include "app/design/PanelSection.h"
#include "app/design/SymbolView.h"
#include "app/generate/LoraSelection.h"
#include "app/library/ModelToolsWidgets.h"
#include "app/window/WindowContext.h"
#include "kit/AppPaths.h"

namespace kelmora {

namespace {

QFont privacyCaptionFont() {
    return Typography::font(TextStyle::caption2);
}

// One marked model or LoRA: its symbol and name, an action button and the red shield.
QWidget* markedRow(const QString& symbol, const QColor& tint, const QString& name,
                   QPushButton* action, QPushButton* shield, QWidget* parent) {
    // Each marked entry is its own card with 6 px margins and 6 px gaps between the symbol, name
    // and buttons.
    auto* row = new modeltools::Card(DT::card, std::nullopt, 6, parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    layout->addWidget(new SymbolView(symbol, 12, tint, row));
    QLabel* label = prefswidgets::nameLabel(name, privacyCaptionFont(), row);
    label->setObjectName(QStringLiteral("name"));
    // The name takes the stretch and elides, so the two buttons stay in view however long the name
    // is.
    layout->addWidget(label, 1);
    // The caller makes and connects both buttons; they are reparented into the row here so they go
    // away with it on the next rebuild.
    action->setParent(row);
    layout->addWidget(action);
    shield->setParent(row);
    layout->addWidget(shield);
    return row;
}

}  // namespace

// Builds both faces, connects every state the panel shows to one of its refreshers, then runs sync
// once to fill everything.
PrivacyPanel::PrivacyPanel(WindowContext& context, PrefsActions& actions, QWidget* parent)
    : QWidget(parent), m_context(context), m_actions(actions) {
    setObjectName(QStringLiteral("privacyPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QHBoxLayout* header = prefswidgets::addHeader(layout, QStringLiteral("Private Mode"), this);
    m_headerLock = new SymbolView(QStringLiteral("lock.fill"), 11, DT::accent, this);
    m_headerLock->setObjectName(QStringLiteral("headerLock"));
    header->addWidget(m_headerLock);

    // The lock card is page 0 and the cards page 1; sync selects them by these indexes, so the
    // order of the two addWidget calls matters.
    m_faces = new QStackedWidget(this);
    m_faces->addWidget(buildLockCard());
    m_faces->addWidget(buildCards());
    layout->addWidget(m_faces, 1);

    PrivacyState& privacy = context.state.privacy();
    // Unlocking or locking and setting or removing a password (passHash below) change which face
    // and which password controls show, so they re-run the whole sync.
    connect(&privacy, &PrivacyState::unlockedChanged, this, &PrivacyPanel::sync);
    // The typed inputs, the error text and the lock's busy flag affect only the password controls.
    connect(&privacy, &PrivacyState::passErrorChanged, this, &PrivacyPanel::syncPassword);
    connect(&privacy, &PrivacyState::passInputChanged, this, &PrivacyPanel::syncPassword);
    connect(&privacy, &PrivacyState::passSetInputChanged, this, &PrivacyPanel::syncPassword);
    // Marking or unmarking a project redraws the rows, so each switch and lock icon reflects the
    // private list.
    connect(&privacy, &PrivacyState::privateProjectsChanged, this, &PrivacyPanel::rebuildProjects);
    connect(&context.state.settings(), &WindowSettings::passHashChanged, this,
            &PrivacyPanel::sync);
    connect(&actions.lock(), &PrivateProjectsLock::busyChanged, this,
            &PrivacyPanel::syncPassword);
    // The NSFW card depends on the marks and on both engine lists, as only downloaded checkpoints
    // and listed LoRAs appear.
    connect(&context.state.library(), &LibraryState::nsfwModelsChanged, this,
            &PrivacyPanel::rebuildModels);
    connect(&context.engine(), &EngineClient::dtModelsChanged, this, &PrivacyPanel::rebuildModels);
    connect(&context.engine(), &EngineClient::lorasChanged, this, &PrivacyPanel::rebuildModels);
    // When the window's model object changes, the panel connects to the new model's signals and
    // redraws the projects and summary from it.
    connect(&context.app, &AppContext::modelChanged, this, [this] {
        connect(&m_context.model(), &StudioModel::projectsChanged, this, [this] {
            rebuildProjects();
            rebuildInfo();
        });
        connect(&m_context.model(), &StudioModel::selectedLorasChanged, this,
                &PrivacyPanel::rebuildModels);
        rebuildProjects();
        rebuildInfo();
    });
    // The model present at construction is watched here with the same two connections.
    connect(&context.model(), &StudioModel::projectsChanged, this, [this] {
        rebuildProjects();
        rebuildInfo();
    });
    connect(&context.model(), &StudioModel::selectedLorasChanged, this,
            &PrivacyPanel::rebuildModels);
    sync();
}

// Stretches above and below the column keep the lock card's contents centred vertically.
QWidget* PrivacyPanel::buildLockCard() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("lockCard"));
    auto* outer = new QVBoxLayout(page);
    outer->addStretch(1);
    auto* column = new QVBoxLayout;
    column->setSpacing(14);
    column->setAlignment(Qt::AlignHCenter);
    outer->addLayout(column);
    outer->addStretch(1);

    auto* symbol = new SymbolView(QStringLiteral("lock.fill"), 38, DT::accent, page);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    column->addWidget(modeltools::label(QStringLiteral("Private content is locked"),
                                        Typography::font(TextStyle::headline), DT::text, page),
                      0, Qt::AlignHCenter);
    // The password field is fixed at 200 px so the centred column does not resize with its text.
    m_passInput = prefswidgets::secureField(QStringLiteral("Password"), page);
    m_passInput->setObjectName(QStringLiteral("passInput"));
    m_passInput->setFixedWidth(200);
    column->addWidget(m_passInput, 0, Qt::AlignHCenter);
    m_lockError = prefswidgets::errorLabel(page);
    m_lockError->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_lockError, 0, Qt::AlignHCenter);
    QPushButton* unlock = modeltools::smallButton(QStringLiteral("Unlock"), page, true);
    unlock->setObjectName(QStringLiteral("unlockButton"));
    unlock->setFixedWidth(180);
    // Kept so syncPassword can relabel and disable it while the lock is busy.
    m_unlockButton = unlock;
    column->addWidget(unlock, 0, Qt::AlignHCenter);
    QPushButton* system = modeltools::plainButton(QStringLiteral("Unlock with system password"),
                                                  Typography::font(TextStyle::caption), DT::blue,
                                                  page);
    system->setObjectName(QStringLiteral("systemUnlockButton"));
    // The button's own icon is cleared; the symbol is a separate view placed beside it in the row
    // below.
    system->setIcon(QIcon());
    auto* systemRow = new QHBoxLayout;
    systemRow->setSpacing(4);
    systemRow->addStretch(1);
    systemRow->addWidget(new SymbolView(QStringLiteral("touchid"), 12, DT::blue, page));
    systemRow->addWidget(system);
    systemRow->addStretch(1);
    column->addLayout(systemRow);

    PrivacyState& privacy = m_context.state.privacy();
    // textEdited fires for user edits only, not for the setText in syncPassword, so copying the
    // state back into the field never feeds a new edit to the state.
    connect(m_passInput, &QLineEdit::textEdited, this,
            [&privacy](const QString& text) { privacy.setPassInput(text); });
    // Return in the field and the Unlock button run the same tryUnlock.
    connect(m_passInput, &QLineEdit::returnPressed, this,
            [this] { m_actions.lock().tryUnlock(); });
    connect(unlock, &QPushButton::clicked, this, [this] { m_actions.lock().tryUnlock(); });
    connect(system, &QPushButton::clicked, this, [this] { m_actions.authenticate(); });
    return page;
}

QWidget* PrivacyPanel::buildCards() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("privacyCards"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* column = prefswidgets::addScrollColumn(layout, page).column;
    // The scroll body, the column's parent widget, is the parent of all four cards.
    QWidget* body = column->parentWidget();

    // Card 1: the password.
    auto* password = new PanelSection(QStringLiteral("Password"), body);
    password->setObjectName(QStringLiteral("passwordCard"));
    password->setInfo(passwordInfo);
    // The password card holds two faces: this one, with Lock and Remove, for when a password
    // exists, and the set face below; sync shows exactly one of them.
    m_activeFace = new QWidget(password);
    auto* active = new QVBoxLayout(m_activeFace);
    active->setContentsMargins(0, 0, 0, 0);
    active->setSpacing(8);
    active->addWidget(modeltools::symbolLabel(QStringLiteral("checkmark.shield.fill"),
                                              QStringLiteral("Password active · private mode on"),
                                              Typography::font(TextStyle::caption), DT::green,
                                              m_activeFace));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    QPushButton* lock = modeltools::smallButton(QStringLiteral("Lock"), m_activeFace);
    lock->setObjectName(QStringLiteral("lockButton"));
    QPushButton* remove = modeltools::smallButton(QStringLiteral("Remove password"), m_activeFace);
    remove->setObjectName(QStringLiteral("removePasswordButton"));
    // The red colour is appended to the button's existing style sheet so its small-button styling
    // is kept.
    remove->setStyleSheet(remove->styleSheet() +
                          QStringLiteral(" QPushButton { color: %1; }").arg(DT::red.name()));
    buttons->addWidget(lock);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    active->addLayout(buttons);
    password->addContent(m_activeFace);

    m_setFace = new QWidget(password);
    auto* set = new QVBoxLayout(m_setFace);
    set->setContentsMargins(0, 0, 0, 0);
    set->setSpacing(8);
    set->addWidget(modeltools::label(
        QStringLiteral("Set a password — projects marked private get locked and require the "
                       "password to view."),
        privacyCaptionFont(), DT::textDim, m_setFace, true));
    m_passSetInput = prefswidgets::secureField(QStringLiteral("New password (at least 4)"),
                                               m_setFace);
    m_passSetInput->setObjectName(QStringLiteral("passSetInput"));
    set->addWidget(m_passSetInput);
    m_setError = prefswidgets::errorLabel(m_setFace);
    set->addWidget(m_setError);
    m_setButton = modeltools::smallButton(QStringLiteral("Set password"), m_setFace, true);
    m_setButton->setObjectName(QStringLiteral("setPasswordButton"));
    set->addWidget(m_setButton, 0, Qt::AlignLeft);
    password->addContent(m_setFace);
    column->addWidget(password);

    PrivacyState& privacy = m_context.state.privacy();
    connect(lock, &QPushButton::clicked, this, [this] { m_actions.lock().lock(); });
    connect(remove, &QPushButton::clicked, this, [this] { m_actions.lock().removePasscode(); });
    connect(m_passSetInput, &QLineEdit::textEdited, this,
            [&privacy](const QString& text) { privacy.setPassSetInput(text); });
    // Return and the Set button share this handler, and it passes the state's text, which
    // textEdited above keeps equal to the field.
    auto setPass = [this, &privacy] { m_actions.lock().setPasscode(privacy.passSetInput()); };
    connect(m_passSetInput, &QLineEdit::returnPressed, this, setPass);
    connect(m_setButton, &QPushButton::clicked, this, setPass);

    // Card 2: the projects and their private switches.
    auto* projects = new PanelSection(QStringLiteral("Private Projects"), body);
    projects->setObjectName(QStringLiteral("privateProjectsCard"));
    // The project rows live in this host; rebuildProjects empties and refills its layout.
    auto* projectRows = new QWidget(projects);
    m_projects = new QVBoxLayout(projectRows);
    m_projects->setContentsMargins(0, 0, 0, 0);
    m_projects->setSpacing(8);
    projects->addContent(projectRows);
    column->addWidget(projects);

    // Card 3: the models and LoRAs marked NSFW.
    auto* models = new PanelSection(QStringLiteral("NSFW Models (Category)"), body);
    models->setObjectName(QStringLiteral("nsfwCard"));
    // The marked rows, their headings and the add row are rebuilt into this host by rebuildModels.
    auto* modelRows = new QWidget(models);
    m_models = new QVBoxLayout(modelRows);
    m_models->setContentsMargins(0, 0, 0, 0);
    m_models->setSpacing(8);
    models->addContent(modelRows);
    column->addWidget(models);

    // Card 4: the summary.
    auto* info = new PanelSection(QStringLiteral("User / App"), body);
    info->setObjectName(QStringLiteral("userAppCard"));
    // rebuildInfo rebuilds these rows from the application version and the model.
    auto* infoRows = new QWidget(info);
    m_info = new QVBoxLayout(infoRows);
    m_info->setContentsMargins(0, 0, 0, 0);
    m_info->setSpacing(6);
    info->addContent(infoRows);
    column->addWidget(info);
    return page;
}

// Brings the whole panel in line with the lock and privacy state, then rebuilds every card.
void PrivacyPanel::sync() {
    const bool hasPassword = m_actions.lock().hasPassword();
    const bool unlocked = m_context.state.privacy().unlocked();
    // The header lock shows only when a password exists; while unlocked it is an open, green lock.
    m_headerLock->setVisible(hasPassword);
    m_headerLock->setSymbol(unlocked ? QStringLiteral("lock.open.fill")
                                     : QStringLiteral("lock.fill"));
    m_headerLock->setColor(unlocked ? DT::green : DT::accent);
    // The face follows the lock's hidePrivate, not the unlocked flag on its own.
    m_faces->setCurrentIndex(m_actions.lock().hidePrivate() ? 0 : 1);
    m_activeFace->setVisible(hasPassword);
    m_setFace->setVisible(!hasPassword);
    // The cards are rebuilt after the face changes, as a new face or password state can change
    // what they show.
    syncPassword();
    rebuildProjects();
    rebuildModels();
    rebuildInfo();
}

void PrivacyPanel::syncPassword() {
    PrivacyState& privacy = m_context.state.privacy();
    // The fields are set only when they differ, so a matching value does not reset the cursor or
    // selection while typing.
    if (m_passInput->text() != privacy.passInput()) m_passInput->setText(privacy.passInput());
    if (m_passSetInput->text() != privacy.passSetInput())
        m_passSetInput->setText(privacy.passSetInput());
    // One error text feeds both error labels, each hidden while the text is empty; only the label
    // on the visible face is seen.
    const QString error = privacy.passError().value_or(QString());
    for (QLabel* label : {m_lockError, m_setError}) {
        label->setText(error);
        label->setVisible(!error.isEmpty());
    }
    // While a password is made or checked (a second or so, on a worker) its button says so.
    const bool busy = m_actions.lock().isBusy();
    m_unlockButton->setText(busy ? QStringLiteral("Unlocking…") : QStringLiteral("Unlock"));
    m_unlockButton->setEnabled(!busy);
    m_setButton->setText(busy ? QStringLiteral("Setting password…")
                              : QStringLiteral("Set password"));
    // The button counts what is typed, spaces included; Return is not so limited.
    m_setButton->setEnabled(!busy && PrivateProjectsLock::perceivedLength(privacy.passSetInput()) >=
                                         PrivateProjectsLock::minimumLength);
}

// Rebuilds one row per project in the model's order, each with a lock symbol, an eliding name and
// a switch set from the private list.
void PrivacyPanel::rebuildProjects() {
    prefswidgets::clearLayout(m_projects);
    QWidget* host = m_projects->parentWidget();
    const QStringList names = m_context.model().projects();
    // With no projects a hint replaces the rows and no switch is made.
    if (names.isEmpty()) {
        m_projects->addWidget(modeltools::label(
            QStringLiteral("No projects yet. Type a name above and press ⏎ — each project keeps "
                           "its own images, videos and voices together."),
            privacyCaptionFont(), DT::textDim, host, true));
        return;
    }
    const QStringList& marked = m_context.state.privacy().privateProjects();
    for (const QString& name : names) {
        const bool isPrivate = marked.contains(name);
        auto* row = new QWidget(host);
        row->setObjectName(QStringLiteral("projectRow"));
        // The row carries the project name as the "project" property, and the switch as its
        // accessible name, tying both to their project.
        row->setProperty("project", name);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(new SymbolView(isPrivate ? QStringLiteral("lock.fill")
                                                   : QStringLiteral("lock.open"),
                                         11, isPrivate ? DT::accent : DT::textDim, row));
        QLabel* label = prefswidgets::nameLabel(name, Typography::font(TextStyle::callout), row);
        label->setObjectName(QStringLiteral("name"));
        layout->addWidget(label, 1);
        auto* toggle = new prefswidgets::ToggleSwitch(row);
        toggle->setObjectName(QStringLiteral("privateSwitch"));
        toggle->setAccessibleName(name);
        // The switch is checked before its toggled signal is connected, so showing the current
        // state does not call setPrivate.
        toggle->setChecked(isPrivate);
        connect(toggle, &QAbstractButton::toggled, this, [this, name](bool on) {
            m_actions.lock().setPrivate(name, on);
        });
        layout->addWidget(toggle);
        m_projects->addWidget(row);
    }
}

// Splits the engine's downloaded checkpoints and its LoRAs into those whose ckpt or file is in the
// NSFW marks and the rest: marked ones become rows with Select or On/Off and a shield, the rest
// become entries of an Add Model menu.
void PrivacyPanel::rebuildModels() {
    prefswidgets::clearLayout(m_models);
    QWidget* host = m_models->parentWidget();
    const NameSet& marks = m_context.state.library().nsfwModels();
    const EngineClient& engine = m_context.engine();
    QList<DTModel> markedModels, addModels;
    for (const DTModel& m : engine.dtModels()) {
        // A checkpoint not downloaded goes into neither list; LoRAs are not filtered this way.
        if (!m.downloaded) continue;
        (marks.contains(m.ckpt) ? markedModels : addModels).append(m);
    }
    QList<LoRAFile> markedLoras, addLoras;
    for (const LoRAFile& l : engine.loras())
        (marks.contains(l.file) ? markedLoras : addLoras).append(l);

    // The shield calls the window's toggleNSFW action with the id, the same action the menu
    // entries use to mark one.
    auto shield = [this, host](const QString& id) {
        QPushButton* b = modeltools::symbolButton(QStringLiteral("exclamationmark.shield.fill"), 12,
                                                  DT::red, QStringLiteral("Not NSFW"), host);
        b->setObjectName(QStringLiteral("unmarkButton"));
        connect(b, &QPushButton::clicked, this,
                [this, id] { WindowActions::call(m_context.actions.toggleNSFW, id); });
        return b;
    };
    // The hint appears only when nothing is marked; the add row may still follow it.
    if (markedModels.isEmpty() && markedLoras.isEmpty()) {
        m_models->addWidget(modeltools::label(
            QStringLiteral("No models in this category yet. Move models or LoRAs here with the "
                           "shield icon next to them."),
            privacyCaptionFont(), DT::textDim, host, true));
    }
    if (!markedModels.isEmpty()) {
        m_models->addWidget(modeltools::label(QStringLiteral("Checkpoints"),
                                              Typography::font(TextStyle::caption), DT::textDim,
                                              host));
        for (const DTModel& m : markedModels) {
            QPushButton* select = modeltools::smallButton(QStringLiteral("Select"), host);
            // The id is copied out of m so the lambda keeps its own value after this loop's list
            // is gone.
            const QString ckpt = m.ckpt;
            connect(select, &QPushButton::clicked, this,
                    [this, ckpt] { m_context.model().setSelectedModelID(ckpt); });
            QWidget* row = markedRow(QStringLiteral("cube.fill"), DT::accent, m.label, select,
                                     shield(ckpt), host);
            row->setObjectName(QStringLiteral("markedCheckpoint"));
            m_models->addWidget(row);
        }
    }
    if (!markedLoras.isEmpty()) {
        m_models->addWidget(modeltools::label(QStringLiteral("LoRAs"),
                                              Typography::font(TextStyle::caption), DT::textDim,
                                              host));
        for (const LoRAFile& l : markedLoras) {
            const QString file = l.file;
            // The button offers the opposite of the LoRA's current selection, Off while it is on
            // and On while off; selectedLorasChanged rebuilds the card so the label follows.
            const bool on = LoraSelection::isLoraOn(m_context.model(), file);
            QPushButton* toggle =
                modeltools::smallButton(on ? QStringLiteral("Off") : QStringLiteral("On"), host);
            connect(toggle, &QPushButton::clicked, this,
                    [this, file] { LoraSelection::toggleLora(m_context.model(), file); });
            QWidget* row = markedRow(QStringLiteral("paintcan.fill"), DT::blue, file, toggle,
                                     shield(file), host);
            row->setObjectName(QStringLiteral("markedLora"));
            m_models->addWidget(row);
        }
    }
    // When every checkpoint and LoRA is already marked, no add button is made.
    if (addModels.isEmpty() && addLoras.isEmpty()) return;
    auto* add = modeltools::plainButton(QStringLiteral("Add Model..."),
                                        Typography::font(TextStyle::caption2), DT::blue, host);
    add->setObjectName(QStringLiteral("addModelMenu"));
    // The menu is parented to the button, so when clearLayout deletes the button the menu goes
    // with it.
    auto* menu = new QMenu(add);
    if (!addModels.isEmpty()) {
        MenuHeading::add(menu, QStringLiteral("Checkpoints"));
        for (const DTModel& m : addModels) {
            const QString ckpt = m.ckpt;
            // The panel is the actions' context object, so the entries stop calling into it once
            // it is destroyed.
            menu->addAction(m.label, this,
                            [this, ckpt] { WindowActions::call(m_context.actions.toggleNSFW, ckpt); });
        }
    }
    if (!addLoras.isEmpty()) {
        MenuHeading::add(menu, QStringLiteral("LoRAs"));
        for (const LoRAFile& l : addLoras) {
            const QString file = l.file;
            menu->addAction(l.file, this,
                            [this, file] { WindowActions::call(m_context.actions.toggleNSFW, file); });
        }
    }
    add->setMenu(menu);
    auto* addRow = new QHBoxLayout;
    addRow->setContentsMargins(0, 4, 0, 0);
    addRow->addWidget(new SymbolView(QStringLiteral("plus"), 10, DT::blue, host));
    addRow->addWidget(add);
    addRow->addStretch(1);
    m_models->addLayout(addRow);
}

// The version falls back to a dash when the application sets none; the project count comes from
// the model, which is why projectsChanged also runs this.
void PrivacyPanel::rebuildInfo() {
    prefswidgets::clearLayout(m_info);
    QWidget* host = m_info->parentWidget();
    const QString version = QCoreApplication::applicationVersion();
    m_info->addWidget(new InfoRow(QStringLiteral("Version"),
                                  version.isEmpty() ? QStringLiteral("—") : version, host));
    m_info->addWidget(new InfoRow(QStringLiteral("Project count"),
                                  QString::number(m_context.model().projects().size()), host));
    // The storage row shows the folder AppPaths gives as the projects' root.
    m_info->addWidget(new InfoRow(QStringLiteral("Storage"), AppPaths::projectsRoot(), host));
}

}  // namespace kelmora
