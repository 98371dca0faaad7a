#include "AudioGenerationBar.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "AudioStudio.h"
#include "AudioWidgets.h"
#include "app/design/BarLayout.h"
#include "app/design/DT.h"
#include "app/design/GlassSurface.h"
#include "app/design/GlassTabs.h"
#include "app/design/KeysHandOff.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/design/SymbolButton.h"
#include "app/design/Typography.h"
#include "engine/core/EngineClient.h"

namespace kelmora {

namespace {

using BarLayout::label;
using BarLayout::row;

void pickVoiceSample(QWidget* parent, std::function<void(QString)> use) {
    BarLayout::chooseFile(parent, QStringLiteral("Choose a voice sample"),
                          {QStringLiteral("Audio (*.wav *.mp3 *.m4a *.aac *.flac *.ogg *.aiff "
                                          "*.WAV *.MP3 *.M4A *.AAC *.FLAC *.OGG *.AIFF)")},
                          std::move(use));
}

// The script field's height, unless its placeholder needs more.
constexpr int kTextFieldHeight = 64;

const QString kSfxNote = QStringLiteral(
    "⚠︎ Sound FX currently uses a research (non-commercial) model. For commercial use, add a "
    "Hugging Face token in Preferences → Cloud Video & Voice to switch to Stable Audio Open.");

}  // namespace

AudioGenerationBar::AudioGenerationBar(AudioStudio& studio, QWidget* parent)
    : StudioBar(pickVoiceSample, parent), m_studio(studio) {
    setObjectName(QStringLiteral("audioGenerationBar"));
    build();
    connect(&m_studio, &AudioStudio::changed, this, &AudioGenerationBar::sync);
    EngineClient& engine = m_studio.engine();
    connect(&engine, &EngineClient::cloudElevenLabsChanged, this, &AudioGenerationBar::sync);
    connect(&engine, &EngineClient::cloudHFChanged, this, &AudioGenerationBar::sync);
    sync();
}

void AudioGenerationBar::build() {
    // The card: the bar's whole area.
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    m_glass = new GlassSurface(Shape::rounded(18), this);
    m_glass->setBorder(DT::stroke, 1);
    frame->addWidget(m_glass);
    m_column = new QVBoxLayout(m_glass);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(8);

    // 1. Status line, with a spinner while a job runs.
    QHBoxLayout* statusLayout = nullptr;
    m_statusRow = row(m_glass, statusLayout, 6);
    m_spinner = new PhyllotaxisSpinner(12, m_statusRow);
    statusLayout->addWidget(m_spinner);
    m_status = label(QString(), TextStyle::caption, DT::accent, m_statusRow);
    m_status->setObjectName(QStringLiteral("audioStatus"));
    m_status->setWordWrap(true);
    statusLayout->addWidget(m_status, 1);
    m_column->addWidget(m_statusRow);

    // 2. Mode switch.
    m_mode = new GlassTabs(m_glass);
    m_mode->setObjectName(QStringLiteral("audioMode"));
    m_mode->setItems({{QStringLiteral("speech"), QStringLiteral("Speech")},
                      {QStringLiteral("dialogue"), QStringLiteral("Dialogue")},
                      {QStringLiteral("sfx"), QStringLiteral("Sound FX")},
                      {QStringLiteral("music"), QStringLiteral("Music 🎵")}});
    m_mode->setFixedWidth(340);
    connect(m_mode, &GlassTabs::activated, this,
            [this](const QVariant& v) { m_studio.setAudioMode(v.toString()); });
    m_column->addWidget(m_mode, 0, Qt::AlignHCenter);

    // 3. Dialogue speakers: one chip each, wrapping onto more rows when they do not fit.
    m_speakerChips = new AudioWrapRow(8, m_glass);
    m_speakerChips->setObjectName(QStringLiteral("audioSpeakers"));
    m_column->addWidget(m_speakerChips);

    // 4. Sound-effects licence note.
    m_sfxNote = label(kSfxNote, TextStyle::caption, DT::deepOrange, m_glass);
    m_sfxNote->setWordWrap(true);
    m_column->addWidget(m_sfxNote);

    // 5. Script field.
    m_text = new QPlainTextEdit(m_glass);
    m_text->setObjectName(QStringLiteral("audioText"));
    // Tab moves on to the next control: a tab character would be read aloud.
    m_text->setTabChangesFocus(true);
    m_text->setFont(Typography::system(14));
    m_text->setFixedHeight(kTextFieldHeight);
    // Its height follows its width: the field holds the whole of its placeholder.
    m_text->viewport()->installEventFilter(this);
    m_text->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; "
                                         "border-radius: 10px; padding: 8px; color: %3; }")
                              .arg(DT::card.name(QColor::HexArgb), DT::stroke.name(QColor::HexArgb),
                                   DT::text.name(QColor::HexArgb)));
    connect(m_text, &QPlainTextEdit::textChanged, this,
            [this] { m_studio.setText(m_text->toPlainText()); });
    m_column->addWidget(m_text);

    // 6. Bottom row: the mode's controls, then Cancel and Generate at the right end. The
    // controls move to a row of their own when they do not fit beside the buttons.
    QHBoxLayout* controlsRow = nullptr;
    m_controlsRow = row(m_glass, controlsRow, 12);
    m_column->addWidget(m_controlsRow);
    QWidget* bottom = row(m_glass, m_bottom, 12);
    m_column->addWidget(bottom);
    m_controls = row(bottom, m_controlsLayout, 12);

    // Speech: the engine tabs, then the rest of the speech controls, side by side or the rest
    // on a line of its own below the tabs when even a row to themselves is too narrow.
    m_speech = new TwoLineGroup(12, m_controls);
    QHBoxLayout* speech = m_speech->second();
    QWidget* rest = m_speech->secondHalf();
    m_engine = new GlassTabs(m_speech->firstHalf());
    m_engine->setObjectName(QStringLiteral("audioEngine"));
    m_engine->setItems({{QStringLiteral("local"), QStringLiteral("Local")},
                        {QStringLiteral("clone"), QStringLiteral("Clone")},
                        {QStringLiteral("chatterbox"), QStringLiteral("Türkçe/DE ✨")},
                        {QStringLiteral("elevenlabs"), QStringLiteral("ElevenLabs")}});
    m_engine->setFixedWidth(320);
    connect(m_engine, &GlassTabs::activated, this,
            [this](const QVariant& v) { m_studio.setVoiceEngine(v.toString()); });
    m_speech->first()->addWidget(m_engine);
    m_voice = new AudioMenuButton(200, rest);
    m_voice->setObjectName(QStringLiteral("audioVoice"));
    connect(m_voice, &AudioMenuButton::picked, &m_studio, &AudioStudio::setVoice);
    speech->addWidget(m_voice);
    m_cloneRef = new AudioLinkButton(QStringLiteral("waveform.badge.mic"),
                                     QStringLiteral("Reference voice (5–10s)…"), rest);
    m_cloneRef->setObjectName(QStringLiteral("audioCloneReference"));
    connect(m_cloneRef, &QAbstractButton::clicked, this, [this] {
        pickFile([this](const QString& path) { m_studio.useCloneReference(path); });
    });
    speech->addWidget(m_cloneRef);
    m_cloneClear = new SymbolButton(QStringLiteral("xmark.circle.fill"), 13, DT::textDim, rest);
    connect(m_cloneClear, &QAbstractButton::clicked, &m_studio, &AudioStudio::clearCloneRef);
    speech->addWidget(m_cloneClear);
    m_cloneEngine = new GlassTabs(rest);
    m_cloneEngine->setItems({{QStringLiteral("f5"), QStringLiteral("Local · EN/ZH")},
                             {QStringLiteral("elevenlabs"), QStringLiteral("ElevenLabs")}});
    m_cloneEngine->setFixedWidth(190);
    m_cloneEngine->setToolTip(QStringLiteral("Local F5 = English/Chinese only, free · ElevenLabs "
                                             "= all languages incl. Turkish (cloud key)"));
    connect(m_cloneEngine, &GlassTabs::activated, this,
            [this](const QVariant& v) { m_studio.setCloneEngine(v.toString()); });
    speech->addWidget(m_cloneEngine);
    m_cbLang = new AudioMenuButton(120, rest);
    m_cbLang->setToolTip(
        QStringLiteral("Commercial-safe multilingual voice (MIT). Turkish/German + 21 more."));
    connect(m_cbLang, &AudioMenuButton::picked, &m_studio, &AudioStudio::setCbLang);
    speech->addWidget(m_cbLang);
    m_cbRef = new AudioLinkButton(QStringLiteral("waveform.badge.mic"),
                                  QStringLiteral("Voice (optional)"), rest);
    m_cbRef->setToolTip(QStringLiteral("Optional 5–10s reference clip to clone that voice"));
    connect(m_cbRef, &QAbstractButton::clicked, this, [this] {
        pickFile([this](const QString& path) { m_studio.useChatterboxReference(path); });
    });
    speech->addWidget(m_cbRef);
    m_cbClear = new SymbolButton(QStringLiteral("xmark.circle.fill"), 13, DT::textDim, rest);
    connect(m_cbClear, &QAbstractButton::clicked, &m_studio, &AudioStudio::clearCbRef);
    speech->addWidget(m_cbClear);
    m_cbSetUp = new AudioLinkButton(QStringLiteral("arrow.down.circle"),
                                    QStringLiteral("Set up (~2.6 GB, one time)"), rest);
    m_cbSetUp->setObjectName(QStringLiteral("audioChatterboxSetUp"));
    m_cbSetUp->setColor(DT::accent);
    m_cbSetUp->setToolTip(
        QStringLiteral("Downloads the local commercial multilingual voice model once."));
    connect(m_cbSetUp, &QAbstractButton::clicked, &m_studio, &AudioStudio::setUpChatterbox);
    speech->addWidget(m_cbSetUp);
    m_elHint = label(QStringLiteral("Add an ElevenLabs key in Preferences"), TextStyle::caption,
                     DT::deepOrange, rest);
    m_elHint->setObjectName(QStringLiteral("audioElevenLabsNote"));
    speech->addWidget(m_elHint);
    m_elVoice = new AudioMenuButton(180, rest);
    connect(m_elVoice, &AudioMenuButton::picked, &m_studio, &AudioStudio::setElVoiceId);
    speech->addWidget(m_elVoice);
    m_perSentence = new QCheckBox(QStringLiteral("Sentence-by-sentence"), rest);
    m_perSentence->setFont(Typography::font(TextStyle::caption2));
    m_perSentence->setToolTip(QStringLiteral("One clip per sentence instead of one long clip"));
    connect(m_perSentence, &QCheckBox::toggled, &m_studio, &AudioStudio::setPerSentence);
    speech->addWidget(m_perSentence);
    m_controlsLayout->addWidget(m_speech);

    // Dialogue.
    m_speakerCount = label(QString(), TextStyle::caption2, DT::textDim, m_controls);
    m_controlsLayout->addWidget(m_speakerCount);

    // Sound effects: 2–30 s without steps (the slider counts hundredths).
    QHBoxLayout* sfx = nullptr;
    m_sfx = row(m_controls, sfx, 6);
    sfx->addWidget(label(QStringLiteral("Length"), TextStyle::caption2, DT::textDim, m_sfx));
    m_sfxSlider = new QSlider(Qt::Horizontal, m_sfx);
    m_sfxSlider->setRange(200, 3000);
    m_sfxSlider->setFixedWidth(130);
    connect(m_sfxSlider, &QSlider::valueChanged, this,
            [this](int v) { m_studio.setSfxDuration(v / 100.0); });
    sfx->addWidget(m_sfxSlider);
    m_sfxReadout = label(QString(), TextStyle::caption2, DT::textDim, m_sfx);
    m_sfxReadout->setFixedWidth(26);
    sfx->addWidget(m_sfxReadout);
    m_controlsLayout->addWidget(m_sfx);

    // Music: 10–120 s in steps of 5 (the slider counts steps).
    QHBoxLayout* music = nullptr;
    m_music = row(m_controls, music, 6);
    music->addWidget(label(QStringLiteral("Length"), TextStyle::caption2, DT::textDim, m_music));
    m_musicSlider = new QSlider(Qt::Horizontal, m_music);
    m_musicSlider->setRange(2, 24);
    m_musicSlider->setFixedWidth(120);
    connect(m_musicSlider, &QSlider::valueChanged, this,
            [this](int v) { m_studio.setMusicDuration(v * 5.0); });
    music->addWidget(m_musicSlider);
    m_musicReadout = label(QString(), TextStyle::caption2, DT::textDim, m_music);
    m_musicReadout->setFixedWidth(30);
    music->addWidget(m_musicReadout);
    m_musicSetUp = new AudioLinkButton(QStringLiteral("arrow.down.circle"),
                                       QStringLiteral("Set up (~15 GB, one time)"), m_music);
    m_musicSetUp->setObjectName(QStringLiteral("audioMusicSetUp"));
    m_musicSetUp->setColor(DT::accent);
    m_musicSetUp->setToolTip(
        QStringLiteral("Downloads ACE-Step — local, commercial-safe music generation."));
    connect(m_musicSetUp, &QAbstractButton::clicked, &m_studio, &AudioStudio::setUpMusic);
    music->addWidget(m_musicSetUp);
    m_controlsLayout->addWidget(m_music);

    m_bottom->addWidget(m_controls);
    m_controlsMove = MovableGroup(m_controls, m_bottom, m_controlsRow);
    m_bottom->addStretch(1);
    m_cancel = new AudioCapsuleButton(QStringLiteral("xmark.circle.fill"),
                                      QStringLiteral("Cancel"), DT::alpha(QColor(Qt::red), 0.85),
                                      14, bottom);
    m_cancel->setObjectName(QStringLiteral("audioCancel"));
    m_cancel->setToolTip(
        QStringLiteral("Stop after the current clip (sentence-by-sentence) or stop waiting"));
    connect(m_cancel, &QAbstractButton::clicked, &m_studio, &AudioStudio::cancel);
    m_bottom->addWidget(m_cancel);
    m_generate = new AudioCapsuleButton(QStringLiteral("waveform.badge.plus"),
                                        QStringLiteral("Generate"), DT::accent, 18, bottom);
    m_generate->setObjectName(QStringLiteral("audioGenerate"));
    connect(m_generate, &QAbstractButton::clicked, &m_studio, &AudioStudio::generate);
    m_bottom->addWidget(m_generate);
}

