/*
 * Builds the preferences panel as a scroll column of nine cards: engine, MCP info, API providers,
 * assistant integrations, cloud video and voice keys, output folder, models folder, NSFW setting
 * and about. Each card keeps its changing widgets as members. The constructor connects engine,
 * app, model, preference state and workspace signals to sync functions, each of which rewrites one
 * part of the cards from current state, and then calls them once to fill the panel. Requests to
 * the engine, the disk and the keyring run in appeared() each time the panel shows, and the engine
 * watch runs only while the panel is visible. The stored-key count is read asynchronously behind a
 * round counter, and folder picking goes through pickFolder, which m_pickFolder can replace.
 */
#include "PreferencesPanel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <utility>

#include "CloudProviders.h"
#include "PrefsActions.h"
#include "PrefsWidgets.h"
#include "StoredKeys.h"
#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/InfoRow.h"
#include "app/design/PanelSection.h"
#include "app/design/SymbolView.h"
#include "app/home/EngineWatch.h"
#include "app/library/ModelToolsWidgets.h"
#include "app/window/LeftPanelHost.h"
#include "app/window/WindowContext.h"
#include "kit/AppPaths.h"

namespace kelmora {

namespace {

// Shared by the path labels and the small explanation lines.
QFont smallest() {
    return Typography::font(TextStyle::caption2);
}

// The 10-pixel help line under a card's controls.
QLabel* note(const QString& text, QWidget* parent) {
    // The colour is textDim at 80% opacity, so notes read fainter than the other dim text.
    return modeltools::label(text, Typography::system(10), DT::alpha(DT::textDim, 0.8), parent,
                             true);
}

// An 8 × 8 filled circle in a colour that follows a state.
class Dot : public QWidget {
public:
    // The fixed size keeps layouts from stretching it, so drawEllipse(rect()) always fills an
    // exact 8 × 8 circle.
    explicit Dot(QWidget* parent) : QWidget(parent) { setFixedSize(8, 8); }
    void setColor(const QColor& c) {
        m_color = c;
        // Schedules a repaint; without it, the new colour would appear only on some later repaint.
        update();
    }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Antialiasing smooths the small circle's edge, and NoPen leaves only the brush fill with
        // no outline.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawEllipse(rect());
    }

private:
    // Stays this colour until setColor is called.
    QColor m_color = DT::textDim;
};

// A folder path on at most two lines (setPath cuts it in the middle), shown whole.
QLabel* pathLabel(QWidget* parent) {
    // Starts empty; setPath supplies the text.
    return modeltools::label(QString(), smallest(), DT::textDim, parent, true);
}

void setPath(QLabel* label, const QString& path, int width) {
    // The width never goes below 120 px, so a label that is not laid out yet (width 0, say) is
    // still cut for 120 px. The tooltip keeps the full path.
    const QStringList lines = InfoRow::fitLines(path, label->font(), qMax(120, width));
    label->setText(lines.join(u'\n'));
    label->setToolTip(path);
}

}  // namespace

