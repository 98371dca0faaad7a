#include "AudioClipRow.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>

#include "AudioStudio.h"
#include "app/canvas/FileReveal.h"
#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/SymbolButton.h"
#include "app/design/SymbolView.h"
#include "app/design/Typography.h"

namespace kelmora {

AudioClipRow::AudioClipRow(AudioStudio& studio, const QString& path, QWidget* parent)
    : GlassSurface(Shape::rounded(12), parent), m_studio(studio), m_path(path) {
    setObjectName(QStringLiteral("audioClipRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    m_play = new SymbolButton(QStringLiteral("play.circle.fill"), 26, DT::accent, this);
    m_play->setObjectName(QStringLiteral("audioPlay"));
    connect(m_play, &QAbstractButton::clicked, this, [this] { m_studio.player().toggle(m_path); });
    row->addWidget(m_play);
    row->addWidget(new SymbolView(QStringLiteral("waveform"), 14, DT::textDim, this));
    m_name = new QLabel(fileName(), this);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(Typography::system(13));
    m_name->setStyleSheet(QStringLiteral("color: %1;").arg(DT::text.name(QColor::HexArgb)));
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_name, 1);

    m_menu = new QMenu(this);
    QAction* reveal = m_menu->addAction(Icons::icon(QStringLiteral("folder"), 14, DT::text),
                                        QStringLiteral("Reveal in file manager"));
    connect(reveal, &QAction::triggered, this, [this] { FileReveal::show(m_path); });
    QAction* remove = m_menu->addAction(Icons::icon(QStringLiteral("trash"), 14, DT::text),
                                        QStringLiteral("Delete"));
    connect(remove, &QAction::triggered, this, [this] { emit deleteRequested(m_path); });
    m_more = new SymbolButton(QStringLiteral("ellipsis"), 14, DT::textDim, this);
    m_more->setObjectName(QStringLiteral("audioClipMenu"));
    m_more->setSide(24);
    connect(m_more, &QAbstractButton::clicked, this, [this] {
        m_menu->popup(m_more->mapToGlobal(QPoint(0, m_more->height())));
    });
    row->addWidget(m_more);

    connect(&m_studio.player(), &SoundPlayer::playingChanged, this, &AudioClipRow::sync);
    sync();
}

QString AudioClipRow::fileName() const {
    return QFileInfo(m_path).fileName();
}

void AudioClipRow::sync() {
    const bool playing = m_studio.player().playing() == fileName();
    m_play->setSymbol(playing ? QStringLiteral("stop.circle.fill")
                              : QStringLiteral("play.circle.fill"));
    setBorder(playing ? DT::accent : DT::stroke, 1);
}

}  // namespace kelmora
