#include "AudioView.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "AudioClipRow.h"
#include "AudioGenerationBar.h"
#include "AudioStudio.h"
#include "AudioWordEditSheet.h"
#include "app/design/CoachBanner.h"
#include "app/design/DT.h"
#include "app/design/SymbolView.h"
#include "app/design/Typography.h"
#include "app/window/WindowContext.h"
#include "engine/core/EngineClient.h"

namespace kelmora {

namespace {

QLabel* text(const QString& s, const QFont& font, const QColor& color, QWidget* parent) {
    auto* l = new QLabel(s, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    return l;
}

void defaultPicker(QWidget* parent, AudioView::Pick kind, std::function<void(QString)> use) {
    const bool portrait = kind == AudioView::Pick::portrait;
    auto* dialog = new QFileDialog(parent->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setWindowModality(Qt::WindowModal);
    if (portrait) {
        dialog->setWindowTitle(QStringLiteral("Pick a portrait to speak this audio"));
        dialog->setNameFilters(
            {QStringLiteral("Images (*.png *.jpg *.jpeg *.heic *.heif *.webp *.tif *.tiff *.bmp "
                            "*.gif *.PNG *.JPG *.JPEG *.HEIC *.HEIF *.WEBP *.TIF *.TIFF *.BMP "
                            "*.GIF)")});
    } else {
        dialog->setWindowTitle(QStringLiteral("Add music bed"));
        dialog->setNameFilters(
            {QStringLiteral("Audio (*.mp3 *.wav *.m4a *.aac *.flac *.ogg *.aiff *.aif *.MP3 "
                            "*.WAV *.M4A *.AAC *.FLAC *.OGG *.AIFF *.AIF)")});
    }
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [use = std::move(use)](const QString& path) {
                         if (!path.isEmpty()) use(path);
                     });
    dialog->open();
}

}  // namespace

AudioView::AudioView(WindowContext& context, QWidget* parent)
    : QWidget(parent), m_pickFile(defaultPicker) {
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
    headerLayout->addWidget(
        text(QStringLiteral("Audio Studio"), Typography::system(18, QFont::Bold), DT::text, header));
    headerLayout->addWidget(text(QStringLiteral("Local AI voices · sentence-by-sentence narration"),
                                 Typography::font(TextStyle::caption), DT::textDim, header));
    column->addWidget(header);

    // The studio's tip.
    auto* tip = new QWidget(this);
    auto* tipLayout = new QVBoxLayout(tip);
    tipLayout->setContentsMargins(22, 0, 22, 8);
    tipLayout->addWidget(new CoachBanner(CoachBanner::audioTip(), tip));
    column->addWidget(tip);

    // Centre: the clip library or the empty state.
    auto* centre = new QWidget(this);
    m_centre = new QStackedLayout(centre);
    m_scroll = new QScrollArea(centre);
    m_scroll->setObjectName(QStringLiteral("audioLibrary"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_list = new QWidget();
    m_list->setAttribute(Qt::WA_TranslucentBackground);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(22, 8, 22, 8);
    m_listLayout->setSpacing(8);
    m_listLayout->addStretch(1);
    m_scroll->setWidget(m_list);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_centre->addWidget(m_scroll);

    m_empty = new QWidget(centre);
    m_empty->setObjectName(QStringLiteral("audioEmpty"));
    auto* emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->setSpacing(12);
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(new SymbolView(QStringLiteral("waveform"), 40, DT::accent, m_empty), 0,
                           Qt::AlignHCenter);
    emptyLayout->addWidget(text(QStringLiteral("No audio yet"), Typography::system(16, QFont::DemiBold),
                                DT::text, m_empty),
                           0, Qt::AlignHCenter);
    QLabel* hint = text(QStringLiteral("Type a script below and press Generate. Kokoro runs fully "
                                       "on this computer — natural, free, private."),
                        Typography::font(TextStyle::callout), DT::textDim, m_empty);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignHCenter);
    hint->setMaximumWidth(440);
    // Centred by stretches rather than an alignment, so the wrapped lines get their height.
    auto* hintRow = new QHBoxLayout;
    hintRow->addStretch(1);
    hintRow->addWidget(hint, 100);
    hintRow->addStretch(1);
    emptyLayout->addLayout(hintRow);
    emptyLayout->addStretch(1);
    m_centre->addWidget(m_empty);
    column->addWidget(centre, 1);

    // The generation bar, inset from the edges.
    auto* barHolder = new QWidget(this);
    auto* barLayout = new QVBoxLayout(barHolder);
    barLayout->setContentsMargins(18, 0, 18, 16);
    m_bar = new AudioGenerationBar(*m_studio, barHolder);
    barLayout->addWidget(m_bar);
    column->addWidget(barHolder);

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
    if (m_confirm) m_confirm->close();
    const QString name = QFileInfo(path).fileName();
    auto* box = new QMessageBox(window());
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(QStringLiteral("Delete this clip?"));
    box->setText(QStringLiteral("Delete this clip?"));
    box->setInformativeText(QLatin1Char('"') + name + QStringLiteral("\" will be permanently deleted."));
    QPushButton* remove = box->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    const QPointer<AudioStudio> studio(m_studio);
    connect(remove, &QPushButton::clicked, this, [studio, path] {
        if (studio) studio->deleteClip(path);
    });
    m_confirm = box;
    box->open();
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

void AudioView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous() || m_shown) return;
    m_shown = true;
    m_studio->appear();
}

void AudioView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous() || !m_shown) return;
    m_shown = false;
    if (m_confirm) m_confirm->close();
    m_studio->reset();
}

void AudioView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), DT::bg);
}

}  // namespace kelmora
