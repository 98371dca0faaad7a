/*
 * Builds the modal persona editor and keeps it consistent. buildForm creates every field once and
 * wires each one to write straight into the private copy m_persona. sync, with syncLoras, then
 * rebuilds the combo lists and derives enabled states, visibility, labels and warnings from that
 * copy, the engine's model and LoRA lists, and sheet-only state: the training folder, the busy
 * flag, the progress message and the last reference refusal. Engine list changes and most edits
 * call sync again. save reads the seed fields and hands the copy to SaveAction. A training run
 * reports through AttachAction even after the sheet is gone.
 */
#include "PersonaEditSheet.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "CharacterWidgets.h"
#include "InfluencerRules.h"
#include "PersonaTraining.h"
#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/generate/TintSlider.h"
#include "app/library/ModelToolsWidgets.h"
#include "engine/core/EngineClient.h"
#include "kit/GoneFile.h"
#include "kit/InfluencerLogic.h"

namespace kelmora {

using character::note;
using modeltools::label;
using modeltools::smallButton;

namespace {

// Bold caption label used as the heading above each form section.
QLabel* title(const QString& text, QWidget* parent) {
    return label(text, Typography::font(TextStyle::caption, QFont::Bold), DT::text, parent);
}

// Strips only spaces and tabs from both ends; other whitespace is kept. For example, " \tAnna \t"
// becomes "Anna", and a name of only spaces becomes empty, which keeps Save disabled.
QString trimBlanks(QString s) {
    while (!s.isEmpty() && (s.front() == QLatin1Char(' ') || s.front() == QLatin1Char('\t')))
        s.remove(0, 1);
    while (!s.isEmpty() && (s.back() == QLatin1Char(' ') || s.back() == QLatin1Char('\t')))
        s.chop(1);
    return s;
}

}  // namespace

PersonaEditSheet::PersonaEditSheet(const Persona& persona, EngineClient& engine,
                                   std::shared_ptr<Clock> clock, SaveAction onSave,
                                   AttachAction onAttach, QWidget* parent)
    : QDialog(parent),
      m_persona(persona),
      m_engine(engine),
      m_clock(std::move(clock)),
      m_onSave(std::move(onSave)),
      m_onAttach(std::move(onAttach)) {
    setObjectName(QStringLiteral("personaEditSheet"));
    // The same title text is reused as the header label below, through windowTitle().
    setWindowTitle(persona.builtin ? QStringLiteral("Edit Character")
                                   : QStringLiteral("Character"));
    // The size is fixed; the form scrolls inside, and the horizontal bar is off.
    setFixedSize(460, 620);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, DT::panel);
    setPalette(pal);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(14, 12, 14, 12);
    headerRow->addWidget(
        label(windowTitle(), Typography::font(TextStyle::headline), DT::text, header));
    if (persona.builtin) {
        QLabel* badge = label(QStringLiteral("Built-in"), Typography::system(10, QFont::Bold),
                              DT::text, header);
        badge->setObjectName(QStringLiteral("builtinBadge"));
        badge->setStyleSheet(
            QStringLiteral("background: rgba(132,97,246,60); border-radius: 7px; "
                           "padding: 1px 7px;"));
        headerRow->addWidget(badge);
    }
    headerRow->addStretch(1);
    column->addWidget(header);
    column->addWidget(modeltools::divider(this));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // buildForm must run before the first sync, because sync dereferences every widget pointer it
    // creates.
    scroll->setWidget(buildForm());
    column->addWidget(scroll, 1);
    column->addWidget(modeltools::divider(this));

