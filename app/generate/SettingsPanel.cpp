/*
 * Builds the settings panel from top to bottom: a headline, the tab strip, a one-pixel divider and
 * a scroll area whose column holds one SectionCard for each SettingsSection. Every card is created
 * once in the constructor and kept in m_cards. refresh() never rebuilds the cards; it only hides,
 * retitles and marks them, using the SettingsRules facts of the selected model and the current
 * tab. It runs when the selected model, the catalogue or the engine models change, and when the
 * generation state's tab changes.
 */
#include "SettingsPanel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>

#include "GenerationState.h"
#include "ImageSizeControl.h"
#include "InputImageSection.h"
#include "LoraList.h"
#include "ModelSection.h"
#include "ModelWatch.h"
#include "NumberOfImagesChips.h"
#include "SamplerControl.h"
#include "SectionCard.h"
#include "SeedRow.h"
#include "SliderRow.h"
#include "app/design/DT.h"
#include "app/design/GlassTabs.h"
#include "app/design/ScrollColumn.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/library/ModelRules.h"
#include "app/window/WindowContext.h"

namespace kelmora {

namespace {

// A one-pixel horizontal rule in the stroke colour that separates the tabs from the scrolling
// sections.
class SettingsDivider : public QWidget {
public:
    explicit SettingsDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), DT::stroke); }
};

}  // namespace