PreferencesPanel::PreferencesPanel(WindowContext& context, PrefsActions& actions, QWidget* parent)
    : QWidget(parent), m_context(context), m_actions(actions) {
    setObjectName(QStringLiteral("preferencesPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    prefswidgets::addHeader(layout, QStringLiteral("Preferences"), this);
    const prefswidgets::ScrollColumn scroll = prefswidgets::addScrollColumn(layout, this);
    QVBoxLayout* column = scroll.column;
    QWidget* body = column->parentWidget();
    // Kept for revealCloudKeys, which scrolls this area to the cloud card.
    m_scroll = scroll.area;
    // The braces set the cards' order in the column. Each builder also fills its member pointers,
    // so every sync below must run after this loop.
    for (QWidget* card : {engineCard(body), mcpInfoCard(body), byokCard(body),
                          integrationsCard(body), cloudCard(body), outputCard(body),
                          modelsCard(body), civitaiCard(body), aboutCard(body)})
        column->addWidget(card);

    EngineClient& engine = context.engine();
    // The engine card says "Connected" only while the engine is there: an engine that went
    // away (crashed, killed) while the panel is up turns the card to "Offline" by itself.
    m_engineWatch = new EngineWatch(engine, this);
    connect(&engine, &EngineClient::onlineChanged, this, &PreferencesPanel::syncEngine);
    // The three cloud signals share syncCloud, which redraws all three chips at once.
    for (auto signal : {&EngineClient::cloudFalChanged, &EngineClient::cloudElevenLabsChanged,
                        &EngineClient::cloudHFChanged})
        connect(&engine, signal, this, &PreferencesPanel::syncCloud);
    connect(&engine, &EngineClient::dtModelsChanged, this, &PreferencesPanel::syncAbout);
    // The output root feeds the output folder card and the About card, so both are refreshed.
    connect(&context.app, &AppContext::outputRootChanged, this, [this] {
        syncFolders();
        syncAbout();
    });
    // The connection at the next block is on the model current at construction. When the model is
    // replaced, the new model is connected here and the project-dependent rows and the key count
    // are refreshed at once.
    connect(&context.app, &AppContext::modelChanged, this, [this] {
        connect(&m_context.model(), &StudioModel::selectedProjectChanged, this,
                &PreferencesPanel::syncAbout);
        syncAbout();
        refreshKeyCount();
    });
    connect(&context.model(), &StudioModel::selectedProjectChanged, this,
            &PreferencesPanel::syncAbout);
    connect(&actions.state(), &PrefsState::modelsFolderChanged, this,
            &PreferencesPanel::syncFolders);
    connect(&actions.state(), &PrefsState::mcpStatusChanged, this, &PreferencesPanel::rebuildClients);
    connect(&actions, &PrefsActions::keysChanged, this, &PreferencesPanel::refreshKeyCount);
    connect(&actions, &PrefsActions::cloudInputsChanged, this, [this] {
        const PrefsState& state = m_actions.state();
        // Pairs each field with its state text so one loop can update all three.
        const std::pair<QLineEdit*, QString> fields[] = {
            {m_fal, state.falKeyInput}, {m_eleven, state.elevenKeyInput}, {m_hf, state.hfKeyInput}};
        // A field being typed in keeps its cursor.
        for (const auto& [field, text] : fields)
            if (field->text() != text) field->setText(text);
    });
    // The first fill, made after every card exists.
    syncEngine();
    syncCloud();
    syncFolders();
    syncAbout();
    rebuildClients();
    // A reveal request is acted on at once only while the panel is visible. Otherwise the flag
    // stays set and appeared() handles it on the next show.
    connect(&context.state.workspace(), &WorkspaceState::revealCloudKeysChanged, this, [this] {
        if (isVisible()) revealCloudKeys();
    });
    // What the panel asks of the engine, the disk and the keyring, once each time it appears.
    onLastingShow(this, [this] { appeared(); });
}

void PreferencesPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The watch is started on every show and stopped on every hide, so it runs only while the
    // panel is up.
    m_engineWatch->start();
    // The folders are cut to the width the panel is laid out at.
    syncFolders();
}

void PreferencesPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_engineWatch->stop();
}

bool PreferencesPanel::event(QEvent* event) {
    // An assistant installed while the user was in another window shows as soon as they come
    // back to the studio, without opening the panel again: two folder checks, no polling. The
    // window hands its activation to every visible widget in it.
    if (event->type() == QEvent::WindowActivate && isVisible()) redetectClients();
    return QWidget::event(event);
}

void PreferencesPanel::appeared() {
    // The engine's state, its cloud keys and (until known) its models folder; the assistants
    // installed and the projects root in force; the key count.
    m_context.engine().ping();
    m_context.engine().refreshCloudKeys();
    m_actions.loadModelsFolder();
    rebuildClients();
    syncAbout();
    // Bumping the round makes any count still pending from an earlier show be discarded.
    showKeyCount(++m_keyRound);
    // Runs last, after the other refreshes.
    revealCloudKeys();
}

void PreferencesPanel::revealCloudKeys() {
    WorkspaceState& workspace = m_context.state.workspace();
    // Returns when no reveal is pending or there is no scroll area. The flag is cleared before
    // scrolling, so one request scrolls only once.
    if (!workspace.revealCloudKeys() || !m_scroll) return;
    workspace.setRevealCloudKeys(false);
    // Laid out at the column's width first (the scroll area sizes the column and its range),
    // so the card is where it will be shown.
    m_scroll->widget()->layout()->activate();
    QEvent relayout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_scroll, &relayout);
    m_scroll->widget()->layout()->activate();
    // A vertical margin of 14 px leaves a little space around the card once it is scrolled into
    // view.
    m_scroll->ensureWidgetVisible(m_cloudCard, 0, 14);
}

