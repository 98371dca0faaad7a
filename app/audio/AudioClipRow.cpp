/*
 * Builds one clip row of the audio library. The play button asks the studio's player to toggle
 * this clip's path, the label shows the file name, and the ellipsis opens a tool menu. Engine
 * tools in that menu call the studio directly; the others emit a signal with the path. Each time
 * the player's playing state changes, the row redraws its play symbol and border.
 */
#include "AudioClipRow.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>

#include "AudioStudio.h"
#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/SymbolButton.h"
#include "app/design/SymbolView.h"
#include "app/design/Typography.h"

namespace kelmora {

AudioClipRow::AudioClipRow(AudioStudio& studio, const QString& path, QWidget* parent)
    : GlassSurface(Shape::rounded(12), parent), m_studio(studio), m_path(path) {
    setObjectName(QStringLiteral("audioClipRow"));
    setFixedHeight(rowHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    m_play = new SymbolButton(QStringLiteral("play.circle.fill"), 26, DT::accent, this);
    m_play->setObjectName(QStringLiteral("audioPlay"));
    connect(m_play, &QAbstractButton::clicked, this, [this] { m_studio.player().toggle(m_path); });
    row->addWidget(m_play);
    row->addWidget(new SymbolView(QStringLiteral("waveform"), 14, DT::textDim, this));
    m_name = new QLabel(fileName(), this);
    // Plain text, so a file name that looks like markup is shown as typed.
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(Typography::system(13));
    m_name->setStyleSheet(QStringLiteral("color: %1;").arg(DT::text.name(QColor::HexArgb)));
    // An ignored horizontal policy with stretch 1 lets a long name shrink into the leftover space
    // instead of widening the row.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_name, 1);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("audioClipTools"));
    buildMenu();
    m_more = new SymbolButton(QStringLiteral("ellipsis"), 14, DT::textDim, this);
    m_more->setObjectName(QStringLiteral("audioClipMenu"));
    m_more->setSide(24);
    connect(m_more, &QAbstractButton::clicked, this, [this] {
        // The menu opens just below the button, aligned to its left edge, in screen coordinates.
        m_menu->popup(m_more->mapToGlobal(QPoint(0, m_more->height())));
    });
    row->addWidget(m_more);

    // Connected before the first sync, so a clip that is already playing shows stop from the
    // start.
    connect(&m_studio.player(), &SoundPlayer::playingChanged, this, &AudioClipRow::sync);
    sync();
}

void AudioClipRow::buildMenu() {
    // Each item carries a 14 px icon in the text colour. Its action runs with the row as context,
    // so the connection ends when the row is destroyed.
    const auto add = [this](const QString& symbol, const QString& label, auto action) {
        QAction* item = m_menu->addAction(Icons::icon(symbol, 14, DT::text), label);
        connect(item, &QAction::triggered, this, action);
    };
    // Sound effects have no speech to work on: the three speech tools are left out for them.
    if (!fileName().startsWith(QLatin1String("sfx_"), Qt::CaseSensitive)) {
        add(QStringLiteral("character.cursor.ibeam"), QStringLiteral("Edit a word"),
            [this] { emit wordEditRequested(m_path); });
        add(QStringLiteral("captions.bubble"), QStringLiteral("Export subtitles (.srt)"),
            [this] { m_studio.exportSRT(m_path); });
        add(QStringLiteral("scissors"), QStringLiteral("Remove filler words (uh, um…)"),
            [this] { m_studio.removeFillers(m_path); });
    }
    add(QStringLiteral("person.crop.rectangle.badge.plus"), QStringLiteral("Make a talking video…"),
        [this] { emit talkingVideoRequested(m_path); });
    add(QStringLiteral("sparkles"), QStringLiteral("Enhance / clean up (Studio Sound)"),
        [this] { m_studio.enhanceVoice(m_path); });
    add(QStringLiteral("waveform.badge.magnifyingglass"),
        QStringLiteral("Auto-level volume (−16 LUFS)"), [this] { m_studio.autoLevel(m_path); });
    add(QStringLiteral("music.note"), QStringLiteral("Add music bed…"),
        [this] { emit musicBedRequested(m_path); });
    add(QStringLiteral("folder"), QStringLiteral("Reveal in file manager"),
        [this] { m_studio.reveal(m_path); });
    add(QStringLiteral("trash"), QStringLiteral("Delete"), [this] { emit deleteRequested(m_path); });
}

QString AudioClipRow::fileName() const {
    return QFileInfo(m_path).fileName();
}

void AudioClipRow::sync() {
    // The player's current item is matched against the bare file name, not the full path. For
    // example, "/clips/take1.wav" counts as playing when the player reports "take1.wav".
    const bool playing = m_studio.player().playing() == fileName();
    m_play->setSymbol(playing ? QStringLiteral("stop.circle.fill")
                              : QStringLiteral("play.circle.fill"));
    setBorder(playing ? DT::accent : DT::stroke, 1);
}

}  // namespace kelmora