    auto* footer = new QWidget(this);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(14, 10, 14, 10);
    footerRow->addStretch(1);
    QPushButton* cancel = smallButton(QStringLiteral("Cancel"), footer);
    cancel->setObjectName(QStringLiteral("cancel"));
    m_save = smallButton(QStringLiteral("Save"), footer, true);
    m_save->setObjectName(QStringLiteral("save"));
    // Default makes Enter press Save. Save's own enabled check still applies.
    m_save->setDefault(true);
    footerRow->addWidget(cancel);
    footerRow->addWidget(m_save);
    column->addWidget(footer);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &PersonaEditSheet::save);

    // Either engine list changing rebuilds the model and LoRA pickers and the warnings that depend
    // on them.
    connect(&m_engine, &EngineClient::dtModelsChanged, this, &PersonaEditSheet::sync);
    connect(&m_engine, &EngineClient::lorasChanged, this, &PersonaEditSheet::sync);
    sync();
}

QWidget* PersonaEditSheet::buildForm() {
    auto* form = new QWidget(this);
    auto* col = new QVBoxLayout(form);
    col->setContentsMargins(14, 14, 14, 14);
    col->setSpacing(14);

    // Identity.
    auto* identity = new QHBoxLayout;
    auto* emojiCol = new QVBoxLayout;
    emojiCol->addWidget(title(QStringLiteral("Emoji"), form));
    m_emoji = new QLineEdit(m_persona.emoji, form);
    m_emoji->setObjectName(QStringLiteral("emoji"));
    m_emoji->setPlaceholderText(QStringLiteral("🧑"));
    m_emoji->setFixedWidth(60);
    emojiCol->addWidget(m_emoji);
    auto* nameCol = new QVBoxLayout;
    nameCol->addWidget(title(QStringLiteral("Name"), form));
    m_name = new QLineEdit(m_persona.name, form);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setPlaceholderText(QStringLiteral("Character name"));
    nameCol->addWidget(m_name);
    identity->addLayout(emojiCol);
    identity->addLayout(nameCol, 1);
    col->addLayout(identity);
    // textEdited fires only on user typing, and nothing on the sheet depends on the emoji, so no
    // sync is needed.
    connect(m_emoji, &QLineEdit::textEdited, this,
            [this](const QString& t) { m_persona.emoji = t; });
    // textChanged with sync, because Save's enabled state follows whether the name is blank after
    // trimming.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& t) {
        m_persona.name = t;
        sync();
    });

    // Face prompt.
    col->addWidget(title(QStringLiteral("Face / Identity Prompt (English)"), form));
    m_face = new QPlainTextEdit(m_persona.facePrompt, form);
    m_face->setObjectName(QStringLiteral("facePrompt"));
    m_face->setTabChangesFocus(true);
    m_face->setFont(Typography::font(TextStyle::caption));
    m_face->setMinimumHeight(90);
    col->addWidget(m_face);
    col->addWidget(note(QStringLiteral("The character's fixed identity: age, hair, eyes, facial "
                                       "features. Don't add the scene here."),
                        form));
    // The copy is updated on every edit, so Save hands back the current text without reading the
    // widget.
    connect(m_face, &QPlainTextEdit::textChanged, this,
            [this] { m_persona.facePrompt = m_face->toPlainText(); });

    // Negative prompt.
    col->addWidget(title(QStringLiteral("Negative Prompt"), form));
    m_negative = new QLineEdit(m_persona.negativePrompt, form);
    m_negative->setObjectName(QStringLiteral("negativePrompt"));
    col->addWidget(m_negative);
    connect(m_negative, &QLineEdit::textEdited, this,
            [this](const QString& t) { m_persona.negativePrompt = t; });

    // Base model.
    col->addWidget(title(QStringLiteral("Base Model"), form));
    m_model = new QComboBox(form);
    m_model->setObjectName(QStringLiteral("baseModel"));
    col->addWidget(m_model);
    // activated fires only for user picks, not for the clear and add calls in sync. Item data
    // holds the checkpoint; the "Use active model" entry holds an empty string.
    connect(m_model, &QComboBox::activated, this, [this](int i) {
        m_persona.modelCkpt = m_model->itemData(i).toString();
        sync();
    });

    // Character LoRA.
    col->addWidget(title(QStringLiteral("Character LoRA"), form));
    m_lora = new QComboBox(form);
    m_lora->setObjectName(QStringLiteral("lora"));
    col->addWidget(m_lora);
    // The "None (prompt only)" item carries an empty string, so picking it clears loraFile. sync
    // then hides the weight row.
    connect(m_lora, &QComboBox::activated, this, [this](int i) {
        m_persona.loraFile = m_lora->itemData(i).toString();
        sync();
    });
    m_weightRow = new QWidget(form);
    auto* weightRow = new QHBoxLayout(m_weightRow);
    weightRow->setContentsMargins(0, 0, 0, 0);
    weightRow->addWidget(label(QStringLiteral("Weight"), Typography::font(TextStyle::caption),
                               DT::textDim, m_weightRow));
    m_weight = new TintSlider(0.1, 1.5, 0.05, DT::blue, m_weightRow);
    m_weight->setObjectName(QStringLiteral("loraWeight"));
    weightRow->addWidget(m_weight, 1);
    m_weightText = label(QString(), Typography::font(TextStyle::caption), DT::text, m_weightRow);
    m_weightText->setFixedWidth(34);
    weightRow->addWidget(m_weightText);
    col->addWidget(m_weightRow);
    // The weight goes into the copy immediately, and sync rewrites the two-decimal readout.
    connect(m_weight, &TintSlider::moved, this, [this](double v) {
        m_persona.loraWeight = v;
        sync();
    });
    m_loraWarning = label(QString(), Typography::system(10), DT::orange, form, true);
    col->addWidget(m_loraWarning);
    // Shown by syncLoras only when the engine lists no LoRAs at all.
    m_noLoras = note(QStringLiteral("No LoRAs yet. Train one below, download from Civitai, or "
                                    "create one from the Training panel."),
                     form);
    col->addWidget(m_noLoras);

    // Training.
    col->addWidget(title(QStringLiteral("Train a LoRA for This Character"), form));
    auto* datasetRow = new QHBoxLayout;
    m_datasetName = label(QString(), Typography::font(TextStyle::caption), DT::textDim, form);
    m_datasetButton = smallButton(QStringLiteral("Folder…"), form);
    m_datasetButton->setObjectName(QStringLiteral("datasetButton"));
    datasetRow->addWidget(m_datasetName, 1);
    datasetRow->addWidget(m_datasetButton);
    col->addLayout(datasetRow);
    connect(m_datasetButton, &QPushButton::clicked, this, &PersonaEditSheet::pickDataset);
    // Its text, icon and enabled state are all set in sync, depending on whether a run is busy.
    m_train = smallButton(QString(), form, true);
    m_train->setObjectName(QStringLiteral("trainButton"));
    col->addWidget(m_train, 0, Qt::AlignLeft);
    connect(m_train, &QPushButton::clicked, this, &PersonaEditSheet::trainLoRA);
    m_trainMsg = label(QString(), Typography::system(10), DT::orange, form, true);
    m_trainMsg->setObjectName(QStringLiteral("trainMessage"));
    col->addWidget(m_trainMsg);
    col->addWidget(note(QStringLiteral("Pick a folder with 10-20 clear face photos of the same "
                                       "person. The finished LoRA auto-attaches to this "
                                       "character — the strongest face consistency."),
                        form));

    // Seed lock.
    col->addWidget(title(QStringLiteral("Seed Lock (same face)"), form));
    auto* switchRow = new QHBoxLayout;
    m_seedLocked = new character::SwitchToggle(form);
    m_seedLocked->setObjectName(QStringLiteral("seedLocked"));
    m_seedLocked->setAccessibleName(QStringLiteral("Use a fixed seed"));
    // The switch starts on when the persona already has a locked seed; the field shows that seed.
    m_seedLocked->setChecked(m_persona.lockedSeed.has_value());
    switchRow->addWidget(m_seedLocked);
    switchRow->addWidget(label(QStringLiteral("Use a fixed seed"),
                               Typography::font(TextStyle::caption), DT::text, form));
    switchRow->addStretch(1);
    col->addLayout(switchRow);
    m_seedRow = new QWidget(form);
    auto* seedCol = new QVBoxLayout(m_seedRow);
    seedCol->setContentsMargins(0, 0, 0, 0);
    auto* seedRow = new QHBoxLayout;
    m_seedText = new QLineEdit(
        m_persona.lockedSeed ? QString::number(*m_persona.lockedSeed) : QString(), m_seedRow);
    m_seedText->setObjectName(QStringLiteral("seedText"));
    m_seedText->setPlaceholderText(QStringLiteral("seed"));
    m_seedText->setFixedWidth(140);
    QPushButton* die = modeltools::symbolButton(QStringLiteral("die.face.5"), 14, DT::textDim,
                                                QStringLiteral("Random new seed"), m_seedRow);
    die->setObjectName(QStringLiteral("randomSeed"));
    seedRow->addWidget(m_seedText);
    seedRow->addWidget(die);
    seedRow->addStretch(1);
    seedCol->addLayout(seedRow);
    seedCol->addWidget(note(QStringLiteral("Same seed + same face prompt = same person. Change the "
                                           "Pose/Scene to generate different frames."),
                            m_seedRow));
    col->addWidget(m_seedRow);
    // Toggling only shows or hides the seed row. lockedSeed changes only in save.
    connect(m_seedLocked, &QAbstractButton::toggled, this, &PersonaEditSheet::sync);
    // The random seed goes into the text field only; it reaches the persona when Save parses the
    // field.
    connect(die, &QPushButton::clicked, this,
            [this] { m_seedText->setText(QString::number(InfluencerRules::randomSeed())); });

    // Reference image.
    col->addWidget(title(QStringLiteral("Reference Image (optional)"), form));
    auto* refRow = new QHBoxLayout;
    m_referenceName = label(QString(), Typography::font(TextStyle::caption), DT::textDim, form);
    m_removeReference = smallButton(QStringLiteral("Remove"), form);
    m_removeReference->setObjectName(QStringLiteral("removeReference"));
    QPushButton* choose = smallButton(QStringLiteral("Choose…"), form);
    choose->setObjectName(QStringLiteral("chooseReference"));
    refRow->addWidget(m_referenceName, 1);
    refRow->addWidget(m_removeReference);
    refRow->addWidget(choose);
    col->addLayout(refRow);
    col->addWidget(note(QStringLiteral("Strengthens face consistency (img2img). Best preserves "
                                       "identity with edit models like FLUX Kontext."),
                        form));
    // Clears both the path and any refusal message, so the row returns to "None selected".
    connect(m_removeReference, &QPushButton::clicked, this, [this] {
        m_referenceRefusal.reset();
        m_persona.referenceImagePath.reset();
        sync();
    });
    connect(choose, &QPushButton::clicked, this, &PersonaEditSheet::pickReference);
    col->addStretch(1);
    return form;
}

