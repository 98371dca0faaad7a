/*
 * Builds the audio models panel as a header, a divider and a scrolling column holding the voice
 * rows and the two sound-effect rows, then keeps both in step with shared state. The voice rows
 * are thrown away and rebuilt from the model-tools state whenever its Piper catalogue or its set
 * of voices being downloaded changes, and the sound-effect rows follow the engine's Hugging Face
 * flag. User actions go through the audio flow: the header's refresh and each appearance of the
 * panel call its load, and a row's Get button calls its install for that voice id, whose state
 * changes then come back here as rebuilds.
 */
#include "AudioModelsPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "AudioModelsPanelFlow.h"
#include "ModelToolsArea.h"
#include "ModelToolsState.h"
#include "ModelToolsWidgets.h"
#include "app/design/DT.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/design/SymbolView.h"
#include "app/window/LeftPanelHost.h"
#include "app/window/WindowContext.h"

namespace kelmora {

namespace {

// Small, letter-spaced, dimmed heading shared by the VOICES and SOUND FX sections; each caller
// sets the margins that suit its place in the column.
QLabel* sectionTitle(const QString& text, QWidget* parent) {
    QFont font = Typography::system(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    return modeltools::label(text, font, DT::textDim, parent);
}

// The name over its second line, as both kinds of rows show them.
QVBoxLayout* titleStack(const QString& title, const QString& sub, QWidget* parent) {
    auto* stack = new QVBoxLayout;
    stack->setSpacing(1);
    QLabel* name =
        modeltools::label(title, Typography::system(13, QFont::Medium), DT::text, parent);
    name->setObjectName(QStringLiteral("title"));
    stack->addWidget(name);
    QLabel* second = modeltools::label(sub, Typography::system(10), DT::textDim, parent);
    second->setObjectName(QStringLiteral("subtitle"));
    stack->addWidget(second);
    return stack;
}

// A green filled check sized to the caption2 text style; the one text serves as both accessible
// name and tooltip, "Installed" on voice rows and "Active" on sound rows.
QWidget* installedMark(const QString& accessible, QWidget* parent) {
    auto* mark = new SymbolView(QStringLiteral("checkmark.circle.fill"),
                                Typography::pixelSize(TextStyle::caption2), DT::green, parent);
    mark->setAccessibleName(accessible);
    mark->setToolTip(accessible);
    return mark;
}

// One sound-effect generator: its name, what it offers, and the green check of the one in use.
class SoundRow : public QWidget {
public:
    // Every row starts inactive; syncSoundFX then marks exactly one of the two rows active, since
    // it passes hf to one and !hf to the other.
    SoundRow(const QString& name, const QString& sub, QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 7, 12, 7);
        row->setSpacing(10);
        m_icon = new SymbolView(QStringLiteral("speaker.wave.2"), 13, DT::textDim, this);
        row->addWidget(m_icon);
        row->addLayout(titleStack(name, sub, this), 1);
        m_check = installedMark(QStringLiteral("Active"), this);
        row->addWidget(m_check);
        setActive(false);
    }
    // Swaps the outlined speaker for the filled one and the dim colour for the accent, and mirrors
    // the flag in the widget's "active" dynamic property.
    void setActive(bool active) {
        setProperty("active", active);
        m_icon->setSymbol(active ? QStringLiteral("speaker.wave.2.fill")
                                 : QStringLiteral("speaker.wave.2"));
        m_icon->setColor(active ? DT::accent : DT::textDim);
        // The check keeps its room, so the rows do not shift when the generator changes.
        QSizePolicy keep = m_check->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        m_check->setSizePolicy(keep);
        m_check->setVisible(active);
    }

private:
    SymbolView* m_icon;
    QWidget* m_check;
};

}  // namespace

// The widgets are built first and the signals wired after; rebuildVoices and syncSoundFX then run
// once so the panel shows the current state before any signal arrives.
AudioModelsPanel::AudioModelsPanel(WindowContext& context, ModelToolsServices& services,
                                   QWidget* parent)
    : QWidget(parent), m_context(context), m_state(services.state()), m_flow(services.audio()) {
    setObjectName(QStringLiteral("audioModelsPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new modeltools::ModelPanelHeader(
        QStringLiteral("Audio Models"), [this] { m_flow.load(); }, this);
    layout->addWidget(m_header);
    layout->addWidget(modeltools::divider(this));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Viewport and body both leave their background unfilled so the column's backdrop shows
    // through the scroll area.
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget(scroll);
    body->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);

    QLabel* voices = sectionTitle(QStringLiteral("VOICES"), body);
    voices->setContentsMargins(12, 12, 12, 0);
    stack->addWidget(voices);
    QLabel* intro = modeltools::label(
        QStringLiteral("Download Piper voices for more languages → they appear in the Audio "
                       "voice picker. English/Spanish/French/Italian/Portuguese run on built-in "
                       "Kokoro; any language also via ElevenLabs (cloud)."),
        Typography::font(TextStyle::caption2), DT::textDim, body, true);
    intro->setContentsMargins(12, 0, 12, 0);
    stack->addWidget(intro);
    // A layout of its own for the voice rows, so rebuildVoices can add and drop them between the
    // intro and the rule; once added to stack, its parentWidget is body.
    m_voices = new QVBoxLayout;
    m_voices->setSpacing(6);
    stack->addLayout(m_voices);

    auto* rule = new QWidget(body);
    auto* ruleLayout = new QVBoxLayout(rule);
    ruleLayout->setContentsMargins(0, 8, 0, 8);
    ruleLayout->addWidget(modeltools::divider(rule));
    stack->addWidget(rule);

    QLabel* sound = sectionTitle(QStringLiteral("SOUND FX"), body);
    sound->setContentsMargins(12, 0, 12, 0);
    stack->addWidget(sound);
    // Both sound rows are kept as plain QWidget pointers and cast back to SoundRow in syncSoundFX.
    auto* stable =
        new SoundRow(QStringLiteral("Stable Audio Open"),
                     QStringLiteral("Best quality · needs HF token (Preferences)"), body);
    stable->setObjectName(QStringLiteral("stableAudioOpen"));
    m_stableAudio = stable;
    stack->addWidget(stable);
    auto* ldm = new SoundRow(QStringLiteral("AudioLDM (built-in)"),
                             QStringLiteral("Basic local fallback · no setup"), body);
    ldm->setObjectName(QStringLiteral("audioLDM"));
    m_audioLDM = ldm;
    stack->addWidget(ldm);
    m_footer = modeltools::label(QString(), Typography::font(TextStyle::caption2), DT::textDim,
                                 body, true);
    m_footer->setObjectName(QStringLiteral("soundFXFooter"));
    m_footer->setContentsMargins(12, 0, 12, 14);
    stack->addWidget(m_footer);
    // The stretch keeps the sections packed at the top when the column is taller than its content.
    stack->addStretch(1);
    scroll->setWidget(body);
    // setWidget fills the body; the column's background shows through instead.
    body->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);

