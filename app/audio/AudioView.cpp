/*
 * Builds the audio studio page: a header, the tip banner, a stacked centre that shows either a
 * clip list filled lazily or an empty state, and the generation bar, all around an AudioStudio
 * parented to this page. The studio's audiosChanged signal resets one row slot per clip, and
 * scrolling makes rows only in or near view. Its changed signal opens, replaces or closes the
 * word-edit sheet to match the studio's current item. Row actions go through confirmDelete,
 * startTalkingVideo and startMusicBed, which use a replaceable file picker and reach the studio
 * only through QPointer guards. Project changes reach the studio only while the page is visible.
 */
#include "AudioView.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <utility>

#include "AudioClipRow.h"
#include "AudioGenerationBar.h"
#include "AudioStudio.h"
#include "AudioWordEditSheet.h"
#include "app/design/BarLayout.h"
#include "app/design/CoachBanner.h"
#include "app/design/DT.h"
#include "app/design/SymbolButton.h"
#include "app/design/Typography.h"
#include "app/video/MediaPlayer.h"
#include "app/window/WindowContext.h"
#include "engine/core/EngineClient.h"

namespace kelmora {

namespace {

// The clip column's padding and the room between its rows.
constexpr int kSide = 22, kEnd = 8, kGap = 8;
// Distance between row tops, so row i's top is at kEnd + i * kPitch, and the list's height for n
// rows is 2 * kEnd + n * kPitch - kGap, with no gap after the last row.
constexpr int kPitch = AudioClipRow::rowHeight + kGap;
// How far beyond the view rows are made ahead of scrolling.
constexpr int kAhead = 2 * kPitch;

// The default file picker. Each extension is listed in both cases so that upper-case file names
// match the filter too.
void pickPortraitOrMusic(QWidget* parent, AudioView::Pick kind, std::function<void(QString)> use) {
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
    : StudioPage(parent), m_pickFile(pickPortraitOrMusic) {
    setObjectName(QStringLiteral("audioView"));
    AppContext& app = context.app;
    // The project comes from a lambda, so the studio reads the model's selection each time it
    // asks, not once here.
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
    // The column keeps the whole list's height; its rows are made as they come into view.
    m_list = new QWidget();
    m_scroll = libraryScroll(QStringLiteral("audioLibrary"), m_list, centre);
    // Hooks followRows to the scroll area, so rows are made as the user scrolls.
    followView(m_scroll, [this] { followRows(); });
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

    // A project chosen anywhere (the Projects panel included) shows its clips at once; a studio
    // not shown lists the folder when its next visit starts.
    auto bindModel = [this, &app] {
        // The previous connection is dropped first, so a replaced model leaves no connection to
        // the old one and none is doubled.
        disconnect(m_projectConnection);
        m_projectConnection =
            connect(app.model().get(), &StudioModel::selectedProjectChanged, this, [this] {
                if (isVisible()) m_studio->projectSwitched();
            });
    };
    connect(&app, &AppContext::modelChanged, this, [this, bindModel] {
        bindModel();
        // After a model swap, the new model's selection is applied at once if the page is showing.
        if (isVisible()) m_studio->projectSwitched();
    });
    bindModel();

    // Quitting stops a run or a clip tool where it stands (a script read sentence by sentence
    // keeps only the clips made so far): the user is asked first.
    const QPointer<AudioStudio> studio(m_studio);
    // Raises the question only while the studio still exists and is busy; nullopt lets quitting go
    // ahead.
    context.state.quitChecks().add([studio]() -> std::optional<QString> {
        if (!studio || !studio->busy()) return std::nullopt;
        return quitQuestionText;
    });

    connect(m_studio, &AudioStudio::audiosChanged, this, &AudioView::rebuildRows);
    connect(m_studio, &AudioStudio::changed, this, &AudioView::syncWordEdit);
    rebuildRows();
}

AudioView::~AudioView() {
    // The sheet belongs to the window but works on this view's studio.
    delete m_sheet;
    // The library goes while the rows it follows are still known: nothing it reports while
    // going reaches a half-destroyed view.
    delete m_scroll;
}

AudioWordEditSheet* AudioView::wordEditSheet() const {
    return m_sheet;
}

QList<AudioClipRow*> AudioView::rows() const {
    QList<AudioClipRow*> made;
    for (AudioClipRow* row : m_rows)
        if (row) made.append(row);
    return made;
}

void AudioView::rebuildRows() {
    // Old rows are hidden and taken off m_list before their deferred deletion, so they neither
    // show nor sit among the list's children until they go.
    for (AudioClipRow* row : std::as_const(m_rows)) {
        if (!row) continue;
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }
    const QStringList& clips = m_studio->audios();
    // Every slot starts empty; followRows makes the rows that are in or near view.
    m_rows = QList<AudioClipRow*>(clips.size(), nullptr);
    const int count = int(clips.size());
    // Example: with 3 clips the height is 16 + 3 * (rowHeight + 8) - 8, which is 3 * rowHeight +
    // 32.
    m_list->setFixedHeight(count == 0 ? 0 : 2 * kEnd + count * kPitch - kGap);
    m_centre->setCurrentWidget(clips.isEmpty() ? m_empty : static_cast<QWidget*>(m_scroll));
    // A clip that was not listed before (a job's result, newest first, so at the top) is
    // scrolled into view; a first listing starts at the top anyway.
    const QSet<QString> before = std::exchange(m_listed, QSet<QString>(clips.begin(), clips.end()));
    if (!before.isEmpty()) {
        for (int i = 0; i < count; ++i) {
            // Only the first clip in list order that was missing before is scrolled to.
            if (before.contains(clips[i])) continue;
            scrollToRow(i);
            break;
        }
    }
    followRows();
}

void AudioView::scrollToRow(int index) {
    QScrollBar* bar = m_scroll->verticalScrollBar();
    const int top = kEnd + index * kPitch;
    const int bottom = top + AudioClipRow::rowHeight;
    const int view = m_scroll->viewport()->height();
    // A row above the view is scrolled to its top margin. A row below it is brought in with
    // ensureVisible, aimed at the row's middle with half a row plus kEnd of margin, so the whole
    // row and its padding show. A row already in view causes no scroll.
    if (top - kEnd < bar->value())
        bar->setValue(top - kEnd);
    else if (bottom + kEnd > bar->value() + view)
        m_scroll->ensureVisible(kSide, top + AudioClipRow::rowHeight / 2, 0,
                                AudioClipRow::rowHeight / 2 + kEnd);
}

void AudioView::followRows() {
    const QStringList& clips = m_studio->audios();
    // The slots and the listing differ in count until rebuildRows has run; nothing is placed until
    // then.
    if (m_rows.size() != clips.size()) return;
    const int width = std::max(0, m_list->width() - 2 * kSide);
    const auto [top, bottom] = nearView(m_scroll, kAhead);
    // Slot indices covering the widened range, clamped to the list. With no clips, last is -1 and
    // nothing is made.
    const int first = std::max(0, (top - kEnd) / kPitch);
    const int last = std::min(int(m_rows.size()) - 1, (bottom - kEnd) / kPitch);
    bool made = false;
    for (int i = first; i <= last; ++i) {
        if (m_rows[i]) continue;
        auto* row = new AudioClipRow(*m_studio, clips[i], m_list);
        connect(row, &AudioClipRow::deleteRequested, this, &AudioView::confirmDelete);
        // Word editing goes straight to the studio; the sheet follows from the studio's changed
        // signal.
        connect(row, &AudioClipRow::wordEditRequested, m_studio, &AudioStudio::editWords);
        connect(row, &AudioClipRow::talkingVideoRequested, this, &AudioView::startTalkingVideo);
        connect(row, &AudioClipRow::musicBedRequested, this, &AudioView::startMusicBed);
        m_rows[i] = row;
        made = true;
    }
    AudioClipRow* previous = nullptr;
    // Every made row is placed on each call, so a change in the list's width reaches all of them.
    for (int i = 0; i < m_rows.size(); ++i) {
        AudioClipRow* row = m_rows[i];
        if (!row) continue;
        row->setGeometry(kSide, kEnd + i * kPitch, width, AudioClipRow::rowHeight);
        // Tab goes through the rows in list order, whenever each was made.
        if (made) {
            if (previous) QWidget::setTabOrder(previous->menuButton(), row->playButton());
            QWidget::setTabOrder(row->playButton(), row->menuButton());
        }
        row->show();
        previous = row;
    }
}

void AudioView::confirmDelete(const QString& path) {
    const QPointer<AudioStudio> studio(m_studio);
    // The QPointer keeps the confirmation from reaching a studio that has gone before the user
    // answers.
    askToDelete(path, QStringLiteral("will be permanently deleted."), [studio, path] {
        if (studio) studio->deleteClip(path);
    });
}

void AudioView::startTalkingVideo(const QString& path) {
    // Busy and the key are checked before the dialog opens; makeTalkingVideo checks them again,
    // because the state may change while the dialog is open.
    if (m_studio->busy()) return;
    if (!m_studio->engine().cloudFal()) {
        m_studio->refuseTalkingVideo();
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
    // A sheet whose item is gone or differs is closed. m_sheet is cleared before dismiss, so
    // anything dismiss sets off already sees no sheet.
    if (m_sheet && (!item || item->id != m_sheet->item())) {
        AudioWordEditSheet* sheet = m_sheet;
        m_sheet = nullptr;
        sheet->dismiss();
        sheet->deleteLater();
    }
    if (item && !m_sheet) {
        // The sheet is parented to the window, not to this view, which is why the destructor
        // deletes it.
        m_sheet = new AudioWordEditSheet(*m_studio, item->id, item->url, window());
        m_sheet->open();
    }
}

void AudioView::visitStarted() {
    MediaPlayer::warmUp(this);
    m_studio->appear();
}

void AudioView::visitEnded() {
    // Resets the studio; the next visitStarted lists the folder again through appear.
    m_studio->reset();
}

}  // namespace kelmora