// Decided from the persona's checkpoint alone. The empty "active model" value is also passed to
// the rule.
bool PersonaEditSheet::modelIgnoresNegative() const {
    return InfluencerRules::ignoresNegative(m_persona.modelCkpt);
}

void PersonaEditSheet::sync() {
    // Models.
    {
        // The model list is cleared and refilled on every sync, with the combo's signals blocked
        // meanwhile.
        const QSignalBlocker block(m_model);
        m_model->clear();
        m_model->addItem(QStringLiteral("Use active model"), QString());
        for (const DTModel& m : InfluencerRules::installedModels(m_engine.dtModels()))
            m_model->addItem(m.label, m.ckpt);
        // A model the engine does not have stays visible rather than reading as "active".
        if (!m_persona.modelCkpt.isEmpty() && m_model->findData(m_persona.modelCkpt) < 0)
            m_model->addItem(m_persona.modelCkpt + QStringLiteral(" (not installed)"),
                             m_persona.modelCkpt);
        // For example, a persona with a checkpoint the engine lacks gets an extra "… (not
        // installed)" item above, so this lookup finds it. Falling back to 0 selects "Use active
        // model".
        const int at = m_model->findData(m_persona.modelCkpt);
        m_model->setCurrentIndex(at < 0 ? 0 : at);
    }
    // The negative prompt keeps its text for a model that ignores it.
    const bool ignores = modelIgnoresNegative();
    // Only the field is disabled; negativePrompt in the copy keeps its text.
    m_negative->setEnabled(!ignores);
    m_negative->setPlaceholderText(ignores ? QStringLiteral("This model ignores negative prompts")
                                           : QStringLiteral("deformed, bad anatomy..."));
    m_negative->setToolTip(ignores ? QStringLiteral("FLUX-family models don't use a negative "
                                                    "prompt. Pick an SDXL model "
                                                    "(Juggernaut/FameGrid) to steer with "
                                                    "negatives.")
                                   : QString());
    Theme::setTextColor(m_negative, ignores ? DT::alpha(DT::textDim, 0.5) : DT::text);
    syncLoras();

    m_datasetName->setText(m_trainDataset.isEmpty()
                               ? QStringLiteral("Choose a reference image folder")
                               : QFileInfo(m_trainDataset).fileName());
    Theme::setTextColor(m_datasetName, m_trainDataset.isEmpty() ? DT::textDim : DT::text);
    m_datasetButton->setEnabled(!m_trainBusy);
    m_train->setText(m_trainBusy ? QStringLiteral("Training… (may take a while)")
                                 : QStringLiteral("Train && Attach LoRA"));
    m_train->setIcon(
        m_trainBusy ? QIcon() : Icons::icon(QStringLiteral("graduationcap.fill"), 12, Qt::white));
    // Training needs no run in progress, a chosen folder, and at least one installed model.
    // trainLoRA also checks that a base model can be resolved.
    m_train->setEnabled(!m_trainBusy && !m_trainDataset.isEmpty() &&
                        !InfluencerRules::installedModels(m_engine.dtModels()).isEmpty());
    // The message line stays hidden until a run has set text, and that text then remains after the
    // run ends.
    m_trainMsg->setVisible(m_trainMsgText.has_value());
    m_trainMsg->setText(m_trainMsgText.value_or(QString()));

    m_seedRow->setVisible(m_seedLocked->isChecked());
    const bool hasRef = m_persona.referenceImagePath.has_value();
    // A reference deleted or moved since it was chosen is not sent with the shots.
    const bool refGone = hasRef && !QFileInfo(*m_persona.referenceImagePath).isFile();
    const QString refName =
        hasRef ? QFileInfo(*m_persona.referenceImagePath).fileName() : QString();
    // The refusal wins over everything: it is shown even while an earlier, valid reference path is
    // still set. A vanished file comes next, then the file name, then "None selected".
    m_referenceName->setText(m_referenceRefusal ? *m_referenceRefusal
                             : refGone          ? GoneFile::label(*m_persona.referenceImagePath)
                             : hasRef           ? refName
                                                : QStringLiteral("None selected"));
    Theme::setTextColor(m_referenceName, m_referenceRefusal || refGone ? DT::orange
                                         : hasRef                      ? DT::text
                                                                       : DT::textDim);
    // Remove also shows for a reference whose file has gone, so it can be cleared.
    m_removeReference->setVisible(hasRef);
    // This is the only condition for Save: a name that is not blank after trimming spaces and
    // tabs.
    m_save->setEnabled(!trimBlanks(m_persona.name).isEmpty());
}