    ModelToolsState& state = m_state;
    // Either signal rebuilds every voice row, so one download starting or ending redraws the whole
    // list, not just that voice's row.
    connect(&state, &ModelToolsState::piperCatalogChanged, this, &AudioModelsPanel::rebuildVoices);
    connect(&state, &ModelToolsState::piperDownloadingChanged, this,
            &AudioModelsPanel::rebuildVoices);
    // Any change to the engine's Hugging Face flag re-picks the active sound row and rewrites the
    // footer.
    connect(&context.engine(), &EngineClient::cloudHFChanged, this, &AudioModelsPanel::syncSoundFX);
    rebuildVoices();
    syncSoundFX();
    // The voices and the cloud keys are read once each time the panel appears.
    onLastingShow(this, [this] { m_flow.load(); });
}

// Old rows are deleted with deleteLater while m_voiceRows is cleared at once, so the list then
// holds only the rows built here, one per catalogue entry in catalogue order; an empty catalogue
// leaves the section with just its title and intro.
void AudioModelsPanel::rebuildVoices() {
    for (QWidget* row : m_voiceRows) row->deleteLater();
    m_voiceRows.clear();
    QWidget* body = m_voices->parentWidget();
    const ModelToolsState& state = m_state;
    for (const PiperCatalogItem& voice : state.piperCatalog()) {
        auto* row = new QWidget(body);
        row->setObjectName(QStringLiteral("voiceRow"));
        // The voice id is kept on the row as a property, so a row can be matched to its voice
        // without reading its labels.
        row->setProperty("voiceID", voice.id);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(12, 7, 12, 7);
        layout->setSpacing(10);
        layout->addWidget(new SymbolView(QStringLiteral("waveform"), 13, DT::accent, row));
        layout->addLayout(titleStack(voice.lang, voice.id, row), 1);
        // What the voice is now, installed first: a voice the engine already reports installed
        // shows the check even while its install is still answering.
        if (voice.downloaded) {
            QWidget* mark = installedMark(QStringLiteral("Installed"), row);
            mark->setObjectName(QStringLiteral("installed"));
            layout->addWidget(mark);
        } else if (state.piperDownloading().contains(voice.id)) {
            auto* spinner = new PhyllotaxisSpinner(14, row);
            spinner->setObjectName(QStringLiteral("installing"));
            layout->addWidget(spinner);
        } else {
            QPushButton* get = modeltools::smallButton(QStringLiteral("Get"), row, true);
            get->setObjectName(QStringLiteral("get"));
            // The id is copied into the lambda so the button does not hold a reference into a
            // catalogue that may be replaced by the next reload.
            const QString id = voice.id;
            connect(get, &QPushButton::clicked, this, [this, id] { m_flow.downloadPiper(id); });
            layout->addWidget(get);
        }
        m_voices->addWidget(row);
        m_voiceRows.append(row);
    }
}

// With hf true, Stable Audio Open gets the filled accent speaker and the check, AudioLDM goes dim,
// and the footer names Stable Audio Open; with hf false the roles swap and the footer asks for a
// token in Preferences.
void AudioModelsPanel::syncSoundFX() {
    const bool hf = m_context.engine().cloudHF();
    // The casts hold because the constructor sets both members only to SoundRow objects.
    static_cast<SoundRow*>(m_stableAudio)->setActive(hf);
    static_cast<SoundRow*>(m_audioLDM)->setActive(!hf);
    m_footer->setText(AudioModelsPanelFlow::soundFXFooter(hf));
}

}  // namespace kelmora
