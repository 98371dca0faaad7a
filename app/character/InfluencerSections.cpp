// The middle sections of the character studio: model, scene, outfit and pose, quality and the
// publish kit with the export.
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "CharacterWidgets.h"
#include "InfluencerPresets.h"
#include "InfluencerRules.h"
#include "InfluencerRuns.h"
#include "InfluencerState.h"
#include "InfluencerView.h"
#include "PersonaEditSheet.h"
#include "PersonaFolder.h"
#include "StylePresets.h"
#include "app/canvas/FileReveal.h"
#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/KeysHandOff.h"
#include "app/design/PanelSection.h"
#include "app/design/SymbolButton.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/generate/TintSlider.h"
#include "app/library/ModelToolsWidgets.h"
#include "app/window/WindowContext.h"
#include "engine/core/EngineClient.h"
#include "kit/AppPaths.h"
#include "kit/StudioModel.h"

namespace kelmora {

using character::fieldRow;
using character::note;
using modeltools::label;

namespace {

// Makes a caption-font combo box sized to a minimum of 8 characters rather than to its longest
// entry, so long model or scene names do not widen the panel.
QComboBox* menu(QWidget* parent, const QString& name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setFont(Typography::font(TextStyle::caption));
    box->setMinimumContentsLength(8);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return box;
}

// Refills a menu only when its entries changed, then shows `value`.
void fill(QComboBox* box, const QList<QPair<QString, QString>>& entries, const QString& value) {
    // Blocks the box's signals so that refilling and reselecting emit nothing; only user choices
    // reach the state, through activated.
    const QSignalBlocker block(box);
    // Entries are compared item by item on both text and data. Any difference rebuilds the whole
    // list, and an equal list is not touched.
    bool same = box->count() == entries.size();
    for (int i = 0; same && i < entries.size(); ++i)
        same = box->itemText(i) == entries[i].first &&
               box->itemData(i).toString() == entries[i].second;
    if (!same) {
        box->clear();
        for (const auto& [text, data] : entries) box->addItem(text, data);
    }
    // A value with no matching entry gives index -1, which leaves the box blank instead of showing
    // a wrong entry.
    box->setCurrentIndex(box->findData(value));
}

}  // namespace

QWidget* InfluencerView::modelSection() {
    PanelSection* card = character::section(
        QStringLiteral("Model"),
        QStringLiteral("For lifelike faces use FLUX.2 [klein] 4B (best, commercial-safe) or a "
                       "Z-Image model — download from Models, then tap 'Pick the most "
                       "realistic'."),
        this);
    card->setObjectName(QStringLiteral("modelSection"));
    // Shown instead of the picker and the status line when no model is installed.
    QLabel* none = label(QStringLiteral("No models downloaded. Download one from the Models tab "
                                        "(recommended: FLUX.2 [klein] 4B / Z-Image)."),
                         Typography::font(TextStyle::caption), DT::orange, card, true);
    none->setObjectName(QStringLiteral("noModels"));
    card->addContent(none);
    QComboBox* picker = menu(card, QStringLiteral("modelPicker"));
    QWidget* row = fieldRow(QStringLiteral("Model"), picker, nullptr, card);
    card->addContent(row);
    character::ElidedButton* best = character::smallElidedButton(card);
    best->setObjectName(QStringLiteral("pickRealistic"));
    best->setIcon(Icons::icon(QStringLiteral("wand.and.stars"), 12, DT::text));
    card->addContent(best);
    QLabel* status =
        label(QString(), Typography::font(TextStyle::caption), DT::textDim, card, true);
    status->setObjectName(QStringLiteral("modelStatus"));
    card->addContent(status);

    // Each entry's data is a checkpoint. The first entry's empty data clears the override, so the
    // character's own model applies.
    connect(picker, &QComboBox::activated, this,
            [this, picker](int i) { m_state->setModelOverride(picker->itemData(i).toString()); });
    // Picks from the engine's whole model list. The button is shown only when the best realism
    // model among the installed ones differs from the effective checkpoint.
    connect(best, &QPushButton::clicked, this, [this] {
        if (const std::optional<DTModel> m =
                InfluencerRules::bestRealismModel(m_context.engine().dtModels()))
            m_state->setModelOverride(m->ckpt);
    });
    // Registered in m_syncs and rerun to bring the section in line with the state; fill leaves the
    // picker alone when the model list is unchanged.
    m_syncs.append([=, this] {
        const QList<DTModel> installed =
            InfluencerRules::installedModels(m_context.engine().dtModels());
        none->setVisible(installed.isEmpty());
        row->setVisible(!installed.isEmpty());
        status->setVisible(!installed.isEmpty());
        QList<QPair<QString, QString>> entries{{QStringLiteral("Character's model"), QString()}};
        // Recommended models get a star in their shown label, while the data stays the plain
        // checkpoint, so the override still matches.
        for (const DTModel& m : installed)
            entries.append({InfluencerRules::isRecommendedModel(m.ckpt)
                                ? m.label + QStringLiteral("  ⭐")
                                : m.label,
                            m.ckpt});
        fill(picker, entries, m_state->modelOverride());
        const QString effective = m_state->effectiveModelCkpt();
        const std::optional<DTModel> realistic = InfluencerRules::bestRealismModel(installed);
        // Hidden when the best realistic model is already the one in use, so the button never
        // offers a choice that changes nothing.
        best->setVisible(!installed.isEmpty() && realistic && realistic->ckpt != effective);
        if (realistic)
            best->setFullText(QStringLiteral("Pick the most realistic (") + realistic->label +
                              QLatin1Char(')'));
        // An empty effective checkpoint means the active model is used. Otherwise the status shows
        // the installed label, or the raw checkpoint when no installed model matches it.
        if (effective.isEmpty()) {
            status->setText(QStringLiteral("The active model will be used."));
        } else {
            QString name = effective;
            for (const DTModel& m : installed)
                if (m.ckpt == effective) {
                    name = m.label;
                    break;
                }
            status->setText(QStringLiteral("Selected: ") + name +
                            (InfluencerRules::isRecommendedModel(effective)
                                 ? QStringLiteral(" · photorealistic ✓")
                                 : QString()));
        }
    });
    return card;
}

QWidget* InfluencerView::sceneSection() {
    PanelSection* card = character::section(QStringLiteral("Scene / Setting"), std::nullopt, this);
    card->setObjectName(QStringLiteral("sceneSection"));
    QComboBox* category = menu(card, QStringLiteral("categoryPicker"));
    card->addContent(fieldRow(QStringLiteral("Category"), category, nullptr, card));
    auto* custom = new QLineEdit(card);
    custom->setObjectName(QStringLiteral("customScene"));
    custom->setPlaceholderText(QStringLiteral("Write a custom scene (English recommended)…"));
    custom->setFont(Typography::font(TextStyle::caption));
    QWidget* customRow = fieldRow(QStringLiteral("Scene"), custom, nullptr, card);
    card->addContent(customRow);
    QComboBox* scene = menu(card, QStringLiteral("scenePicker"));
    auto* star = new SymbolButton(QStringLiteral("star"), 13, DT::textDim, card);
    star->setObjectName(QStringLiteral("favoriteButton"));
    star->setToolTip(QStringLiteral("Add to / remove from favorites"));
    QWidget* sceneRow = fieldRow(QStringLiteral("Scene"), scene, star, card);
    card->addContent(sceneRow);
    QLabel* description =
        label(QString(), Typography::font(TextStyle::caption), DT::textDim, card, true);
    description->setObjectName(QStringLiteral("sceneDescription"));
    description->setStyleSheet(
        QStringLiteral("background: rgba(29,28,34,255); border-radius: 6px; "
                       "padding: 6px;"));
    card->addContent(description);

    // The choice goes through chooseCategory, and the scene list below is rebuilt from the state
    // on the next sync.
    connect(category, &QComboBox::activated, this,
            [this, category](int i) { m_state->chooseCategory(category->itemData(i).toString()); });
    // textEdited fires only for user typing, so the sync's setText below does not echo back into
    // the state.
    connect(custom, &QLineEdit::textEdited, this,
            [this](const QString& t) { m_state->setCustomScene(t); });
    connect(scene, &QComboBox::activated, this,
            [this, scene](int i) { m_state->setScene(scene->itemData(i).toString()); });
    // Toggles the state's current scene; the star's look follows on the next sync.
    connect(star, &SymbolButton::clicked, this,
            [this] { m_state->toggleFavorite(m_state->scene()); });
    m_syncs.append([=, this] {
        QList<QPair<QString, QString>> cats;
        // categoryEntries is told whether any favorites exist, and each entry's text is also its
        // stored value.
        for (const QString& c : InfluencerRules::categoryEntries(!m_state->favorites().isEmpty()))
            cats.append({c, c});
        fill(category, cats, m_state->category());
        // The custom category swaps the scene picker and its description for the free-text field.
        const bool isCustom = m_state->category() == InfluencerRules::customCategory;
        customRow->setVisible(isCustom);
        sceneRow->setVisible(!isCustom);
        description->setVisible(!isCustom);
        // The text is set only when it differs, so the cursor is not reset while the user types.
        if (custom->text() != m_state->customScene()) custom->setText(m_state->customScene());
        QList<QPair<QString, QString>> scenes;
        for (const InfluencerScenePreset& p :
             InfluencerRules::scenesIn(m_state->category(), m_state->favorites()))
            scenes.append({p.label, p.id});
        fill(scene, scenes, m_state->scene());
        // A favorite scene shows a filled yellow star, and any other scene the dim outline.
        const bool fav = m_state->favorites().contains(m_state->scene());
        star->setSymbol(fav ? QStringLiteral("star.fill") : QStringLiteral("star"));
        star->setColor(fav ? QColor(255, 204, 0) : DT::textDim);
        description->setText(InfluencerRules::sceneDescription(m_state->scene()));
    });
    return card;
}

QWidget* InfluencerView::styleSection() {
    PanelSection* card = character::section(
        QStringLiteral("Outfit & Pose"),
        QStringLiteral("Outfit and pose independent of the scene; crossed with the scene."), this);
    card->setObjectName(QStringLiteral("styleSection"));
    QComboBox* outfit = menu(card, QStringLiteral("outfitPicker"));
    QComboBox* pose = menu(card, QStringLiteral("posePicker"));
    card->addContent(fieldRow(QStringLiteral("Outfit"), outfit, nullptr, card));
    card->addContent(fieldRow(QStringLiteral("Pose"), pose, nullptr, card));
    QPushButton* lucky = modeltools::smallButton(QStringLiteral("🎲 Lucky Draw"), card);
    lucky->setObjectName(QStringLiteral("luckyDraw"));
    lucky->setIcon(Icons::icon(QStringLiteral("die.face.5"), 12, DT::text));
    card->addContent(lucky);
    card->addContent(
        note(QStringLiteral("Lucky Draw: picks a random scene + outfit + pose."), card));
    // Prepends an "Automatic" entry with empty data. Every other entry stores the preset's prompt
    // text rather than its label, so the state holds the phrase itself and fill matches by it.
    auto entries = [](const QList<StyleOption>& rows) {
        QList<QPair<QString, QString>> out{{QStringLiteral("Automatic"), QString()}};
        for (const StyleOption& r : rows) out.append({r.label, r.prompt});
        return out;
    };
    connect(outfit, &QComboBox::activated, this,
            [this, outfit](int i) { m_state->setOutfit(outfit->itemData(i).toString()); });
    connect(pose, &QComboBox::activated, this,
            [this, pose](int i) { m_state->setPose(pose->itemData(i).toString()); });
    // The state performs the Lucky Draw, and the pickers show its result on the next sync.
    connect(lucky, &QPushButton::clicked, this, [this] { m_state->luckyDraw(); });
    m_syncs.append([=, this] {
        fill(outfit, entries(OUTFIT_PRESETS()), m_state->outfit());
        fill(pose, entries(POSE_PRESETS()), m_state->pose());
    });
    return card;
}

QWidget* InfluencerView::qualitySection() {
    PanelSection* card =
        character::section(QStringLiteral("Quality, Variations & Settings"), std::nullopt, this);
    card->setObjectName(QStringLiteral("qualitySection"));
    // Shown labels and stored values differ: the state keeps the lowercase value, and "4k" is the
    // value runShots checks for its detail pass.
    auto* quality = new character::SegmentedPicker(
        {QStringLiteral("Standard"), QStringLiteral("HD"), QStringLiteral("4K")},
        {QStringLiteral("standard"), QStringLiteral("hd"), QStringLiteral("4k")}, card);
    quality->setObjectName(QStringLiteral("qualityPicker"));
    card->addContent(quality);
    QLabel* description = note(QString(), card);
    description->setObjectName(QStringLiteral("qualityDescription"));
    card->addContent(description);

    auto* varRow = new QHBoxLayout;
    varRow->addWidget(
        label(QStringLiteral("Variations"), Typography::font(TextStyle::caption), DT::text, card));
    varRow->addStretch(1);
    // Allows 1 to 8 variations in steps of 1, with no custom text.
    auto* variations = new character::Stepper(
        1, 8, 1, {}, false, card);
    variations->setObjectName(QStringLiteral("variations"));
    varRow->addWidget(variations);
    card->contentLayout()->addLayout(varRow);
    QLabel* seedNote = note(QString(), card);
    seedNote->setObjectName(QStringLiteral("seedNote"));
    card->addContent(seedNote);

    // Builds one slider row: an 84-pixel title, the slider taking the spare width, and a 44-pixel
    // right-aligned value label. The value label is handed back through the reference so the sync
    // can set its text, and the row widget is returned for its tooltip.
    auto sliderRow = [card](const QString& title, TintSlider* slider, QLabel*& value) {
        auto* w = new QWidget(card);
        auto* r = new QHBoxLayout(w);
        r->setContentsMargins(0, 0, 0, 0);
        QLabel* t = label(title, Typography::font(TextStyle::caption), DT::text, w);
        t->setFixedWidth(84);
        r->addWidget(t);
        slider->setParent(w);
        r->addWidget(slider, 1);
        value = label(QString(), Typography::font(TextStyle::caption), DT::text, w);
        value->setFixedWidth(44);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        r->addWidget(value);
        card->addContent(w);
        return w;
    };
    // The steps slider runs from 0 to 60 in whole steps, and stepsText gives its shown value.
    auto* steps = new TintSlider(0, 60, 1, DT::blue);
    steps->setObjectName(QStringLiteral("stepsSlider"));
    QLabel* stepsValue = nullptr;
    sliderRow(QStringLiteral("Steps"), steps, stepsValue);
    stepsValue->setObjectName(QStringLiteral("stepsValue"));
    // The guidance slider runs from 0 to 12 in half steps; configureModel sends values below 0.25
    // to the engine as 0.
    auto* cfg = new TintSlider(0, 12, 0.5, DT::blue);
    cfg->setObjectName(QStringLiteral("cfgSlider"));
    QLabel* cfgValue = nullptr;
    QWidget* cfgRow = sliderRow(QStringLiteral("CFG (Guidance)"), cfg, cfgValue);
    cfgValue->setObjectName(QStringLiteral("cfgValue"));
    card->addContent(note(QStringLiteral("Recommended: Steps 20-35 · CFG 3.5-6.0. 'Auto' uses the "
                                         "model's own default."),
                          card));
    card->addContent(modeltools::divider(card));

    auto* packRow = new QHBoxLayout;
    packRow->addWidget(label(QStringLiteral("Content Pack"),
                             Typography::font(TextStyle::caption, QFont::Bold), DT::text, card));
    packRow->addStretch(1);
    // Content pack size runs from 2 to 30 in steps of 2, shown as for example "10 items".
    auto* pack = new character::Stepper(
        2, 30, 2, [](int v) { return QStringLiteral("%1 items").arg(v); }, false, card);
    pack->setObjectName(QStringLiteral("packCount"));
    packRow->addWidget(pack);
    card->contentLayout()->addLayout(packRow);
    auto* packButton = new QPushButton(card);
    packButton->setObjectName(QStringLiteral("packButton"));
    packButton->setFont(Typography::font(TextStyle::callout, QFont::Bold));
    packButton->setMinimumHeight(30);
    packButton->setCursor(Qt::PointingHandCursor);
    packButton->setIcon(Icons::icon(QStringLiteral("square.grid.2x2.fill"), 13, Qt::white));
    packButton->setStyleSheet(QStringLiteral(
        "QPushButton { background: rgb(92,133,250); color: white; border-radius: 8px; "
        "border: none; } QPushButton:disabled { background: rgba(92,133,250,80); "
        "color: rgba(255,255,255,120); }"));
    card->addContent(packButton);
    card->addContent(note(QStringLiteral("Generates a full set from the selected category with "
                                         "random scene + outfit + pose combinations."),
                          card));

    connect(quality, &character::SegmentedPicker::chosen, this,
            [this](const QString& v) { m_state->setQuality(v); });
    connect(variations, &character::Stepper::valueEdited, this,
            [this](int v) { m_state->setVariations(v); });
    connect(steps, &TintSlider::moved, this, [this](double v) { m_state->setStepsOverride(v); });
    connect(cfg, &TintSlider::moved, this, [this](double v) { m_state->setCfgOverride(v); });
    connect(pack, &character::Stepper::valueEdited, this,
            [this](int v) { m_state->setPackCount(v); });
    connect(packButton, &QPushButton::clicked, this, [this] { m_runs->generatePack(); });
    // The seed note follows the selected persona's locked seed. The CFG slider is disabled, with
    // an explanatory tooltip, when the effective model ignores CFG.
    m_syncs.append([=, this] {
        quality->setValue(m_state->quality());
        description->setText(InfluencerRules::qualityDescription(m_state->quality()));
        description->setVisible(!description->text().isEmpty());
        variations->setValue(m_state->variations());
        const std::optional<Persona> p = m_state->selectedPersona();
        seedNote->setText(p && p->lockedSeed
                              ? QStringLiteral("Seed locked: variations are close frames of the "
                                               "same face.")
                              : QStringLiteral("Seed free: each variation is independent and "
                                               "random."));
        steps->setShown(m_state->stepsOverride());
        stepsValue->setText(InfluencerRules::stepsText(m_state->stepsOverride()));
        // Asked of the effective checkpoint, so changing the model override enables or disables
        // the CFG slider on the next sync.
        const bool ignores = InfluencerRules::ignoresCFG(m_state->effectiveModelCkpt());
        cfg->setShown(m_state->cfgOverride());
        cfg->setEnabled(!ignores);
        cfgValue->setText(InfluencerRules::cfgText(m_state->cfgOverride(), ignores));
        cfgRow->setToolTip(ignores ? QStringLiteral("This model (schnell/turbo/klein/Z-Image) is "
                                                    "distilled and ignores CFG guidance.")
                                   : QString());
        pack->setValue(m_state->packCount());
        packButton->setText(InfluencerRules::packButtonText(m_state->packCount()));
        // Follows canStart, so the pack button is off without a face prompt or while the gate is
        // busy. KeysHandOff::away is called on it first whenever it cannot start.
        if (!m_runs->canStart()) KeysHandOff::away(packButton, nullptr);
        packButton->setEnabled(m_runs->canStart());
    });
    return card;
}

QWidget* InfluencerView::publishSection() {
    PanelSection* card = character::section(
        QStringLiteral("Publish kit & Export"),
        QStringLiteral("Each image gets a ready-to-post .txt (caption + hashtags + first comment). "
                       "Use 'Content Pack' above to make a multi-image Instagram set with varied "
                       "poses & backgrounds."),
        this);
    card->setObjectName(QStringLiteral("publishSection"));
    const QStringList aspects{QStringLiteral("1:1"), QStringLiteral("4:5"), QStringLiteral("9:16"),
                              QStringLiteral("16:9")};
    // The aspect labels double as the stored values.
    auto* aspect = new character::SegmentedPicker(aspects, aspects, card);
    aspect->setObjectName(QStringLiteral("aspectPicker"));
    card->addContent(fieldRow(QStringLiteral("Aspect"), aspect, nullptr, card));
    QLabel* output = note(QString(), card);
    output->setObjectName(QStringLiteral("outputNote"));
    card->addContent(output);
    auto* handle = new QLineEdit(card);
    handle->setObjectName(QStringLiteral("handleField"));
    handle->setPlaceholderText(QStringLiteral("@yourbrand"));
    handle->setFont(Typography::font(TextStyle::caption));
    card->addContent(fieldRow(QStringLiteral("IG handle"), handle, nullptr, card));
    card->addContent(note(QStringLiteral("Used in each post .txt and (if set) burned as a small "
                                         "watermark on export."),
                          card));

    auto* folder = new QWidget(card);
    folder->setObjectName(QStringLiteral("personaFolder"));
    auto* folderCol = new QVBoxLayout(folder);
    folderCol->setContentsMargins(0, 0, 0, 0);
    auto* folderRow = new QHBoxLayout;
    auto* folderIcon = new SymbolButton(QStringLiteral("folder.fill"), 12, DT::blue, folder);
    // The icon lets mouse events pass through, so it only decorates the row.
    folderIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The project is named after the persona, whose name can be any length: cut to the row,
    // never widening the column (the whole name is the tooltip).
    auto* project = new character::ElidedLabel(folder);
    project->setFont(Typography::font(TextStyle::caption, QFont::Bold));
    Theme::setTextColor(project, DT::text);
    project->setObjectName(QStringLiteral("projectName"));
    auto* reveal = new SymbolButton(QStringLiteral("arrow.up.forward.app"), 12, DT::accent, folder);
    reveal->setObjectName(QStringLiteral("revealFolder"));
    reveal->setToolTip(QStringLiteral("Open the folder (images + post .txt)"));
    folderRow->addWidget(folderIcon);
    folderRow->addWidget(project, 1);
    folderRow->addWidget(reveal);
    folderCol->addLayout(folderRow);
    QPushButton* exportButton = modeltools::smallButton(QString(), folder);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    folderCol->addWidget(exportButton, 0, Qt::AlignLeft);
    folderCol->addWidget(note(QStringLiteral("Copies the whole set (images + ready-to-post .txt) "
                                             "to a folder you pick — a categorized, post-ready "
                                             "Instagram pack."),
                              folder));
    card->addContent(folder);

    connect(aspect, &character::SegmentedPicker::chosen, this,
            [this](const QString& v) { m_state->setAspect(v); });
    connect(handle, &QLineEdit::textEdited, this,
            [this](const QString& t) { m_state->setWatermark(t); });
    // Creates the persona folder if it is missing, so the file manager has a folder to open even
    // before any image exists.
    connect(reveal, &SymbolButton::clicked, this, [this] {
        if (const std::optional<Persona> p = m_state->selectedPersona()) {
            const QString folder = m_state->folderPath(*p);
            QDir().mkpath(folder);
            // The folder itself, opened in the file manager (not shown inside its parent).
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        }
    });
    connect(exportButton, &QPushButton::clicked, this, &InfluencerView::exportPersona);
    // As with the custom scene, the handle field is rewritten only when it differs, so typing is
    // not interrupted.
    m_syncs.append([=, this] {
        aspect->setValue(m_state->aspect());
        output->setText(InfluencerRules::outputNote(m_state->aspect(), m_state->quality()));
        if (handle->text() != m_state->watermark()) handle->setText(m_state->watermark());
        const std::optional<Persona> p = m_state->selectedPersona();
        // The folder row is hidden when no persona is selected.
        folder->setVisible(p.has_value());
        project->setFullText(p ? m_state->projectOf(*p) : QString());
        exportButton->setEnabled(!m_state->exporting());
        // While exporting, the label reads like "Exporting… 3/12"; before the first count arrives,
        // the trailing space is trimmed off.
        exportButton->setText(
            m_state->exporting()
                ? (QStringLiteral("Exporting… ") + m_state->exportProgress()).trimmed()
                : QStringLiteral("Export pack to folder"));
        exportButton->setIcon(
            m_state->exporting()
                ? QIcon()
                : Icons::icon(QStringLiteral("square.and.arrow.up"), 12, DT::text));
    });
    return card;
}

void InfluencerView::exportPersona() {
    const std::optional<Persona> p = m_state->selectedPersona();
    // A second export is not started while one is running.
    if (!p || m_state->exporting()) return;
    const QString source = m_state->folderPath(*p);
    const QString project = m_state->projectOf(*p);
    QPointer<InfluencerView> self(this);
    // self guards the callback, since the view may be gone by the time a folder is chosen.
    character::choose(
        this, true, QStringLiteral("Export Here"), [self, source, project](const QString& chosen) {
            if (!self) return;
            InfluencerState& state = *self->m_state;
            // The set is copied into a subfolder named after the project, inside the chosen
            // folder.
            const QString destination = QDir(chosen).filePath(project);
            QString handle = state.watermark();
            // Only spaces and tabs are trimmed from the handle before it goes to the export.
            while (handle.startsWith(QLatin1Char(' ')) || handle.startsWith(QLatin1Char('\t')))
                handle.remove(0, 1);
            while (handle.endsWith(QLatin1Char(' ')) || handle.endsWith(QLatin1Char('\t')))
                handle.chop(1);
            // The exporting flag is set before the task starts; it disables the button and makes
            // exportPersona return early.
            state.setExporting(true);
            state.setRunError(std::nullopt);
            // A capture-less coroutine lambda: its arguments are copied into the coroutine frame
            // and outlive the lambda object. Captures would not, since this lambda is destroyed
            // when the callback returns.
            auto run = [](QPointer<InfluencerState> state, QPointer<ToastState> toast,
                          QString source, QString destination, QString handle) -> QCoro::Task<> {
                // Called on the worker thread; the count is shown from the window's thread.
                auto progress = [state](int done, int total) {
                    // Posts to the application object's thread, then checks that the state still
                    // exists and is still exporting, so a count arriving after the export ended is
                    // dropped.
                    QMetaObject::invokeMethod(
                        qApp,
                        [state, done, total] {
                            if (state && state->exporting())
                                state->setExportProgress(
                                    QStringLiteral("%1/%2").arg(done).arg(total));
                        },
                        Qt::QueuedConnection);
                };
                const PersonaFolder::ExportResult result =
                    co_await PersonaFolder::exportSetTask(source, destination, handle, progress);
                // With the state gone, the flags are not reset, but the toast below still reports
                // the result.
                if (state) {
                    state->setExporting(false);
                    state->setExportProgress(QString());
                    state->setRunError(PersonaFolder::exportMessage(result));
                }
                // A refused export, or one with no destination, stops after its message, with no
                // toast or reveal.
                if (result.refused || result.noDestination) co_return;
                // The window's toast confirms it, also when the studio was left meanwhile.
                if (toast) toast->showToast(PersonaFolder::exportDoneText(result, destination));
                // Passes the destination to FileReveal::showOrSay, whose messages go to the toast
                // while the toast still exists.
                FileReveal::showOrSay(destination, toast, [toast](const QString& text) {
                    if (toast) toast->showToast(text);
                });
            };
            // Calls the coroutine and drops its task; the export keeps running after the first
            // suspension.
            run(&state, &self->m_context.state.toast(), source, destination, handle);
        });
}

}  // namespace kelmora
