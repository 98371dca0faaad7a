/*
 * Builds the LoRA training form and keeps it in step with ModelToolsState and the engine. The
 * controls write user edits straight into the state, whose change signals call the sync methods,
 * which read the state back into the controls. The list of downloaded bases, whether starting is
 * allowed, the status line and the log tail come from TrainingPanelFlow; this widget only shows
 * them. When the flow emits replaceAsked, the panel asks to confirm and, on Replace, calls the
 * flow to start again.
 */
#include "TrainingPanel.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "ModelToolsArea.h"
#include "ModelToolsState.h"
#include "ModelToolsWidgets.h"
#include "TrainingPanelFlow.h"
#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/design/SheetFrame.h"
#include "app/design/SymbolView.h"
#include "app/design/Theme.h"
#include "app/window/LeftPanelHost.h"
#include "app/window/WindowContext.h"

namespace kelmora {

namespace {

// Shared by section titles and the Steps and Rank column titles, so every field title looks the
// same.
QFont fieldLabelFont() {
    return Typography::font(TextStyle::caption, QFont::Bold);
}

// A titled part of the form: the caption-bold title over its controls.
QVBoxLayout* section(const QString& title, QWidget* parent, QVBoxLayout* into) {
    // The stack goes into the form at once and is returned, so the caller's controls land under
    // the title in the order it adds them.
    auto* stack = new QVBoxLayout;
    stack->setSpacing(5);
    stack->addWidget(modeltools::label(title, fieldLabelFont(), DT::textDim, parent));
    into->addLayout(stack);
    return stack;
}

}  // namespace

// ---- panel -------------------------------------------------------------------------------------

TrainingPanel::TrainingPanel(WindowContext& context, ModelToolsServices& services, QWidget* parent)
    : QWidget(parent), m_context(context), m_state(services.state()), m_flow(services.training()) {
    setObjectName(QStringLiteral("trainingPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QLabel* header = modeltools::label(QStringLiteral("LoRA Training"),
                                       Typography::font(TextStyle::headline), DT::text, this);
    header->setObjectName(QStringLiteral("header"));
    header->setContentsMargins(14, 12, 14, 12);
    layout->addWidget(header);
    layout->addWidget(modeltools::divider(this));

    // Only vertical scrolling: with the form resizable and the horizontal bar off, the form is
    // held to the viewport's width.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Like the form below, the viewport leaves its background unpainted.
    scroll->viewport()->setAutoFillBackground(false);
    // buildForm has to run before the connects and syncs below, because every sync method uses the
    // controls it creates.
    QWidget* form = buildForm();
    scroll->setWidget(form);
    // setWidget fills the form; the glass the host lays under the panel shows through instead.
    form->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);

    ModelToolsState& state = m_state;
    EngineClient& engine = context.engine();
    // A new model list changes the base choices and can change what canStart answers, so both are
    // refreshed.
    connect(&engine, &EngineClient::dtModelsChanged, this, [this] {
        syncModels();
        syncButtons();
    });
    // The engine's training status feeds the status block and, through canStart, the two start
    // buttons.
    connect(&engine, &EngineClient::trainChanged, this, [this] {
        syncStatus();
        syncButtons();
    });
    // Any field change rewrites the whole form from the state and checks the buttons again, so one
    // lambda serves all six signals.
    for (auto signal : {&ModelToolsState::trainBaseChanged, &ModelToolsState::trainDatasetChanged,
                        &ModelToolsState::trainStepsChanged, &ModelToolsState::trainRankChanged,
                        &ModelToolsState::trainNameChanged, &ModelToolsState::trainMsgChanged})
        connect(&state, signal, this, [this] {
            syncForm();
            syncButtons();
        });
    connect(&state, &ModelToolsState::trainStartingChanged, this, &TrainingPanel::syncButtons);
    connect(&state, &ModelToolsState::trainDryRunChanged, this, &TrainingPanel::syncStatus);
    connect(&m_flow, &TrainingPanelFlow::replaceAsked, this, &TrainingPanel::askToReplace);

    // syncModels fills the combo box first, so the base in the state can be found in it; it
    // already calls syncForm itself.
    syncModels();
    syncForm();
    syncButtons();
    syncStatus();
    // The engine's status is read once each time the panel appears.
    onLastingShow(this, [this] { m_flow.panelShown(); });
}

void TrainingPanel::askToReplace(const QString& file) {
    // At most one replace question is open: an earlier box still showing is closed before the new
    // one.
    if (m_replace) m_replace->close();
    QMessageBox* box = SheetFrame::question(
        window(), QStringLiteral("Replace this LoRA?"),
        QStringLiteral("“%1” is already in the library. Training under this name replaces it; "
                       "to keep it, choose another name.")
            .arg(file));
    box->setObjectName(QStringLiteral("replaceLoraDialog"));
    box->setIcon(QMessageBox::Warning);
    QPushButton* replace = box->addButton(QStringLiteral("Replace"), QMessageBox::DestructiveRole);
    // Cancel is the default button, so pressing Enter keeps the existing LoRA.
    box->setDefaultButton(box->addButton(QMessageBox::Cancel));
    // finished fires however the box closes; only a click on Replace starts training again, not as
    // a dry run and with the second argument true.
    connect(box, &QMessageBox::finished, this, [this, box, replace] {
        if (box->clickedButton() == replace) m_flow.startTraining(false, true);
    });
    m_replace = box;
    // open() returns at once; the answer arrives only through the finished handler above.
    box->open();
}

QWidget* TrainingPanel::buildForm() {
    ModelToolsState& state = m_state;
    auto* body = new QWidget(this);
    body->setAutoFillBackground(false);
    auto* form = new QVBoxLayout(body);
    form->setContentsMargins(14, 14, 14, 14);
    form->setSpacing(14);

    form->addWidget(modeltools::label(
        QStringLiteral("Train a local LoRA with your own images. When done, the LoRA is ready to "
                       "use in Settings → LoRA."),
        Typography::font(TextStyle::caption2), DT::textDim, body, true));

    // Base model.
    QVBoxLayout* base = section(QStringLiteral("Base model"), body, form);
    // The hint and the combo box fill one slot; syncModels shows exactly one of them, depending on
    // whether any base is downloaded.
    m_noModel = modeltools::label(QStringLiteral("Download a DT model from Models first."),
                                  Typography::font(TextStyle::caption2), DT::orange, body, true);
    m_noModel->setObjectName(QStringLiteral("noModelHint"));
    base->addWidget(m_noModel);
    m_base = new QComboBox(body);
    m_base->setObjectName(QStringLiteral("trainBase"));
    m_base->setFont(Typography::font(TextStyle::caption));
    m_base->setAccessibleName(QStringLiteral("Base model"));
    // activated fires only on a user choice, not on setCurrentIndex in syncForm, so refilling the
    // box never writes back. The state receives the item's data (the ckpt), not its label.
    connect(m_base, &QComboBox::activated, this,
            [this, &state](int index) { state.setTrainBase(m_base->itemData(index).toString()); });
    base->addWidget(m_base);

    // Dataset.
    QVBoxLayout* dataset = section(QStringLiteral("Dataset (image folder)"), body, form);
    auto* pick = new QHBoxLayout;
    pick->setSpacing(6);
    m_dataset = modeltools::label(QString(), Typography::font(TextStyle::caption), DT::text, body);
    m_dataset->setObjectName(QStringLiteral("datasetName"));
    // The Ignored horizontal policy stops a long folder name from widening the form; the label
    // takes whatever width Choose… leaves.
    m_dataset->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    pick->addWidget(m_dataset, 1);
    m_choose = modeltools::smallButton(QStringLiteral("Choose…"), body);
    m_choose->setObjectName(QStringLiteral("chooseDataset"));
    connect(m_choose, &QPushButton::clicked, this, &TrainingPanel::chooseDataset);
    pick->addWidget(m_choose);
    dataset->addLayout(pick);
    dataset->addWidget(
        modeltools::label(QStringLiteral("Images + optional matching .txt captions."),
                          Typography::system(10), DT::textDim, body));

    // Steps and rank.
    auto* numbers = new QHBoxLayout;
    numbers->setSpacing(10);
    auto* stepsColumn = new QVBoxLayout;
    stepsColumn->setSpacing(5);
    stepsColumn->addWidget(
        modeltools::label(QStringLiteral("Steps"), fieldLabelFont(), DT::textDim, body));
    // The bounds and step come from ModelToolsState, so the stepper cannot offer a value outside
    // the state's range.
    m_steps = new modeltools::Stepper(ModelToolsState::minSteps, ModelToolsState::maxSteps,
                                       ModelToolsState::stepsStep, {}, true, body);
    m_steps->setObjectName(QStringLiteral("trainSteps"));
    connect(m_steps, &modeltools::Stepper::valueEdited, this,
            [&state](int v) { state.setTrainSteps(v); });
    stepsColumn->addWidget(m_steps);
    auto* rankColumn = new QVBoxLayout;
    rankColumn->setSpacing(5);
    rankColumn->addWidget(
        modeltools::label(QStringLiteral("Rank"), fieldLabelFont(), DT::textDim, body));
    m_rank = new modeltools::Stepper(ModelToolsState::minRank, ModelToolsState::maxRank,
                                      ModelToolsState::rankStep, {}, true, body);
    m_rank->setObjectName(QStringLiteral("trainRank"));
    connect(m_rank, &modeltools::Stepper::valueEdited, this,
            [&state](int v) { state.setTrainRank(v); });
    rankColumn->addWidget(m_rank);
    numbers->addLayout(stepsColumn, 1);
    numbers->addLayout(rankColumn, 1);
    form->addLayout(numbers);

    // Name.
    QVBoxLayout* name = section(QStringLiteral("Name"), body, form);
    m_name = new QLineEdit(state.trainName(), body);
    m_name->setObjectName(QStringLiteral("trainName"));
    m_name->setPlaceholderText(QStringLiteral("lora name"));
    m_name->setFont(Typography::font(TextStyle::caption));
    // The field accepts no more characters than the flow's name limit.
    m_name->setMaxLength(int(TrainingPanelFlow::maxNameLength));
    m_name->setStyleSheet(QStringLiteral("QLineEdit { padding: 3px 7px; border-radius: 6px; }"));
    // textEdited fires only when the user types, so the setText in syncForm does not loop back
    // into the state.
    connect(m_name, &QLineEdit::textEdited, this,
            [&state](const QString& text) { state.setTrainName(text); });
    name->addWidget(m_name);

    // Stays empty and hidden until the state holds a training message.
    m_message =
        modeltools::label(QString(), Typography::font(TextStyle::caption2), DT::orange, body, true);
    m_message->setObjectName(QStringLiteral("trainMsg"));
    form->addWidget(m_message);

    // Start.
    auto* buttons = new QHBoxLayout;
    m_dryRun = modeltools::smallButton(QStringLiteral("Try dry-run"), body);
    m_dryRun->setObjectName(QStringLiteral("dryRun"));
    // Both buttons go through startTraining; true asks for a dry run.
    connect(m_dryRun, &QPushButton::clicked, this, [this] { m_flow.startTraining(true); });
    buttons->addWidget(m_dryRun);
    buttons->addStretch(1);
    m_start = modeltools::smallButton(QStringLiteral("Start training"), body, true);
    m_start->setObjectName(QStringLiteral("startTraining"));
    m_start->setIcon(Icons::icon(QStringLiteral("graduationcap.fill"), 11, Qt::white));
    connect(m_start, &QPushButton::clicked, this, [this] { m_flow.startTraining(false); });
    buttons->addWidget(m_start);
    form->addLayout(buttons);

    // The status block comes last and stays hidden while the engine reports no training status.
    form->addWidget(buildStatus());
    form->addStretch(1);
    return body;
}

// Builds a divider, the status line (spinner or icon, text, Cancel) and a card holding the log
// tail. syncStatus decides which of these are visible.
QWidget* TrainingPanel::buildStatus() {
    m_status = new QWidget(this);
    m_status->setObjectName(QStringLiteral("trainStatus"));
    auto* stack = new QVBoxLayout(m_status);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);
    stack->addWidget(modeltools::divider(m_status));

