#include "AudioView.h"

#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "AudioClipRow.h"
#include "AudioGenerationBar.h"
#include "AudioStudio.h"
#include "AudioWordEditSheet.h"
#include "app/design/BarLayout.h"
#include "app/design/CoachBanner.h"
#include "app/design/DT.h"
#include "app/design/Typography.h"
#include "app/window/WindowContext.h"
#include "engine/core/EngineClient.h"

namespace kelmora {

namespace {

void defaultPicker(QWidget* parent, AudioView::Pick kind, std::function<void(QString)> use) {
    if (kind == AudioView::Pick::portrait)
        BarLayout::chooseFile(
            parent, QStringLiteral("Pick a portrait to speak this audio"),
            {QStringLiteral("Images (*.png *.jpg *.jpeg *.heic *.heif *.webp *.tif *.tiff *.bmp "
                            "*.gif *.PNG *.JPG *.JPEG *.HEIC *.HEIF *.WEBP *.TIF *.TIFF *.BMP "
                            "*.GIF)")},
            std::move(use));
    else
        BarLayout::chooseFile(
            parent, QStringLiteral("Add music bed"),
            {QStringLiteral("Audio (*.mp3 *.wav *.m4a *.aac *.flac *.ogg *.aiff *.aif *.MP3 "
                            "*.WAV *.M4A *.AAC *.FLAC *.OGG *.AIFF *.AIF)")},
            std::move(use));
}

}  // namespace

AudioView::AudioView(WindowContext& context, QWidget* parent)
    : StudioPage(parent), m_pickFile(defaultPicker) {
    setObjectName(QStringLiteral("audioView"));
    AppContext& app = context.app;
    m_studio = new AudioStudio(
        context.engine(), [&app] { return app.model()->selectedProject(); }, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto* header = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(22, 36, 22, 12);
    headerLayout->setSpacing(2);
    headerLayout->addWidget(BarLayout::label(QStringLiteral("Audio Studio"),
                                             Typography::system(18, QFont::Bold), DT::text, header));
    headerLayout->addWidget(
        BarLayout::label(QStringLiteral("Local AI voices · sentence-by-sentence narration"),
                         TextStyle::caption, DT::textDim, header));
    column->addWidget(header);
    column->addWidget(inset(new CoachBanner(CoachBanner::audioTip()), {22, 0, 22, 8}));

    // Centre: the clip library or the empty state.
    auto* centre = new QWidget(this);
    m_centre = new QStackedLayout(centre);
    m_list = new QWidget();
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(22, 8, 22, 8);
    m_listLayout->setSpacing(8);
    m_listLayout->addStretch(1);
    m_scroll = libraryScroll(QStringLiteral("audioLibrary"), m_list, centre);
    m_centre->addWidget(m_scroll);

    m_empty = new QWidget(centre);
    m_empty->setObjectName(QStringLiteral("audioEmpty"));
    centredMessage(m_empty,
                   {.symbol = QStringLiteral("waveform"),
                    .symbolSize = 40,
                    .symbolColor = DT::accent,
                    .title = QStringLiteral("No audio yet"),
                    .titleFont = Typography::system(16, QFont::DemiBold),
                    .hint = QStringLiteral("Type a script below and press Generate. Kokoro runs "
                                           "fully on this computer — natural, free, private."),
                    .hintFont = Typography::font(TextStyle::callout),
                    .hintWidth = 440},
                   12);
    m_centre->addWidget(m_empty);
    column->addWidget(centre, 1);

    // The generation bar, inset from the edges.
    m_bar = new AudioGenerationBar(*m_studio);
    column->addWidget(inset(m_bar, {18, 0, 18, 16}));

    connect(m_studio, &AudioStudio::audiosChanged, this, &AudioView::rebuildRows);
    connect(m_studio, &AudioStudio::changed, this, &AudioView::syncWordEdit);
    rebuildRows();
}

AudioView::~AudioView() {
    // The sheet belongs to the window but works on this view's studio.
    delete m_sheet;
}

AudioWordEditSheet* AudioView::wordEditSheet() const {
    return m_sheet;
}

QList<AudioClipRow*> AudioView::rows() const {
    return m_list->findChildren<AudioClipRow*>(Qt::FindDirectChildrenOnly);
}

void AudioView::rebuildRows() {
    for (AudioClipRow* row : rows()) {
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }
    const QStringList& clips = m_studio->audios();
    int at = 0;
    for (const QString& path : clips) {
        auto* row = new AudioClipRow(*m_studio, path, m_list);
        connect(row, &AudioClipRow::deleteRequested, this, &AudioView::confirmDelete);
        connect(row, &AudioClipRow::wordEditRequested, m_studio, &AudioStudio::editWords);
        connect(row, &AudioClipRow::talkingVideoRequested, this, &AudioView::startTalkingVideo);
        connect(row, &AudioClipRow::musicBedRequested, this, &AudioView::startMusicBed);
        m_listLayout->insertWidget(at++, row);
    }
    m_centre->setCurrentWidget(clips.isEmpty() ? m_empty : static_cast<QWidget*>(m_scroll));
}

void AudioView::confirmDelete(const QString& path) {
    const QPointer<AudioStudio> studio(m_studio);
    askToDelete(path, QStringLiteral("will be permanently deleted."), [studio, path] {
        if (studio) studio->deleteClip(path);
    });
}

void AudioView::startTalkingVideo(const QString& path) {
    if (m_studio->busy()) return;
    if (!m_studio->engine().cloudFal()) {
        m_studio->setStatus(AudioStudio::talkingVideoKeyMessage());
        return;
    }
    const QPointer<AudioStudio> studio(m_studio);
    m_pickFile(this, Pick::portrait, [studio, path](const QString& picked) {
        if (studio) studio->makeTalkingVideo(path, picked);
    });
}

void AudioView::startMusicBed(const QString& path) {
    if (m_studio->busy()) return;
    const QPointer<AudioStudio> studio(m_studio);
    m_pickFile(this, Pick::music, [studio, path](const QString& picked) {
        if (studio) studio->addMusicBed(path, picked);
    });
}

void AudioView::syncWordEdit() {
    const std::optional<WEItem> item = m_studio->weItem();
    if (m_sheet && (!item || item->id != m_sheet->item())) {
        AudioWordEditSheet* sheet = m_sheet;
        m_sheet = nullptr;
        sheet->dismiss();
        sheet->deleteLater();
    }
    if (item && !m_sheet) {
        m_sheet = new AudioWordEditSheet(*m_studio, item->id, item->url, window());
        m_sheet->open();
    }
}

void AudioView::visitStarted() {
    m_studio->appear();
}

void AudioView::visitEnded() {
    m_studio->reset();
}

}  // namespace kelmora