QWidget* PreferencesPanel::engineCard(QWidget* parent) {
    auto* card = new PanelSection(QStringLiteral("Engine"), parent);
    card->setObjectName(QStringLiteral("engineCard"));
    auto* status = new QWidget(card);
    auto* row = new QHBoxLayout(status);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(7);
    auto* dot = new Dot(status);
    // Kept as a plain widget pointer; syncEngine casts it back to Dot, which holds because only a
    // Dot is stored here.
    m_engineDot = dot;
    row->addWidget(dot);
    m_engineState = modeltools::label(QString(), Typography::font(TextStyle::callout), DT::text,
                                      status);
    m_engineState->setObjectName(QStringLiteral("engineState"));
    row->addWidget(m_engineState);
    row->addStretch(1);
    m_start = modeltools::smallButton(QStringLiteral("Start Engine"), status, true);
    m_start->setObjectName(QStringLiteral("startEngineButton"));
    row->addWidget(m_start);
    QPushButton* check = modeltools::smallButton(QStringLiteral("Check"), status);
    check->setObjectName(QStringLiteral("checkEngineButton"));
    row->addWidget(check);
    card->addContent(status);
    m_address = new InfoRow(QStringLiteral("Address"), QString(), card);
    card->addContent(m_address);
    card->addContent(modeltools::label(
        QStringLiteral("Local generation engine (mflux + draw-things-cli). If it's off, start it "
                       "with “Start Engine”."),
        smallest(), DT::textDim, card, true));
    // Neither button changes the card directly; the card changes when the engine emits
    // onlineChanged and syncEngine runs.
    connect(m_start, &QPushButton::clicked, this, [this] { m_context.startEngine(); });
    connect(check, &QPushButton::clicked, this, [this] { m_context.engine().ping(); });
    return card;
}

QWidget* PreferencesPanel::mcpInfoCard(QWidget* parent) {
    auto* card = new PanelSection(QStringLiteral("MCP / Claude Integration"), parent);
    card->setObjectName(QStringLiteral("mcpInfoCard"));
    card->addContent(modeltools::label(
        QStringLiteral("Claude can use this app via MCP: give it a prompt to generate an image, "
                       "and the output lands in your chosen project."),
        smallest(), DT::textDim, card, true));
    card->addContent(new InfoRow(QStringLiteral("Server"), QStringLiteral("engine/mcp_server.py"),
                                 card));
    // definitionText joins the config file names of the known assistant clients.
    auto* definition = new InfoRow(QStringLiteral("Definition"), definitionText(), card);
    definition->setObjectName(QStringLiteral("definitionRow"));
    card->addContent(definition);
    // syncAbout fills it with the selected project's folder.
    m_output = new InfoRow(QStringLiteral("Output"), QString(), card);
    m_output->setObjectName(QStringLiteral("outputRow"));
    card->addContent(m_output);
    card->addContent(note(
        QStringLiteral("Note: Skills are defined on Claude's side (not configured from the app); "
                       "the app integrates via MCP. Restart Claude after changing the "
                       "configuration."),
        card));
    return card;
}

QWidget* PreferencesPanel::byokCard(QWidget* parent) {
    auto* card = new PanelSection(QStringLiteral("API Providers (BYOK)"), parent);
    card->setObjectName(QStringLiteral("byokCard"));
    auto* line = new QWidget(card);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    // Filled by showKeyCount once the keyring answers.
    m_keyCount = modeltools::label(QString(), Typography::font(TextStyle::callout), DT::text, line);
    m_keyCount->setObjectName(QStringLiteral("keyCount"));
    row->addWidget(m_keyCount);
    row->addStretch(1);
    QPushButton* keys = modeltools::smallButton(QStringLiteral("Keys"), line);
    keys->setObjectName(QStringLiteral("keysButton"));
    row->addWidget(keys);
    card->addContent(line);
    // Hidden until showKeyCount finds the keyring unreadable.
    m_keyringLocked = modeltools::label(keyringLockedText(), smallest(), DT::orange, card, true);
    m_keyringLocked->setObjectName(QStringLiteral("keyringLocked"));
    m_keyringLocked->hide();
    card->addContent(m_keyringLocked);
    // Switches the left panel to the keys panel rather than editing keys here.
    connect(keys, &QPushButton::clicked, this,
            [this] { m_context.state.workspace().setLeftPanel(LeftPanel::keys); });
    return card;
}