void PersonaEditSheet::syncLoras() {
    const QList<LoRAFile>& loras = m_engine.loras();
    QStringList names;
    for (const LoRAFile& l : loras) names.append(l.file);
    // Only the compatible subset is listed normally; best is computed over all names and may be
    // absent.
    const QStringList compatible = InfluencerLogic::compatibleLoras(names, m_persona.modelCkpt);
    const std::optional<QString> best =
        InfluencerLogic::bestRealismLora(m_persona.modelCkpt, names);
    {
        const QSignalBlocker block(m_lora);
        m_lora->clear();
        m_lora->addItem(QStringLiteral("None (prompt only)"), QString());
        for (const QString& name : names) {
            if (!compatible.contains(name)) continue;
            // The star can land only on a compatible name, since incompatible ones are skipped.
            m_lora->addItem(best == name ? name + QStringLiteral("  ⭐") : name, name);
        }
        // The persona's choice stays visible, saying why it is not among the others: a file
        // the engine no longer lists is missing, one it lists is for another model family.
        if (!m_persona.loraFile.isEmpty() && !compatible.contains(m_persona.loraFile))
            m_lora->addItem(
                m_persona.loraFile + (names.contains(m_persona.loraFile)
                                          ? QStringLiteral("  ⚠︎ wrong architecture")
                                          : QStringLiteral("  ⚠︎ missing")),
                m_persona.loraFile);
        const int at = m_lora->findData(m_persona.loraFile);
        m_lora->setCurrentIndex(at < 0 ? 0 : at);
    }
    const bool hasLora = !m_persona.loraFile.isEmpty();
    // Hidden for no LoRA, but loraWeight is kept in the copy and saved unchanged.
    m_weightRow->setVisible(hasLora);
    m_weight->setShown(m_persona.loraWeight);
    // Two decimals, so a weight of 0.8 reads "0.80".
    m_weightText->setText(QString::asprintf("%.2f", m_persona.loraWeight));
    // No mismatch is reported while "Use active model" is selected, because the checkpoint is
    // empty then.
    const bool mismatch =
        hasLora && !m_persona.modelCkpt.isEmpty() &&
        !InfluencerLogic::loraMatchesModel(m_persona.loraFile, m_persona.modelCkpt);
    const bool missing = hasLora && !names.contains(m_persona.loraFile);
    m_loraWarning->setVisible(mismatch || missing);
    // When a LoRA is both mismatched and missing, only the mismatch text appears. It names the
    // best realism LoRA when there is one.
    if (mismatch)
        m_loraWarning->setText(
            best ? QStringLiteral("⚠︎ This LoRA doesn't match the base model — it will be "
                                  "swapped for ") +
                       *best + QStringLiteral(" at generation.")
                 : QStringLiteral("⚠︎ This LoRA doesn't match the base model — it will be "
                                  "skipped (prompt only)."));
    else if (missing)
        m_loraWarning->setText(missingLoraText);
    // Driven by the engine's full list, not the compatible subset, so an incompatible-only library
    // hides this note.
    m_noLoras->setVisible(loras.isEmpty());
}