    m_line = new QWidget(m_status);
    m_line->setObjectName(QStringLiteral("statusLine"));
    auto* line = new QHBoxLayout(m_line);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    // The spinner and the icon share the leading slot; syncStatus shows the spinner while running
    // and otherwise the icon, when the line names one.
    m_spinner = new PhyllotaxisSpinner(14, m_line);
    line->addWidget(m_spinner, 0, Qt::AlignTop);
    m_lineIcon = new SymbolView(QStringLiteral("checkmark.circle"),
                                Typography::pixelSize(TextStyle::caption), DT::text, m_line);
    line->addWidget(m_lineIcon, 0, Qt::AlignTop);
    m_lineText =
        modeltools::label(QString(), Typography::font(TextStyle::caption), DT::text, m_line, true);
    m_lineText->setObjectName(QStringLiteral("statusText"));
    line->addWidget(m_lineText, 1);
    m_cancel = modeltools::plainButton(QStringLiteral("Cancel"),
                                       Typography::font(TextStyle::caption), DT::textDim, m_line);
    m_cancel->setObjectName(QStringLiteral("cancelTraining"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_flow.cancel(); });
    line->addWidget(m_cancel, 0, Qt::AlignTop);
    stack->addWidget(m_line);

    m_logBox = new modeltools::Card(DT::black(0.25), std::nullopt, 6, m_status);
    auto* box = new QVBoxLayout(m_logBox);
    box->setContentsMargins(8, 8, 8, 8);
    m_log = modeltools::label(QString(), modeltools::monoFont(10), DT::textDim, m_logBox, true);
    m_log->setObjectName(QStringLiteral("trainLog"));
    // The log can be selected with the mouse, so its text can be copied.
    m_log->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_log->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    box->addWidget(m_log);
    stack->addWidget(m_logBox);
    return m_status;
}

