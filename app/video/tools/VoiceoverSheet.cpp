/*
 * Builds the voiceover sheet and keeps its controls in two-way step with the voiceover state held
 * by VideoClipTools. Each control writes its change straight to the tools. sync reads every value
 * back whenever the tools emit voiceoverChanged or the engine's ElevenLabs availability changes.
 * follow shows one window-modal dialog, built by framed, when the tools name a clip and closes it
 * when they stop. Closing the dialog by any route calls closeVoiceover. The choices live in the
 * tools, so a fresh sheet built on each opening shows them again.
 */
#include "app/video/tools/VoiceoverSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/audio/AudioWidgets.h"
#include "app/character/CharacterWidgets.h"
#include "app/design/DT.h"
#include "app/design/LiftEffect.h"
#include "app/design/SheetFrame.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/video/tools/VideoClipTools.h"
#include "engine/core/EngineClient.h"

namespace kelmora {

namespace {

// A titled picker: "Voice" beside its menu, at a fixed width.
QWidget* titledPicker(QComboBox* box, int width, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* title = new QLabel(QStringLiteral("Voice"), row);
    title->setFont(Typography::font(TextStyle::body));
    Theme::setTextColor(title, DT::text);
    layout->addWidget(title);
    layout->addWidget(box, 1);
    // The fixed width lets sync size the stacked slot to whichever picker it shows (210 for the
    // local voices, 230 for the cloud ones).
    row->setFixedWidth(width);
    return row;
}

}  // namespace

VoiceoverSheet::VoiceoverSheet(VideoClipTools& tools, QWidget* parent)
    : QWidget(parent), m_tools(tools) {
    setObjectName(QStringLiteral("voiceoverContent"));
    QVBoxLayout* column = SheetFrame::column(this);
    SheetFrame::addTitle(column, titleText, this);
    SheetFrame::addAbout(column, aboutText, this);

    m_script = new QPlainTextEdit(this);
    m_script->setObjectName(QStringLiteral("voiceoverScript"));
    m_script->setFont(Typography::font(TextStyle::body));
    m_script->setTabChangesFocus(true);
    m_script->setFixedHeight(110);
    m_script->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_script->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 8px;"
                       " padding: 6px; color: %3; }")
            .arg(DT::card.name(QColor::HexArgb), DT::stroke.name(QColor::HexArgb),
                 DT::text.name(QColor::HexArgb)));
    // The text is filled before textChanged is connected, so this first fill is not written back
    // to the tools.
    m_script->setPlainText(tools.voScript());
    // Each keystroke stores the whole script in the tools; that emits voiceoverChanged, and sync's
    // comparison keeps it from setting the same text back and moving the cursor.
    connect(m_script, &QPlainTextEdit::textChanged, this,
            [this] { m_tools.setVoScript(m_script->toPlainText()); });
    column->addWidget(m_script);

    // Labels and values pair by position; only the value reaches setVoEngine, and sync treats
    // exactly "elevenlabs" as the cloud engine.
    m_engine = new character::SegmentedPicker(
        {QStringLiteral("Local (free)"), QStringLiteral("ElevenLabs (natural)")},
        {QStringLiteral("local"), QStringLiteral("elevenlabs")}, this);
    m_engine->setObjectName(QStringLiteral("voiceoverEngine"));
    connect(m_engine, &character::SegmentedPicker::chosen, this,
            [this](const QString& value) { m_tools.setVoEngine(value); });
    column->addWidget(m_engine);

    auto* voiceRow = new QHBoxLayout;
    voiceRow->setContentsMargins(0, 0, 0, 0);
    voiceRow->setSpacing(14);
    // Page order is relied on by sync: 0 is the local picker, 1 the cloud picker, 2 the key hint.
    m_voiceSlot = new QStackedWidget(this);
    m_voiceSlot->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_localVoice = new QComboBox(this);
    m_localVoice->setObjectName(QStringLiteral("voiceoverLocalVoice"));
    // Each item's data equals its text, so sync can find the stored voice with findData.
    for (const QString& voice : VideoClipTools::voices()) m_localVoice->addItem(voice, voice);
    // Listening to activated, not currentIndexChanged, means only a user's pick is written back;
    // sync's setCurrentIndex calls do not echo into the tools.
    connect(m_localVoice, &QComboBox::activated, this, [this](int index) {
        m_tools.setVoVoice(m_localVoice->itemData(index).toString());
    });
    m_voiceSlot->addWidget(titledPicker(m_localVoice, 210, m_voiceSlot));
    m_cloudVoice = new QComboBox(this);
    m_cloudVoice->setObjectName(QStringLiteral("voiceoverCloudVoice"));
    // This matters most here, because sync clears and refills this box on every call, which moves
    // its current index without any choice being made.
    connect(m_cloudVoice, &QComboBox::activated, this, [this](int index) {
        m_tools.setVoCloudVoiceId(m_cloudVoice->itemData(index).toString());
    });
    m_voiceSlot->addWidget(titledPicker(m_cloudVoice, 230, m_voiceSlot));
    m_keyHint = new QLabel(keyHintText, this);
    m_keyHint->setObjectName(QStringLiteral("voiceoverKeyHint"));
    m_keyHint->setFont(Typography::font(TextStyle::caption));
    Theme::setTextColor(m_keyHint, DT::orange);
    m_voiceSlot->addWidget(m_keyHint);
    voiceRow->addWidget(m_voiceSlot);
    m_captions = new QCheckBox(QStringLiteral("Burn captions"), this);
    m_captions->setObjectName(QStringLiteral("voiceoverCaptions"));
    // toggled also fires when sync calls setChecked; the tools then receive the value they already
    // hold.
    connect(m_captions, &QCheckBox::toggled, this, [this](bool on) { m_tools.setVoCaptions(on); });
    voiceRow->addWidget(m_captions);
    voiceRow->addStretch(1);
    column->addLayout(voiceRow);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    buttons->addStretch(1);
    m_cancel = SheetFrame::cancelButton(QStringLiteral("voiceoverCancel"), this);
    PressableStyle(0.94).apply(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_tools.closeVoiceover(); });
    buttons->addWidget(m_cancel);
    m_generate = new AudioCapsuleButton(QStringLiteral("waveform"), QStringLiteral("Generate"),
                                        DT::accent, 16, this);
    m_generate->setObjectName(QStringLiteral("voiceoverGenerate"));
    connect(m_generate, &QAbstractButton::clicked, this, [this] {
        // With no clip named, Generate does nothing.
        if (const auto clip = m_tools.voClip()) m_tools.addVoiceover(*clip);
    });
    buttons->addWidget(m_generate);
    column->addLayout(buttons);

    connect(&tools, &VideoClipTools::voiceoverChanged, this, &VoiceoverSheet::sync);
    connect(&tools.engine(), &EngineClient::cloudElevenLabsChanged, this, &VoiceoverSheet::sync);
    // The first sync sets the engine, the voice page and the Generate state before the sheet is
    // shown.
    sync();
    m_script->setFocus();
}