QWidget* PreferencesPanel::integrationsCard(QWidget* parent) {
    auto* card = new PanelSection(QStringLiteral("Integrations — MCP"), parent);
    card->setObjectName(QStringLiteral("integrationsCard"));
    card->addContent(modeltools::label(
        QStringLiteral("Let Claude Desktop or Cursor generate images through your local "
                       "engine."),
        Typography::font(TextStyle::caption), DT::textDim, card, true));
    auto* rows = new QWidget(card);
    // rebuildClients fills this layout and replaces all of its rows on each rebuild.
    m_clients = new QVBoxLayout(rows);
    m_clients->setContentsMargins(0, 0, 0, 0);
    m_clients->setSpacing(8);
    card->addContent(rows);
    m_mcpStatus = modeltools::label(QString(), Typography::font(TextStyle::caption), DT::textDim,
                                    card, true);
    m_mcpStatus->setObjectName(QStringLiteral("mcpStatus"));
    card->addContent(m_mcpStatus);
    return card;
}

QWidget* PreferencesPanel::cloudCard(QWidget* parent) {
    auto* card = new PanelSection(QStringLiteral("Cloud Video & Voice"), parent);
    card->setObjectName(QStringLiteral("cloudCard"));
    // Kept as the scroll target for revealCloudKeys.
    m_cloudCard = card;
    // As many chips a line as fit the column.
    auto* chips = new QWidget(card);
    auto* row = new prefswidgets::WrapRow(14, 6, chips);
    // Index i here, m_chips[i] and held[i] in syncCloud must refer to the same service, so the
    // three orders must change together.
    const QString names[3] = {QStringLiteral("fal video"), QStringLiteral("ElevenLabs voice"),
                              QStringLiteral("Stable Audio (HF)")};
    for (int i = 0; i < 3; ++i) {
        auto* chip = new QWidget(chips);
        chip->setObjectName(QStringLiteral("cloudChip"));
        // All chips share one object name, so the accessible name is what tells them apart.
        chip->setAccessibleName(names[i]);
        auto* chipRow = new QHBoxLayout(chip);
        chipRow->setContentsMargins(0, 0, 0, 0);
        chipRow->setSpacing(6);
        // syncCloud takes the chip's first child widget as its Dot, so the Dot must be added
        // before the label.
        chipRow->addWidget(new Dot(chip));
        chipRow->addWidget(
            modeltools::label(names[i], Typography::font(TextStyle::caption), DT::text, chip));
        row->addWidget(chip);
        m_chips[i] = chip;
    }
    card->addContent(chips);
    m_fal = prefswidgets::secureField(QStringLiteral("fal API key"), card);
    m_fal->setObjectName(QStringLiteral("falKeyField"));
    m_eleven = prefswidgets::secureField(QStringLiteral("ElevenLabs API key"), card);
    m_eleven->setObjectName(QStringLiteral("elevenKeyField"));
    m_hf = prefswidgets::secureField(QStringLiteral("Hugging Face token (Stable Audio Open SFX)"),
                                     card);
    m_hf->setObjectName(QStringLiteral("hfKeyField"));
    PrefsState& state = m_actions.state();
    // Each edit is written straight into PrefsState. textEdited ignores setText, so filling the
    // fields never writes back.
    connect(m_fal, &QLineEdit::textEdited, this,
            [&state](const QString& t) { state.falKeyInput = t; });
    connect(m_eleven, &QLineEdit::textEdited, this,
            [&state](const QString& t) { state.elevenKeyInput = t; });
    connect(m_hf, &QLineEdit::textEdited, this,
            [&state](const QString& t) { state.hfKeyInput = t; });
    // The fields start from whatever text the state already holds.
    m_fal->setText(state.falKeyInput);
    m_eleven->setText(state.elevenKeyInput);
    m_hf->setText(state.hfKeyInput);
    for (QLineEdit* f : {m_fal, m_eleven, m_hf}) {
        // A narrow column cuts the longer placeholders; the whole text is in the tip.
        f->setToolTip(f->placeholderText());
        card->addContent(f);
    }
    auto* saveRow = new QWidget(card);
    auto* saveLayout = new QHBoxLayout(saveRow);
    saveLayout->setContentsMargins(0, 0, 0, 0);
    QPushButton* save = modeltools::smallButton(QStringLiteral("Save keys"), saveRow, true);
    save->setObjectName(QStringLiteral("saveCloudKeysButton"));
    saveLayout->addWidget(save);
    saveLayout->addStretch(1);
    card->addContent(saveRow);
    card->addContent(modeltools::label(
        QStringLiteral("fal → Seedance/Kling/Veo video · ElevenLabs → natural voices · HF token → "
                       "high-quality Sound FX (Stable Audio Open; accept its licence on "
                       "huggingface.co first). Keys live only on this machine (.byok.json). "
                       "Blank = keep existing."),
        smallest(), DT::textDim, card, true));
    // Every edit is already in PrefsState, so the button only asks the actions to save.
    connect(save, &QPushButton::clicked, this, [this] { m_actions.saveCloudKeys(); });
    return card;
}