void PersonaEditSheet::save() {
    // save is public, so this repeats the blank-name rule for callers that bypass the button.
    if (!m_save->isEnabled()) return;
    // With the switch off, any seed is dropped regardless of what the field holds.
    m_persona.lockedSeed =
        m_seedLocked->isChecked() ? InfluencerRules::parseSeed(m_seedText->text()) : std::nullopt;
    if (m_onSave) m_onSave(m_persona);
    // accept closes the dialog after the handler has run.
    accept();
}

void PersonaEditSheet::pickReference() {
    // The chooser reports through a callback, which may arrive after the sheet has been destroyed.
    // The QPointer turns that case into a no-op.
    QPointer<PersonaEditSheet> self(this);
    character::choose(this, false, QString(), [self](const QString& path) {
        if (!self) return;
        // A name typed into the dialog passes its filter: only a PNG or JPEG picture is taken.
        const QByteArray format = QImageReader::imageFormat(path);
        if (format != "png" && format != "jpeg") {
            // A refusal leaves any earlier reference path in place; only the message changes.
            self->m_referenceRefusal = referenceRefusalText(path);
        } else {
            self->m_referenceRefusal.reset();
            self->m_persona.referenceImagePath = path;
        }
        self->sync();
    });
}

QString PersonaEditSheet::referenceRefusalText(const QString& path) {
    return QStringLiteral("“%1” isn't a PNG or JPEG picture — choose another.")
        .arg(QFileInfo(path).fileName());
}