SettingsPanel::SettingsPanel(WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("settingsPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* title = new QLabel(QStringLiteral("Settings"), this);
    title->setFont(Typography::font(TextStyle::headline));
    title->setContentsMargins(14, 12, 14, 8);
    Theme::setTextColor(title, DT::text);
    column->addWidget(title);

    m_tabs = new GlassTabs(this);
    m_tabs->setObjectName(QStringLiteral("settingsTabs"));
    QList<GlassTabs::Item> tabs;
    // Each tab's value is its enum as an int, so both activated and setSelection below go through
    // the same int.
    for (const auto& [tab, name] : SettingsRules::tabs)
        tabs.append({QVariant::fromValue(int(tab)), QString(name)});
    m_tabs->setItems(tabs);
    auto* tabBox = new QWidget(this);
    auto* tabLine = new QHBoxLayout(tabBox);
    tabLine->setContentsMargins(12, 0, 12, 8);
    tabLine->addWidget(m_tabs);
    column->addWidget(tabBox);
    GenerationState& generation = context.state.generation();
    // A click only writes the generation state; the strip's highlight is set later by refresh,
    // which is reached through settingsTabChanged. settingsTabFromInt drops a value that maps to
    // no tab.
    connect(m_tabs, &GlassTabs::activated, this, [&generation](const QVariant& value) {
        if (const auto tab = settingsTabFromInt(value.toInt())) generation.setSettingsTab(*tab);
    });
    column->addWidget(new SettingsDivider(this));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("settingsScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A click on a control that takes no focus by click (the model row) would give it to the
    // scroll area, its first ancestor that does, taking the keys from the prompt being typed in;
    // a picker opened there would give them back to the scroll area as it closes.
    m_scroll->setFocusPolicy(Qt::TabFocus);
    // The body resizes with the viewport and there is never a horizontal bar, so the cards always
    // take the viewport's width.
    auto* body = new QWidget(m_scroll);
    body->setObjectName(QStringLiteral("settingsBody"));
    auto* sections = new ScrollColumn(body);
    sections->setContentsMargins(12, 12, 12, 12);
    sections->setSpacing(11);
    m_scroll->setWidget(body);
    // Both backgrounds stay unpainted so that whatever lies behind the panel shows through.
    m_scroll->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    // Each control is created as a child of body; addCard reads that parent to make the card its
    // sibling, then moves the control into the card.
    m_model = new ModelSection(context, body);
    addCard(SettingsSection::model, m_model);
    m_size = new ImageSizeControl(context, body);
    addCard(SettingsSection::imageSize, m_size);
    m_sampler = new SamplerControl(context, body);
    addCard(SettingsSection::sampler, m_sampler);
    m_seed = new SeedRow(context, body);
    addCard(SettingsSection::seed, m_seed);
    m_input = new InputImageSection(context, body);
    addCard(SettingsSection::inputImage, m_input);
    m_loras = new LoraList(context, body);
    // Only the LoRA card gets an add button; it sets the overlays' import kind to LoRA.
    addCard(SettingsSection::lora, m_loras)->setAddAction([this] {
        m_context.state.overlays().setImportKind(ImportKind::lora);
    });
    // Steps move by 1 within 1…50 and are labelled with the rounded value; guidance below moves by
    // 0.5 within 1…10 and is labelled with one decimal, for example 3.5.
    m_steps = new SliderRow(
        {}, SettingsRules::minSteps, SettingsRules::maxSteps, 1, DT::blue,
        [](double v) { return QString::number(qRound(v)); }, body);
    m_steps->setObjectName(QStringLiteral("stepsRow"));
    addCard(SettingsSection::steps, m_steps);
    m_count = new NumberOfImagesChips(generation, body);
    addCard(SettingsSection::numberOfImages, m_count);
    m_guidance =
        new SliderRow({}, SettingsRules::minGuidance, SettingsRules::maxGuidance,
                      SettingsRules::guidanceStep, DT::blue, &SettingsRules::guidanceText, body);
    m_guidance->setObjectName(QStringLiteral("guidanceRow"));
    addCard(SettingsSection::guidance, m_guidance);
    // The cards are added to the column in panel order from this list, because iterating the QHash
    // would give an unspecified order.
    for (SettingsSection s :
         {SettingsSection::model, SettingsSection::imageSize, SettingsSection::sampler,
          SettingsSection::seed, SettingsSection::inputImage, SettingsSection::lora,
          SettingsSection::steps, SettingsSection::numberOfImages, SettingsSection::guidance})
        sections->addWidget(m_cards.value(s));
    // The stretch keeps the cards packed at the top when together they are shorter than the
    // viewport.
    sections->addStretch(1);

    // 0 means "not set": the sliders show 9 steps and guidance 3.5 until moved.
    connect(m_steps, &SliderRow::moved, this,
            [this](double v) { m_context.model().setSteps(qRound(v)); });
    connect(m_guidance, &SliderRow::moved, this,
            [this](double v) { m_context.model().setGuidance(v); });
    // The stored value goes through shownSteps or shownGuidance before it reaches a slider, so a
    // stored 0 shows as 9 steps or 3.5, while a stored 20 shows as 20.
    ModelWatch::connect(context.app, this, {&StudioModel::stepsChanged}, [this] {
        m_steps->setShown(SettingsRules::shownSteps(m_context.model().steps()));
    });
    ModelWatch::connect(context.app, this, {&StudioModel::guidanceChanged}, [this] {
        m_guidance->setShown(SettingsRules::shownGuidance(m_context.model().guidance()));
    });
    // Set once directly so that the sliders start at the model's values before any change signal
    // arrives.
    m_steps->setShown(SettingsRules::shownSteps(context.model().steps()));
    m_guidance->setShown(SettingsRules::shownGuidance(context.model().guidance()));

    ModelWatch::connect(context.app, this,
                        {&StudioModel::selectedModelIDChanged, &StudioModel::catalogChanged,
                         &StudioModel::engineModelsChanged},
                        [this] { refresh(); });
    connect(&generation, &GenerationState::settingsTabChanged, this, &SettingsPanel::refresh);
    refresh();
}

SectionCard* SettingsPanel::addCard(SettingsSection section, QWidget* content) {
    // At creation every title uses default facts (neither edit nor control), so the input image
    // card starts as "Image to Image" until refresh retitles it.
    const SettingsRules::ModelFacts none;
    auto* card =
        new SectionCard(SettingsRules::sectionTitle(section, none), content->parentWidget());
    card->setInfo(SettingsRules::sectionInfo(section));
    card->setContent(content);
    m_cards.insert(section, card);
    return card;
}

QList<SettingsSection> SettingsPanel::shownSections() const {
    QList<SettingsSection> out;
    // Walks the fixed panel order rather than the hash. It tests isHidden, so the result reflects
    // refresh even while the panel itself is not visible.
    for (SettingsSection s :
         {SettingsSection::model, SettingsSection::imageSize, SettingsSection::sampler,
          SettingsSection::seed, SettingsSection::inputImage, SettingsSection::lora,
          SettingsSection::steps, SettingsSection::numberOfImages, SettingsSection::guidance})
        if (!m_cards.value(s)->isHidden()) out.append(s);
    return out;
}

void SettingsPanel::refresh() {
    const StudioModel& model = m_context.model();
    const SettingsTab tab = m_context.state.generation().settingsTab();
    // Keeps the strip in step when the tab is changed from somewhere other than a click on it.
    m_tabs->setSelection(QVariant::fromValue(int(tab)));
    const SettingsRules::ModelFacts facts =
        SettingsRules::facts(model.selectedModel(), model.selectedModelID());
    const QList<SettingsSection> shown = SettingsRules::visibleSections(facts, tab);
    // Every card missing from the visible list is hidden; its control, and the setting the control
    // writes, stay as they are.
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it)
        it.value()->setHidden(!shown.contains(it.key()));

    // The model card's info is the model library's description of the selected id, since
    // sectionInfo gives none for this section.
    m_cards.value(SettingsSection::model)
        ->setInfo(ModelRules::modelDescription(model.selectedModelID()));
    m_cards.value(SettingsSection::inputImage)
        ->setTitle(SettingsRules::sectionTitle(SettingsSection::inputImage, facts));
    // For example, a selected model without seed support disables the row and gets the tooltip;
    // with no model selected, honorsSeed is true and the tooltip is cleared.
    m_seed->setHonorsSeed(facts.honorsSeed);
    m_seed->setToolTip(facts.honorsSeed ? QString() : SettingsRules::seedIgnoredTooltip.toString());
    // Any model that is not local, including no model at all, keeps Steps visible but dimmed and
    // disabled under a "local only" badge.
    m_cards.value(SettingsSection::steps)->setSoon(!facts.isLocal, QStringLiteral("local only"));
}

}  // namespace kelmora