QWidget* PreferencesPanel::outputCard(QWidget* parent) {
    auto* card = new PanelSection(QStringLiteral("Output Folder"), parent);
    card->setObjectName(QStringLiteral("outputCard"));
    m_outputFolder = pathLabel(card);
    m_outputFolder->setObjectName(QStringLiteral("outputFolder"));
    card->addContent(m_outputFolder);
    auto* buttons = new QWidget(card);
    auto* row = new prefswidgets::WrapRow(8, 6, buttons);
    QPushButton* choose = modeltools::smallButton(QStringLiteral("Choose folder…"), buttons);
    choose->setObjectName(QStringLiteral("chooseOutputButton"));
    row->addWidget(choose);
    m_reset = modeltools::smallButton(QStringLiteral("Reset to default"), buttons);
    m_reset->setObjectName(QStringLiteral("resetOutputButton"));
    row->addWidget(m_reset);
    card->addContent(buttons);
    card->addContent(note(QStringLiteral("Generated images are saved here in project folders. "
                                         "Changing this sends new generations to the new folder."),
                          card));
    connect(choose, &QPushButton::clicked, this, [this] {
        // The chosen path becomes the output root. Reset passes an empty string, which syncFolders
        // shows as the default and which hides Reset.
        pickFolder(QStringLiteral("Folder where generated images will be saved"),
                   [this](const QString& path) { m_context.app.setOutputRoot(path); });
    });
    connect(m_reset, &QPushButton::clicked, this,
            [this] { m_context.app.setOutputRoot(QString()); });
    return card;
}

QWidget* PreferencesPanel::modelsCard(QWidget* parent) {
    auto* card = new PanelSection(QStringLiteral("Models Folder (large weights)"), parent);
    card->setObjectName(QStringLiteral("modelsCard"));
    m_modelsFolder = pathLabel(card);
    m_modelsFolder->setObjectName(QStringLiteral("modelsFolder"));
    card->addContent(m_modelsFolder);
    QPushButton* choose = modeltools::smallButton(QStringLiteral("Choose folder…"), card);
    choose->setObjectName(QStringLiteral("chooseModelsButton"));
    card->addContent(choose);
    // Left alignment stops the layout from stretching the button across the card.
    card->contentLayout()->setAlignment(choose, Qt::AlignLeft);
    card->addContent(note(
        QStringLiteral("Where multi-GB model weights download. Put it on an external SSD if your "
                       "computer is low on space. New downloads go here; already-downloaded "
                       "models stay put."),
        card));
    connect(choose, &QPushButton::clicked, this, [this] {
        pickFolder(QStringLiteral("Folder for downloaded model weights (an external SSD works)"),
                   [this](const QString& path) { m_actions.chooseModelsFolder(path); });
    });
    return card;
}

QWidget* PreferencesPanel::civitaiCard(QWidget* parent) {
    auto* card = new PanelSection(QStringLiteral("Civitai Settings"), parent);
    card->setObjectName(QStringLiteral("civitaiCard"));
    auto* line = new QWidget(card);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(modeltools::label(QStringLiteral("Show NSFW Content"),
                                     Typography::font(TextStyle::callout), DT::text, line));
    row->addStretch(1);
    auto* toggle = new prefswidgets::ToggleSwitch(line);
    toggle->setObjectName(QStringLiteral("civitaiNSFWSwitch"));
    toggle->setAccessibleName(QStringLiteral("Show NSFW Content"));
    WindowSettings& settings = m_context.state.settings();
    toggle->setChecked(settings.civitaiNSFW());
    row->addWidget(toggle);
    card->addContent(line);
    card->addContent(note(
        QStringLiteral("Lets adult (NSFW) models be shown and downloaded in Civitai searches."),
        card));
    // A two-way link: toggling writes the setting, and a setting change checks the toggle.
    // setChecked with an unchanged value emits no toggled signal, so the pair does not loop.
    connect(toggle, &QAbstractButton::toggled, &settings, &WindowSettings::setCivitaiNSFW);
    connect(&settings, &WindowSettings::civitaiNSFWChanged, toggle,
            [toggle, &settings] { toggle->setChecked(settings.civitaiNSFW()); });
    return card;
}