// Any folder is accepted. It is held only on the sheet and is never written into the persona.
void PersonaEditSheet::pickDataset() {
    QPointer<PersonaEditSheet> self(this);
    character::choose(this, true, QStringLiteral("Choose"), [self](const QString& path) {
        if (!self) return;
        self->m_trainDataset = path;
        self->sync();
    });
}

void PersonaEditSheet::takeAttachedLora(const QString& file, double weight) {
    m_persona.loraFile = file;
    m_persona.loraWeight = weight;
    sync();
}

// Snapshots what the run needs and starts it; the result arrives later through the coroutine
// below.
void PersonaEditSheet::trainLoRA() {
    const std::optional<QString> base =
        PersonaTraining::baseFor(m_engine.dtModels(), m_persona.modelCkpt);
    // Nothing happens without a resolvable base model or a folder, or while a run is already busy.
    // This prevents two overlapping runs.
    if (!base || m_trainDataset.isEmpty() || m_trainBusy) return;
    // Busy is set before sync so the train and folder buttons disable immediately.
    m_trainBusy = true;
    m_trainMsgText = PersonaTraining::startingText;
    sync();
    // The run outlives the sheet: a LoRA that finishes after the sheet closed is still
    // attached to the stored persona.
    auto* training = new PersonaTraining(m_engine, m_clock, &m_engine);
    QPointer<PersonaEditSheet> self(this);
    // With the sheet as context object, this connection drops when the sheet is destroyed, so the
    // captured this is not used afterwards.
    connect(training, &PersonaTraining::progress, this, [this](const QString& message) {
        m_trainMsgText = message;
        sync();
    });
    // The id and the attach handler are copied out so the run never needs the sheet to report its
    // result.
    const QUuid id = m_persona.id;
    AttachAction attach = m_onAttach;
    // The lambda captures nothing and takes every argument by value, so all its state lives in the
    // coroutine frame rather than in the temporary lambda or the sheet.
    auto task = [](PersonaTraining* training, QPointer<PersonaEditSheet> self, QString base,
                   QString dataset, QString name, QUuid id, AttachAction attach) -> QCoro::Task<> {
        const PersonaTraining::Outcome out = co_await training->run(base, dataset, name);
        training->deleteLater();
        bool stored = false;
        // Attaching happens before the sheet check, so the stored persona gets the LoRA even if
        // the sheet has closed. stored reports whether the studio kept it.
        if (out.lora && attach) stored = attach(id, *out.lora, PersonaTraining::attachedWeight);
        if (!self) co_return;
        // The open sheet's copy also takes the LoRA, so a later Save does not overwrite it.
        if (out.lora) {
            self->m_persona.loraFile = *out.lora;
            self->m_persona.loraWeight = PersonaTraining::attachedWeight;
        }
        // When a LoRA was produced but attach did not store it, the text asks the user to Save.
        // Otherwise the run's own message is shown.
        self->m_trainMsgText = out.lora && !stored
                                   ? QStringLiteral("✓ LoRA trained and attached: ") + *out.lora +
                                         QStringLiteral(". Save to keep it.")
                                   : out.message;
        self->m_trainBusy = false;
        self->sync();
    };
    // base was checked above, so dereferencing it here always yields a value.
    task(training, self, *base, m_trainDataset, m_persona.name, id, attach);
}

}  // namespace kelmora