void TrainingPanel::chooseDataset() {
    // A second click on Choose… brings the open picker forward instead of opening another.
    if (m_dialog) {
        m_dialog->raise();
        return;
    }
    auto* dialog = new QFileDialog(window());
    dialog->setObjectName(QStringLiteral("datasetPicker"));
    // The dialog deletes itself once it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(QStringLiteral("Choose the dataset folder"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    const QString current = m_state.trainDataset();
    // Opens at the folder chosen before, or at the home folder when none is set.
    dialog->setDirectory(current.isEmpty()
                             ? QStandardPaths::writableLocation(QStandardPaths::HomeLocation)
                             : current);
    connect(dialog, &QFileDialog::finished, this, [this, dialog](int result) {
        const QStringList chosen = dialog->selectedFiles();
        // A cancelled picker keeps the folder chosen before.
        if (result != QDialog::Accepted || chosen.isEmpty()) return;
        // Only the first selected path is used; setting it emits trainDatasetChanged, and syncForm
        // then shows the folder's name.
        m_state.setTrainDataset(chosen.first());
    });
    m_dialog = dialog;
    dialog->open();
}

void TrainingPanel::syncModels() {
    const QList<DTModel> downloaded = m_flow.downloadedDTModels();
    m_noModel->setVisible(downloaded.isEmpty());
    m_base->setVisible(!downloaded.isEmpty());
    // clear() drops the current selection; the syncForm call below selects the state's base again
    // by its ckpt.
    m_base->clear();
    for (const DTModel& model : downloaded) m_base->addItem(model.label, model.ckpt);
    syncForm();
}