void VoiceoverSheet::sync() {
    // Comparing first avoids replacing the text while the user types, which would reset the
    // cursor.
    if (m_script->toPlainText() != m_tools.voScript()) m_script->setPlainText(m_tools.voScript());
    m_engine->setValue(m_tools.voEngine());
    // A voice not in the list gives findData -1, which leaves the picker with no selection.
    m_localVoice->setCurrentIndex(m_localVoice->findData(m_tools.voVoice()));

    // The cloud list is rebuilt on every sync; a voice with no name is shown as "Voice", and one
    // with no id stores an empty string.
    m_cloudVoice->clear();
    for (const ElVoice& voice : m_tools.voCloudVoices())
        m_cloudVoice->addItem(voice.name.value_or(QStringLiteral("Voice")),
                              voice.id.value_or(QString()));
    m_cloudVoice->setCurrentIndex(m_cloudVoice->findData(m_tools.voCloudVoiceId()));

    const bool cloud = m_tools.voEngine() == QLatin1String("elevenlabs");
    // For example, engine "elevenlabs" with no ElevenLabs available shows page 2, the key hint;
    // engine "local" always shows page 0.
    m_voiceSlot->setCurrentIndex(!cloud ? 0 : m_tools.engine().cloudElevenLabs() ? 1 : 2);
    // The slot is as wide as what it shows, so the checkbox follows right after it.
    const QWidget* shown = m_voiceSlot->currentWidget();
    // A QStackedWidget would otherwise take the size of its largest page, leaving a gap before the
    // checkbox when the narrower page shows.
    m_voiceSlot->setFixedWidth(std::max(shown->minimumWidth(), shown->sizeHint().width()));
    m_captions->setChecked(m_tools.voCaptions());

    const bool ready = m_tools.canNarrate();
    m_generate->setEnabled(ready);
    // A disabled Generate is drawn with the accent colour at 40% alpha.
    m_generate->setFill(ready ? DT::accent : DT::alpha(DT::accent, 0.4));
}

QDialog* VoiceoverSheet::framed(VideoClipTools& tools, QWidget* window) {
    QDialog* sheet =
        SheetFrame::dialog(window, QStringLiteral("voiceoverSheet"), kWidth, titleText);
    sheet->layout()->addWidget(new VoiceoverSheet(tools, sheet));
    return sheet;
}

void VoiceoverSheet::follow(VideoClipTools& tools, QWidget* window) {
    // The QPointer is shared, so every call of the lambda sees the same dialog, and the pointer
    // turns null by itself if that dialog is destroyed.
    auto open = std::make_shared<QPointer<QDialog>>();
    QObject::connect(&tools, &VideoClipTools::voiceoverChanged, window, [&tools, window, open] {
        // The tools no longer name a clip, so any open sheet is closed.
        if (!tools.voClip()) {
            if (*open) (*open)->close();
            return;
        }
        // One sheet at a time; later changes reach the open sheet through its own sync.
        if (*open) return;
        QDialog* sheet = framed(tools, window);
        // Closing by Escape or the frame's button is the same as Cancel.
        QObject::connect(sheet, &QDialog::finished, &tools, [&tools, open] {
            *open = nullptr;
            // The pointer is cleared before closeVoiceover, so any voiceoverChanged that
            // closeVoiceover emits finds no dialog to close a second time.
            tools.closeVoiceover();
        });
        *open = sheet;
        // QDialog::open shows the sheet window-modal and returns at once.
        sheet->open();
    });
}

}  // namespace kelmora