QWidget* PreferencesPanel::aboutCard(QWidget* parent) {
    auto* card = new PanelSection(QStringLiteral("About"), parent);
    card->setObjectName(QStringLiteral("aboutCard"));
    m_version = new InfoRow(QStringLiteral("Version"), QString(), card);
    m_modelCount = new InfoRow(QStringLiteral("Model count"), QString(), card);
    m_modelCount->setObjectName(QStringLiteral("modelCountRow"));
    m_storage = new InfoRow(QStringLiteral("Storage"), QString(), card);
    m_storage->setObjectName(QStringLiteral("storageRow"));
    for (InfoRow* r : {m_version, m_modelCount, m_storage}) card->addContent(r);
    auto* buttons = new QWidget(card);
    // Side by side where they fit, else one under the other.
    auto* row = new prefswidgets::WrapRow(8, 6, buttons);
    row->setContentsMargins(0, 2, 0, 0);
    QPushButton* licenses = modeltools::smallButton(QStringLiteral("Open-source licenses"), buttons);
    licenses->setObjectName(QStringLiteral("licensesButton"));
    licenses->setIcon(Icons::icon(QStringLiteral("doc.text"), 12, DT::text));
    QPushButton* tour = modeltools::smallButton(QStringLiteral("Show welcome tour"), buttons);
    tour->setObjectName(QStringLiteral("tourButton"));
    tour->setIcon(Icons::icon(QStringLiteral("questionmark.circle"), 12, DT::text));
    row->addWidget(licenses);
    row->addWidget(tour);
    card->addContent(buttons);
    connect(licenses, &QPushButton::clicked, this,
            [this] { m_context.state.overlays().setShowLicenses(true); });
    connect(tour, &QPushButton::clicked, this,
            [this] { m_context.state.settings().setDidOnboard(false); });
    return card;
}

QString PreferencesPanel::keyringLockedText() {
    // The kelmora:: qualification calls the free function of the same name instead of this member,
    // which would recurse.
    return kelmora::keyringLockedText(QStringLiteral("Preferences"));
}

QString PreferencesPanel::definitionText() {
    QStringList files;
    for (const MCPSetup::Client& client : MCPSetup::clients())
        files << QFileInfo(client.configPath).fileName();
    // Example: config paths ending in a.json and b.json give a.json · b.json · "kelmora".
    return files.join(QStringLiteral(" · ")) + QStringLiteral(" · \"kelmora\"");
}

void PreferencesPanel::syncEngine() {
    const bool online = m_context.engine().online();
    static_cast<Dot*>(m_engineDot)->setColor(online ? DT::green : DT::orange);
    m_engineState->setText(online ? QStringLiteral("Connected") : QStringLiteral("Offline"));
    // Start Engine is offered only while the engine is offline.
    m_start->setVisible(!online);
    m_address->setValue(m_context.engine().base().toString());
}

void PreferencesPanel::syncCloud() {
    const EngineClient& engine = m_context.engine();
    const bool held[3] = {engine.cloudFal(), engine.cloudElevenLabs(), engine.cloudHF()};
    for (int i = 0; i < 3; ++i) {
        // Finds the Dot because it is the chip's first child widget.
        auto* dot = m_chips[i]->findChild<QWidget*>();
        static_cast<Dot*>(dot)->setColor(held[i] ? DT::green : DT::orange);
        // Also records the state on the chip as a dynamic property.
        m_chips[i]->setProperty("held", held[i]);
    }
}