void TrainingPanel::syncForm() {
    const ModelToolsState& state = m_state;
    // A base that is no longer downloaded stays chosen, with nothing shown for it.
    m_base->setCurrentIndex(m_base->findData(state.trainBase()));
    const QString& dataset = state.trainDataset();
    // Shows only the last part of the path, e.g. "/home/u/pics/cats" shows "cats"; the tooltip
    // keeps the full path.
    m_dataset->setText(dataset.isEmpty() ? QStringLiteral("choose folder")
                                         : QFileInfo(dataset).fileName());
    m_dataset->setToolTip(dataset);
    Theme::setTextColor(m_dataset, dataset.isEmpty() ? DT::textDim : DT::text);
    m_steps->setValue(state.trainSteps());
    m_rank->setValue(state.trainRank());
    // Compared first because setText moves the cursor to the end, which would disturb the user
    // while typing.
    if (m_name->text() != state.trainName()) m_name->setText(state.trainName());
    m_message->setText(state.trainMsg().value_or(QString()));
    m_message->setVisible(state.trainMsg().has_value());
}

void TrainingPanel::syncButtons() {
    // Dry run and Start training share one rule, so they are always enabled together.
    const bool enabled = m_flow.canStart();
    m_dryRun->setEnabled(enabled);
    m_start->setEnabled(enabled);
}

void TrainingPanel::syncStatus() {
    const std::optional<TrainStatus>& train = m_context.engine().train();
    // With no training status from the engine, the whole block is hidden and nothing in it is
    // updated.
    m_status->setVisible(train.has_value());
    if (!train) return;
    using Kind = TrainingStatusLine::Kind;
    const TrainingStatusLine line = m_flow.statusLine();
    m_line->setVisible(line.kind != Kind::none);
    const bool running = line.kind == Kind::running;
    m_spinner->setVisible(running);
    m_cancel->setVisible(running);
    m_lineIcon->setVisible(!running && !line.icon.isEmpty());
    // Text colour while running, green for a produced LoRA or a passed dry run, orange for every
    // other kind.
    const QColor color = running ? DT::text
                         : (line.kind == Kind::produced || line.kind == Kind::dryRunOK)
                             ? DT::green
                             : DT::orange;
    // A line without an icon leaves the old symbol in place; the check above has already hidden
    // it.
    if (!line.icon.isEmpty()) {
        m_lineIcon->setSymbol(line.icon);
        m_lineIcon->setColor(color);
    }
    m_lineText->setText(line.text);
    Theme::setTextColor(m_lineText, color);

    // The log card is shown only when the flow returns a tail; otherwise it is hidden with its
    // text emptied.
    const std::optional<QString> tail = TrainingPanelFlow::logTail(train);
    m_log->setText(tail.value_or(QString()));
    m_logBox->setVisible(tail.has_value());
}

void TrainingPanel::showEvent(QShowEvent* event) {
    // The base class handles the event first; the base offer below still runs before the panel is
    // painted.
    QWidget::showEvent(event);
    // Before the panel is drawn: the column's picture of it while it slides in shows the base.
    m_flow.offerFirstDownloadedBase();
}

}  // namespace kelmora