QString AudioGenerationBar::placeholder() const {
    const QString mode = m_studio.audioMode();
    if (mode == QLatin1String("sfx"))
        return QStringLiteral("Describe a sound…  birds chirping, rain on a window, ocean waves, "
                              "city traffic");
    if (mode == QLatin1String("music"))
        return QStringLiteral("Describe the music…  upbeat corporate, lofi hip hop study beats, "
                              "cinematic trailer, warm acoustic");
    if (mode == QLatin1String("dialogue"))
        return QStringLiteral("Anna: Hey, did you see the new launch?\nBen: Yes! It looks "
                              "amazing.\n(one line per turn — Name: text)");
    return QStringLiteral("Type the script…  (each sentence becomes its own clip when enabled)");
}

void AudioGenerationBar::syncSpeakers() {
    const QStringList speakers = m_studio.audioMode() == QLatin1String("dialogue")
                                     ? m_studio.dialogueSpeakers()
                                     : QStringList{};
    m_speakerChips->setVisible(!speakers.isEmpty());
    QList<AudioMenuButton::Entry> entries;
    for (const AudioVoiceRules::VoiceGroup& g : m_studio.voicesByLang()) {
        entries.append({g.lang, {}, {}});
        for (const QString& v : g.voices) entries.append({{}, v, AudioVoiceRules::shortName(v)});
    }
    // The chips are made again only when the speakers change; their menus follow every change.
    if (speakers != m_shownSpeakers) {
        m_shownSpeakers = speakers;
        for (QWidget* old : m_speakerChips->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        for (const QString& speaker : speakers) {
            auto* chip = new QWidget(m_speakerChips);
            chip->setObjectName(QStringLiteral("audioSpeakerChip"));
            chip->setAttribute(Qt::WA_StyledBackground);
            chip->setStyleSheet(QStringLiteral("QWidget#audioSpeakerChip { background: %1; "
                                               "border-radius: 6px; }")
                                    .arg(DT::card.name(QColor::HexArgb)));
            auto* chipLayout = new QHBoxLayout(chip);
            chipLayout->setContentsMargins(6, 3, 6, 3);
            chipLayout->setSpacing(4);
            chipLayout->addWidget(
                label(speaker + QLatin1Char(':'), TextStyle::caption2, DT::accent, chip));
            auto* menu = new AudioMenuButton(130, chip);
            menu->setProperty("speaker", speaker);
            connect(menu, &AudioMenuButton::picked, this, [this, speaker](const QString& v) {
                m_studio.setSpeakerVoice(speaker, v);
            });
            chipLayout->addWidget(menu);
            chip->show();
        }
        m_speakerChips->relayout();
    }
    for (AudioMenuButton* menu : m_speakerChips->findChildren<AudioMenuButton*>()) {
        const QString speaker = menu->property("speaker").toString();
        menu->setEntries(entries, m_studio.speakerVoice(speaker));
    }
}

void AudioGenerationBar::sync() {
    const AudioStudio& s = m_studio;
    const EngineClient& engine = m_studio.engine();
    const QString mode = s.audioMode();
    const QString voiceEngine = s.voiceEngine();

    m_statusRow->setVisible(s.status().has_value());
    m_status->setText(s.status().value_or(QString()));
    m_spinner->setVisible(s.busy());
    m_mode->setSelection(mode);
    syncSpeakers();
    m_sfxNote->setVisible(mode == QLatin1String("sfx") && !engine.cloudHF());
    if (m_text->toPlainText() != s.text()) {
        const QSignalBlocker block(m_text);
        m_text->setPlainText(s.text());
    }
    const QString hint = placeholder();
    if (m_text->placeholderText() != hint) {
        m_text->setPlaceholderText(hint);
        // The editor repaints only when its placeholder appears or goes, so a new placeholder
        // over an empty field would otherwise keep showing the old one.
        m_text->viewport()->update();
        fitTextField();
    }

    const bool speech = mode != QLatin1String("dialogue") && mode != QLatin1String("sfx") &&
                        mode != QLatin1String("music");
    m_speech->setVisible(speech);
    m_speakerCount->setVisible(mode == QLatin1String("dialogue"));
    m_sfx->setVisible(mode == QLatin1String("sfx"));
    m_music->setVisible(mode == QLatin1String("music"));

    // Speech engine controls.
    m_engine->setSelection(voiceEngine);
    const bool clone = voiceEngine == QLatin1String("clone");
    const bool chatterbox = voiceEngine == QLatin1String("chatterbox");
    const bool eleven = voiceEngine == QLatin1String("elevenlabs");
    const bool local = !clone && !chatterbox && !eleven;
    m_voice->setVisible(local);
    if (local) {
        QList<AudioMenuButton::Entry> entries;
        for (const AudioVoiceRules::VoiceGroup& g : s.voicesByLang()) {
            entries.append({g.lang, {}, {}});
            for (const QString& v : g.voices)
                entries.append({{}, v, AudioVoiceRules::shortName(v)});
        }
        m_voice->setEntries(entries, s.voice());
    }
    m_cloneRef->setVisible(clone);
    m_cloneRef->setTitle(s.cloneRefName().isEmpty() ? QStringLiteral("Reference voice (5–10s)…")
                                                    : s.cloneRefName());
    m_cloneRef->setColor(s.cloneRef() ? DT::accent : DT::textDim);
    m_cloneClear->setVisible(clone && s.cloneRef().has_value());
    m_cloneEngine->setVisible(clone);
    m_cloneEngine->setSelection(s.cloneEngine());
    m_cbLang->setVisible(chatterbox);
    if (chatterbox) {
        QList<AudioMenuButton::Entry> langs;
        for (const AudioVoiceRules::ChatterboxLanguage& l : AudioVoiceRules::cbLangs())
            langs.append({{}, l.code, l.name});
        m_cbLang->setEntries(langs, s.cbLang());
    }
    m_cbRef->setVisible(chatterbox && s.cbInstalled());
    m_cbRef->setTitle(s.cbRefName().isEmpty() ? QStringLiteral("Voice (optional)")
                                              : s.cbRefName());
    m_cbRef->setColor(s.cbRef() ? DT::accent : DT::textDim);
    m_cbClear->setVisible(chatterbox && s.cbInstalled() && s.cbRef().has_value());
    m_cbSetUp->setVisible(chatterbox && !s.cbInstalled());
    // Where no ElevenLabs voice can be chosen, the menu's place says why (Generate waits for
    // one): a key to add, the list loading, a failed load, a key without voices.
    const std::optional<QString> elNote = eleven ? s.elVoicesNote() : std::nullopt;
    m_elHint->setVisible(elNote.has_value());
    if (elNote) {
        m_elHint->setText(*elNote);
        const QString css = BarLayout::colorCss(
            s.loadingVoices() && engine.cloudElevenLabs() ? DT::textDim : DT::deepOrange);
        if (m_elHint->styleSheet() != css) m_elHint->setStyleSheet(css);
    }
    m_elVoice->setVisible(eleven && engine.cloudElevenLabs() && !s.elVoices().isEmpty());
    if (eleven && engine.cloudElevenLabs()) {
        QList<AudioMenuButton::Entry> voices;
        for (const ElVoice& v : s.elVoices())
            voices.append({{}, v.id.value_or(QString()), v.name.value_or(QStringLiteral("Voice"))});
        m_elVoice->setEntries(voices, s.elVoiceId());
    }
    m_perSentence->setVisible(!clone && !chatterbox);
    {
        const QSignalBlocker block(m_perSentence);
        m_perSentence->setChecked(s.perSentence());
    }

    const qsizetype speakers = s.dialogueSpeakers().size();
    m_speakerCount->setText(QString::number(speakers) + QStringLiteral(" speaker") +
                            (speakers == 1 ? QString() : QStringLiteral("s")) +
                            QStringLiteral(" · assign voices above"));
    {
        const QSignalBlocker block(m_sfxSlider);
        m_sfxSlider->setValue(int(std::lround(s.sfxDuration() * 100)));
    }
    m_sfxReadout->setText(QString::number(qint64(s.sfxDuration())) + QLatin1Char('s'));
    {
        const QSignalBlocker block(m_musicSlider);
        m_musicSlider->setValue(int(std::lround(s.musicDuration() / 5)));
    }
    m_musicReadout->setText(QString::number(qint64(s.musicDuration())) + QLatin1Char('s'));
    m_musicSetUp->setVisible(!s.musicInstalled());

    m_cancel->setVisible(s.busy());
    m_generate->setTitle(s.busy() ? QStringLiteral("Generating…") : QStringLiteral("Generate"));
    const bool can = s.canGenerate();
    // A press gave Generate the keys; as the run turns it off they go back to the text, not on
    // to the next control, where a stray Space would press it.
    if (!can) KeysHandOff::away(m_generate, m_text);
    m_generate->setEnabled(can);
    m_generate->setFill(can ? DT::accent : DT::alpha(DT::accent, 0.4));
    place();
}

void AudioGenerationBar::fitTextField() {
    // The placeholder is the only word on how a script is written (the dialogue's third line
    // gives the form of a turn), so the field shows all of it rather than cutting it off at its
    // bottom edge. The height depends on the mode alone, not on what is typed, so the field
    // does not jump when the first letter replaces the placeholder.
    QWidget* viewport = m_text->viewport();
    const int margin = int(m_text->document()->documentMargin());
    // The placeholder shows in an empty field, which has no scroll bar: measured without one, the
    // height does not change as a long script brings the bar in and takes it out again.
    const QScrollBar* bar = m_text->verticalScrollBar();
    const int width = viewport->width() + (bar->isVisible() ? bar->width() : 0) - margin;
    if (width <= 0) return;
    const QRect text = QFontMetrics(viewport->font())
                           .boundingRect(QRect(0, 0, width, QWIDGETSIZE_MAX),
                                         Qt::AlignTop | Qt::TextWordWrap, placeholder());
    const int frame = m_text->height() - viewport->height();
    const int height = std::max(kTextFieldHeight, frame + margin + text.height() + margin);
    if (m_text->minimumHeight() != height || m_text->maximumHeight() != height)
        m_text->setFixedHeight(height);
}

bool AudioGenerationBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_text->viewport() && event->type() == QEvent::Resize) fitTextField();
    return StudioBar::eventFilter(watched, event);
}

void AudioGenerationBar::placeControls() {
    // The controls share the bottom row with the buttons while they fit; on a narrow window they
    // take a row of their own above them, so nothing is squeezed below its label.
    const int available = width() - 32;
    const int buttons = m_generate->sizeHint().width() +
                        (m_cancel->isVisibleTo(this) ? m_cancel->sizeHint().width() + 12 : 0);
    m_controlsMove.place(BarLayout::lineWidth(m_controls) + 12 + buttons > available);
    m_speech->fit(available);
    // The rows re-lay their controls only on a posted layout request, so until then a control
    // just shown would keep the room of the one it replaces while the measure above already
    // counted its whole width: lay the speech controls out for the new state at once.
    for (QWidget* half : {m_speech->firstHalf(), m_speech->secondHalf()}) half->layout()->activate();
}

}  // namespace kelmora