void PreferencesPanel::syncFolders() {
    const QString output = AppContext::outputRoot();
    // Both labels sit in the same column, so the output label's width is used for both. showEvent
    // calls this again once the panel has its real width.
    const int width = m_outputFolder->width();
    setPath(m_outputFolder,
            output.isEmpty() ? QStringLiteral("Default: …/KelmoraPhotoStudio/projects") : output,
            width);
    // An empty root means the default is in use, so there is nothing to reset.
    m_reset->setVisible(!output.isEmpty());
    const QString models = m_actions.state().modelsFolder();
    setPath(m_modelsFolder,
            models.isEmpty() ? QStringLiteral("Default: …/KelmoraPhotoStudio/engine") : models,
            width);
}

void PreferencesPanel::syncAbout() {
    // Example: a selected project named demo gives projects/demo/.
    m_output->setValue(QStringLiteral("projects/") + m_context.model().selectedProject() +
                       QStringLiteral("/"));
    const QString version = QCoreApplication::applicationVersion();
    // An empty application version is shown as a dash.
    m_version->setValue(version.isEmpty() ? QStringLiteral("—") : version);
    m_modelCount->setValue(QString::number(m_context.engine().dtModels().size()));
    m_storage->setValue(AppPaths::projectsRoot());
}

void PreferencesPanel::redetectClients() {
    // An unchanged list leaves the rows alone, so a window activation does not recreate the
    // buttons.
    if (MCPSetup::clients() != m_clientsShown) rebuildClients();
}

void PreferencesPanel::rebuildClients() {
    prefswidgets::clearLayout(m_clients);
    QWidget* host = m_clients->parentWidget();
    // Remembered for redetectClients to compare against.
    m_clientsShown = MCPSetup::clients();
    for (const MCPSetup::Client& client : m_clientsShown) {
        auto* line = new QWidget(host);
        line->setObjectName(QStringLiteral("clientRow_") + client.id);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* dot = new Dot(line);
        dot->setColor(client.installed ? DT::green : DT::textDim);
        row->addWidget(dot);
        row->addWidget(modeltools::label(client.name, Typography::font(TextStyle::callout),
                                         DT::text, line));
        row->addStretch(1);
        QPushButton* connectButton = modeltools::smallButton(
            client.installed ? QStringLiteral("Connect") : QStringLiteral("Not found"), line);
        connectButton->setObjectName(QStringLiteral("connectButton"));
        // A client that is not installed gets a disabled Not found button.
        connectButton->setEnabled(client.installed);
        row->addWidget(connectButton);
        connect(connectButton, &QPushButton::clicked, this,
                [this, client] { m_actions.connectAssistant(client); });
        m_clients->addWidget(line);
    }
    const auto& status = m_actions.state().mcpStatus();
    m_mcpStatus->setText(status.value_or(QString()));
    // The status line is shown only while PrefsState holds a status message.
    m_mcpStatus->setVisible(status.has_value());
}

void PreferencesPanel::refreshKeyCount() {
    // Any count still on its way is about the keys before this change. A hidden panel counts
    // again when it shows, so it leaves the keyring alone until then.
    const quint64 round = ++m_keyRound;
    // The round is bumped even while hidden, so a count in flight is dropped; appeared() counts
    // again on the next show.
    if (isVisible()) showKeyCount(round);
}

QCoro::Task<> PreferencesPanel::showKeyCount(quint64 round) {
    QPointer<PreferencesPanel> self(this);
    // The guard pointer is checked after the await, because the panel may be gone by the time the
    // keyring answers.
    const StoredKeys keys = co_await readStoredKeys(m_context.app.model());
    // An older count answered late says nothing about the keys now.
    if (!self || round != m_keyRound) co_return;
    m_keyCount->setText(
        QStringLiteral("%1/%2 keys set").arg(keys.stored.size()).arg(cloudProviders().size()));
    m_keyringLocked->setVisible(keys.unreadable);
}

void PreferencesPanel::pickFolder(const QString& message, std::function<void(QString)> done) {
    // When m_pickFolder is set, it handles the request instead of the dialog.
    if (m_pickFolder) return m_pickFolder(message, std::move(done));
    auto* dialog = new QFileDialog(window(), message);
    dialog->setObjectName(QStringLiteral("folderDialog"));
    // Deleted when closed, and open() shows it modal to the panel's window without blocking.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
    connect(dialog, &QFileDialog::fileSelected, this,
            [done](const QString& path) {
                // An empty selection never reaches the callback.
                if (!path.isEmpty()) done(path);
            });
    dialog->open();
}

}  // namespace kelmora
