/*
 * Builds and drives the bar of controls for making a video in a VideoStudio: start and last-frame
 * images, the prompt, provider and model menus, motion or aspect, local or cloud length settings,
 * and Generate with its progress and Cancel. Each control's signal calls a VideoStudio setter or
 * action. The studio's changed signal runs sync(), which reads the studio's whole state back into
 * the controls, holding back the signals of those whose setters would echo the value to the
 * studio. Thumbnails load in coroutines tagged with a generation number, so a load for a path that
 * has since changed is dropped. placeControls chooses from the visible widths whether the settings
 * sit beside the prompt, on a row of their own, or on two lines.
 */
#include "VideoGenerationBar.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "DigitLabel.h"
#include "VideoRules.h"
#include "VideoStudio.h"
#include "app/audio/AudioWidgets.h"
#include "app/design/BarLayout.h"
#include "app/design/DT.h"
#include "app/design/GlassSurface.h"
#include "app/design/GlassTabs.h"
#include "app/design/ImageCache.h"
#include "app/design/KeysHandOff.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/design/SymbolButton.h"
#include "app/design/SymbolView.h"
#include "app/design/Typography.h"
#include "engine/core/EngineClient.h"

namespace kelmora {

namespace {

// The Cancel capsule's fill, a translucent red set apart from Generate's accent.
const QColor kStopRed = QColor::fromRgbF(1.0f, 0.231f, 0.188f, 0.85f);

using BarLayout::colorCss;
using BarLayout::label;
using BarLayout::row;

// The file chooser given to StudioBar. It offers the listed image types through
// BarLayout::chooseFile and passes the chosen path to `use`; the image buttons below hand that
// path to the studio.
void defaultPicker(QWidget* parent, std::function<void(QString)> use) {
    BarLayout::chooseFile(parent, QStringLiteral("Choose an image"),
                          {QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp *.gif *.tif "
                                          "*.tiff *.heic *.PNG *.JPG *.JPEG *.WEBP)")},
                          std::move(use));
}

// The picture scaled to fill 38 × 30 and clipped to a corner of 5; none for a null picture.
QPixmap thumbnail(const QImage& image, qreal dpr) {
    if (image.isNull()) return {};
    // The box is in device pixels: at a ratio of 2 it is 76 × 60. setDevicePixelRatio at the end
    // makes it draw as 38 × 30 logical pixels.
    const QSize box(qRound(38 * dpr), qRound(30 * dpr));
    // Expanding covers the whole box, so one side overshoots: at a ratio of 1, a 1920 × 1080
    // picture becomes about 53 × 30.
    const QImage filled =
        image.scaled(box, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmap out(box);
    // Transparent so that the corners left outside the rounded clip stay see-through.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(box)), 5 * dpr, 5 * dpr);
    p.setClipPath(clip);
    // Centres the overshoot so equal amounts are cut from each side: for a width of 53, x = (38 −
    // 53) / 2 = −7.5.
    p.drawImage(QPointF((box.width() - filled.width()) / 2.0, (box.height() - filled.height()) / 2.0),
                filled);
    p.end();
    out.setDevicePixelRatio(dpr);
    return out;
}

// The length control: a typed count goes to the nearest count on its grid (9, 13 … 121), as
// the arrows only ever give.
class LengthStepper : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    // Qt calls this when typed text is interpreted, so the snapped count, not the raw one, becomes
    // the value and is what valueChanged reports.
    int valueFromText(const QString& text) const override {
        return VideoRules::snapFrames(QSpinBox::valueFromText(text));
    }
};

// Minutes and zero-padded seconds, rounded down: 75400 ms gives "1:15". Minutes are not wrapped
// into hours, so 3700000 ms gives "61:40".
QString elapsedText(qint64 ms) {
    const qint64 s = ms / 1000;
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

// The widgets are built first because sync and syncModels write into them. The last two calls fill
// them from the studio's current state before any change signal arrives.
VideoGenerationBar::VideoGenerationBar(VideoStudio& studio, QWidget* parent)
    : StudioBar(defaultPicker, parent), m_studio(studio) {
    setObjectName(QStringLiteral("videoGenerationBar"));
    build();
    connect(&m_studio, &VideoStudio::changed, this, &VideoGenerationBar::sync);
    EngineClient& engine = m_studio.engine();
    connect(&engine, &EngineClient::dtModelsChanged, this, &VideoGenerationBar::syncModels);
    // The tick only refreshes the text. m_busyFor holds the start, so a late tick still shows the
    // true elapsed time. sync starts and stops the tick as the studio turns busy.
    m_tick = new QTimer(this);
    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, [this] {
        m_elapsed->setText(elapsedText(m_busyFor.elapsed()));
    });
    syncModels();
    sync();
}

// A 46 × 38 box with the 38 × 30 picture at its lower left and a 16 × 16 remove button over its
// upper right corner, overlapping the picture by 8 pixels each way. The label and the button go
// back through the reference parameters so the caller can keep them in its members.
QWidget* VideoGenerationBar::makeThumb(bool tail, QLabel*& image, SymbolButton*& remove) {
    auto* box = new QWidget(this);
    box->setFixedSize(46, 38);
    image = new QLabel(box);
    image->setGeometry(0, 8, 38, 30);
    remove = new SymbolButton(QStringLiteral("xmark.circle.fill"), 11, Qt::white, box);
    remove->setPlate(QColor(0, 0, 0, 153), 8);
    remove->setSide(16);
    remove->setGeometry(30, 0, 16, 16);
    remove->setToolTip(tail ? QStringLiteral("Remove the last frame")
                            : QStringLiteral("Remove the start image"));
    box->setToolTip(tail ? QStringLiteral("Last frame — the clip morphs from the start image to "
                                          "this (Kling/Veo).")
                         : QStringLiteral("Start image (image-to-video)"));
    return box;
}

// A status caption sits above a glass panel. The panel holds the main row (images, prompt,
// settings, Generate) and a second row the settings can move into. Here the widgets are only
// created and connected; most of their values and visibility are left to sync.
void VideoGenerationBar::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_status = label(QString(), TextStyle::caption, DT::accent, this);
    m_status->setObjectName(QStringLiteral("videoStatus"));
    // Wraps so that a long status grows the caption downward instead of widening the bar.
    m_status->setWordWrap(true);
    column->addWidget(m_status);

    m_glass = new GlassSurface(Shape::rounded(18), this);
    m_glass->setBorder(DT::stroke, 1);
    auto* glassColumn = new QVBoxLayout(m_glass);
    glassColumn->setContentsMargins(16, 12, 16, 12);
    glassColumn->setSpacing(10);
    auto* main = new QWidget(m_glass);
    m_row = new QHBoxLayout(main);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(12);
    glassColumn->addWidget(main);
    QHBoxLayout* settingsRow = nullptr;
    // The row's layout comes back through settingsRow. The row stays empty until the settings
    // group is moved into it.
    m_settingsRow = row(m_glass, settingsRow, 12);
    glassColumn->addWidget(m_settingsRow);
    column->addWidget(m_glass);

    // 1. Start image.
    m_startPick = new SymbolButton(QStringLiteral("photo.badge.plus"), 16, DT::textDim, main);
    m_startPick->setObjectName(QStringLiteral("videoStartImage"));
    m_startPick->setToolTip(QStringLiteral("Animate a start image (image-to-video)"));
    connect(m_startPick, &QAbstractButton::clicked, this, [this] {
        // The bar does not show the file itself: showThumb, run from sync, reads the path from the
        // studio.
        pickFile([this](const QString& path) { m_studio.applyStartImage(path); });
    });
    m_row->addWidget(m_startPick);
    m_startThumb = makeThumb(false, m_startImage, m_startRemove);
    m_startThumb->setParent(main);
    connect(m_startRemove, &QAbstractButton::clicked, this, [this] { m_studio.clearStartImage(); });
    m_row->addWidget(m_startThumb);

    // 2. The arrow and the last frame (cloud with a start image).
    QHBoxLayout* tailLayout = nullptr;
    // The arrow, pick button and thumbnail share one widget, so sync can hide all three at once
    // when there is no last frame to offer.
    m_tailSlot = row(main, tailLayout, 12);
    m_tailArrow =
        new SymbolView(QStringLiteral("arrow.right"), Typography::pixelSize(TextStyle::caption2),
                       DT::textDim, m_tailSlot);
    m_tailArrow->setObjectName(QStringLiteral("videoTailArrow"));
    tailLayout->addWidget(m_tailArrow);
    m_tailPick = new SymbolButton(QStringLiteral("photo.badge.plus.fill"), 16, DT::textDim, m_tailSlot);
    m_tailPick->setObjectName(QStringLiteral("videoTailImage"));
    m_tailPick->setToolTip(QStringLiteral("Optional last frame: first→last keyframe (Kling/Veo i2v)."));
    connect(m_tailPick, &QAbstractButton::clicked, this, [this] {
        pickFile([this](const QString& path) { m_studio.applyTailImage(path); });
    });
    tailLayout->addWidget(m_tailPick);
    m_tailThumb = makeThumb(true, m_tailImage, m_tailRemove);
    m_tailThumb->setParent(m_tailSlot);
    connect(m_tailRemove, &QAbstractButton::clicked, this, [this] { m_studio.clearTailImage(); });
    tailLayout->addWidget(m_tailThumb);
    m_row->addWidget(m_tailSlot);

    // 3, 4. The sparkles and the prompt.
    m_row->addWidget(new SymbolView(QStringLiteral("sparkles"), 14, DT::accent, main));
    m_prompt = new QLineEdit(main);
    m_prompt->setObjectName(QStringLiteral("videoPrompt"));
    m_prompt->setFrame(false);
    m_prompt->setFont(Typography::system(14));
    m_prompt->setMinimumWidth(160);
    m_prompt->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; }")
                                .arg(DT::text.name(QColor::HexArgb)));
    // textEdited fires only for the user's edits, not for setText, so sync writing the prompt back
    // does not call setPrompt again.
    connect(m_prompt, &QLineEdit::textEdited, this, [this](const QString& t) { m_studio.setPrompt(t); });
    // Return in the prompt starts a generation as the Generate button does; whether a run may
    // start is left to generate().
    connect(m_prompt, &QLineEdit::returnPressed, this, [this] { m_studio.generate(); });
    m_row->addWidget(m_prompt, 1);

    // 5 to 8: the settings, beside the prompt or on their own row; on a row of their own that
    // is still too narrow, the motion or aspect and the provider's settings go on a second line.
    m_settings = new TwoLineGroup(12, main);
    QHBoxLayout* settings = m_settings->first();
    QWidget* models = m_settings->firstHalf();
    // The starting tab comes from the studio. activated passes the user's choice to setProvider,
    // and sync's setSelection keeps the tabs in step afterwards.
    m_provider = new GlassTabs(GlassTabs::itemsOf<QString>({{QStringLiteral("local"), QStringLiteral("Local")},
                                                           {QStringLiteral("cloud"), QStringLiteral("Cloud ✨")}}),
                               m_studio.provider(), models);
    m_provider->setObjectName(QStringLiteral("videoProvider"));
    m_provider->setFixedWidth(130);
    m_provider->setToolTip(QStringLiteral("Local: free and private, but slower and less realistic. "
                                          "Cloud: runs on fal (Seedance, Kling, Veo) — cinematic "
                                          "and fast, needs your key."));
    connect(m_provider, &GlassTabs::activated, this,
            [this](const QVariant& v) { m_studio.setProvider(v.toString()); });
    settings->addWidget(m_provider);

    m_localModel = new AudioMenuButton(140, models);
    m_localModel->setObjectName(QStringLiteral("videoLocalModel"));
    connect(m_localModel, &AudioMenuButton::picked, this,
            [this](const QString& v) { m_studio.setModelCkpt(v); });
    settings->addWidget(m_localModel);
    // An orange note of one line with its symbol, the whole advice in its tooltip.
    const auto note = [&](const char* name, const QString& symbol, const QString& tip,
                          QLabel*& label) {
        // `settings` is captured by reference, so each note goes into whichever line it names when
        // the lambda is called; both notes below are made while it names the first line.
        QHBoxLayout* line = nullptr;
        QWidget* box = row(models, line, 4);
        box->setObjectName(QString::fromLatin1(name) + QStringLiteral("Box"));
        box->setToolTip(tip);
        line->addWidget(new SymbolView(symbol, 11, DT::deepOrange, box));
        label = new QLabel(box);
        label->setObjectName(QString::fromLatin1(name));
        label->setFont(Typography::system(11, QFont::DemiBold));
        label->setStyleSheet(colorCss(DT::deepOrange));
        line->addWidget(label);
        settings->addWidget(box);
        return box;
    };
    m_localNoteBox = note(
        "videoLocalModelNote", QStringLiteral("arrow.down.circle"),
        QStringLiteral("Local video needs a downloaded video model (Models → Video). Or choose "
                       "Cloud ✨ to generate on fal with your key."),
        m_localNote);
    m_falKeyBox = note("videoFalKey", QStringLiteral("key.fill"),
                       QStringLiteral("Cloud video needs a fal API key. Set it in Preferences → "
                                      "Cloud Video & Voice — Seedance Lite is very cheap."),
                       m_falKey);
    // The key note's text is fixed here; the local note's text comes from the studio in sync.
    m_falKey->setText(QStringLiteral("Set a fal key in Preferences"));
    m_cloudModel = new AudioMenuButton(190, models);
    m_cloudModel->setObjectName(QStringLiteral("videoCloudModel"));
    QList<AudioMenuButton::Entry> cloudEntries;
    // The cloud menu lists VideoRules' fixed models, unlike the local menu, which syncModels fills
    // from the studio's list.
    for (const VideoRules::CloudVidModel& m : VideoRules::cloudModels())
        cloudEntries.append({QString(), m.id, m.label});
    m_cloudModel->setEntries(cloudEntries, m_studio.cloudModel());
    connect(m_cloudModel, &AudioMenuButton::picked, this,
            [this](const QString& v) { m_studio.setCloudModel(v); });
    settings->addWidget(m_cloudModel);

    // 7. Motion (local, with a start image) or the aspect.
    settings = m_settings->second();
    QWidget* tuning = m_settings->secondHalf();
    QHBoxLayout* motion = nullptr;
    m_motionBox = row(tuning, motion, 6);
    motion->addWidget(label(QStringLiteral("Motion"), TextStyle::caption2, DT::textDim, m_motionBox));
    m_motion = new QSlider(Qt::Horizontal, m_motionBox);
    m_motion->setObjectName(QStringLiteral("videoMotion"));
    // The slider works in thousandths: 150 to 600 gives a motion of 0.15 to 0.6 through v /
    // 1000.0, and sync converts back with qRound(motion * 1000).
    m_motion->setRange(150, 600);
    m_motion->setFixedWidth(90);
    m_motion->setToolTip(QStringLiteral("Low = faithful to the image, high = more motion"));
    connect(m_motion, &QSlider::valueChanged, this,
            [this](int v) { m_studio.setMotion(v / 1000.0); });
    motion->addWidget(m_motion);
    settings->addWidget(m_motionBox);
    QHBoxLayout* aspect = nullptr;
    m_aspectBox = row(tuning, aspect, 2);
    m_aspectBox->setObjectName(QStringLiteral("videoAspect"));
    m_aspectBox->setFixedWidth(110);
    m_aspectBox->setToolTip(QStringLiteral("Aspect ratio"));
    // Each button keeps its key in the "value" property, which sync and aspectButton compare with
    // the studio's aspect. A click only calls setAspect; the check, colour and plate are redrawn
    // in sync.
    m_aspect = new QButtonGroup(this);
    const std::pair<QString, QString> aspects[] = {{QStringLiteral("land"), QStringLiteral("rectangle")},
                                                   {QStringLiteral("port"), QStringLiteral("rectangle.portrait")},
                                                   {QStringLiteral("square"), QStringLiteral("square")}};
    for (const auto& entry : aspects) {
        const QString value = entry.first, symbol = entry.second;
        auto* b = new SymbolButton(symbol, 14, DT::textDim, m_aspectBox);
        b->setObjectName(QStringLiteral("videoAspect_") + value);
        b->setProperty("value", value);
        b->setCheckable(true);
        b->setSide(34);
        b->setToolTip(QStringLiteral("Aspect ratio"));
        m_aspect->addButton(b);
        aspect->addWidget(b);
        // `value` is captured by copy because the loop's variables end with each pass.
        connect(b, &QAbstractButton::clicked, this, [this, value] { m_studio.setAspect(value); });
    }
    settings->addWidget(m_aspectBox);

    // 8. Local settings.
    QHBoxLayout* local = nullptr;
    m_local = row(tuning, local, 6);
    local->addWidget(label(QStringLiteral("Length"), TextStyle::caption2, DT::textDim, m_local));
    m_frames = new LengthStepper(m_local);
    m_frames->setObjectName(QStringLiteral("videoLength"));
    m_frames->setRange(VideoRules::minFrames, VideoRules::maxFrames);
    m_frames->setSingleStep(VideoRules::frameStep);
    // A typed count is taken (and put on the grid) when it is finished, not at each key.
    m_frames->setKeyboardTracking(false);
    m_frames->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    m_frames->setFixedWidth(56);
    // With keyboard tracking off, typing reaches setFrames once, when the entry is finished,
    // already snapped by LengthStepper.
    connect(m_frames, &QSpinBox::valueChanged, this, [this](int v) { m_studio.setFrames(v); });
    local->addWidget(m_frames);
    m_seconds = new DigitLabel(m_local);
    m_seconds->setObjectName(QStringLiteral("videoLengthSeconds"));
    const QFont digits = Typography::font(TextStyle::caption2);
    m_seconds->setFont(digits);
    m_seconds->setFixedWidth(30);
    local->addWidget(m_seconds);
    m_smooth = new QCheckBox(QStringLiteral("Smooth"), m_local);
    m_smooth->setObjectName(QStringLiteral("videoSmooth"));
    m_smooth->setFont(Typography::font(TextStyle::caption2));
    m_smooth->setStyleSheet(colorCss(DT::text));
    m_smooth->setToolTip(
        QStringLiteral("Interpolate to 2× fps (full-res, faster than generating every frame)"));
    connect(m_smooth, &QCheckBox::toggled, this, [this](bool on) { m_studio.setSmooth(on); });
    local->addWidget(m_smooth);
    // The smoothing button: "AI" with the sparkles while the tool is installed (pressing it does
    // nothing), else "AI ↓" with the download symbol, which installs it.
    m_rifeOn = new AudioLinkButton(QStringLiteral("sparkles"), QStringLiteral("AI"), m_local);
    m_rifeOn->setObjectName(QStringLiteral("videoSmoothingOn"));
    m_rifeOn->setFont(Typography::system(9, QFont::DemiBold));
    m_rifeOn->setColor(DT::accent);
    m_rifeOn->setToolTip(
        QStringLiteral("AI smoothing (RIFE) is on — real synthesized in-between "
                       "frames, sharper than optical flow"));
    local->addWidget(m_rifeOn);
    m_rife =
        new AudioLinkButton(QStringLiteral("arrow.down.circle"), QStringLiteral("AI ↓"), m_local);
    m_rife->setObjectName(QStringLiteral("videoSmoothing"));
    m_rife->setFont(Typography::system(9, QFont::DemiBold));
    m_rife->setColor(DT::textDim);
    m_rife->setToolTip(
        QStringLiteral("Enable AI smoothing (RIFE) — real in-between frames "
                       "instead of optical-flow warping. One-time ~36 MB."));
    connect(m_rife, &QAbstractButton::clicked, this, [this] { m_studio.installRife(); });
    local->addWidget(m_rife);
    settings->addWidget(m_local);

    // 8. Cloud settings.
    QHBoxLayout* cloud = nullptr;
    m_cloud = row(tuning, cloud, 6);
    cloud->addWidget(label(QStringLiteral("Duration"), TextStyle::caption2, DT::textDim, m_cloud));
    m_duration = new QSpinBox(m_cloud);
    m_duration->setObjectName(QStringLiteral("videoDuration"));
    // Cloud length in whole seconds, 3 to 10. The label beside it shows the same number as "Ns".
    m_duration->setRange(3, 10);
    m_duration->setFixedWidth(48);
    connect(m_duration, &QSpinBox::valueChanged, this, [this](int v) { m_studio.setCloudDur(v); });
    cloud->addWidget(m_duration);
    m_durationText = new DigitLabel(m_cloud);
    m_durationText->setFont(digits);
    m_durationText->setStyleSheet(colorCss(DT::textDim));
    m_durationText->setFixedWidth(26);
    cloud->addWidget(m_durationText);
    m_res = new GlassTabs(GlassTabs::itemsOf<QString>({{QStringLiteral("480p"), QStringLiteral("480p")},
                                                      {QStringLiteral("720p"), QStringLiteral("720p")},
                                                      {QStringLiteral("1080p"), QStringLiteral("1080p")}}),
                          m_studio.cloudRes(), m_cloud);
    m_res->setObjectName(QStringLiteral("videoResolution"));
    m_res->setFixedWidth(150);
    m_res->setToolTip(QStringLiteral("Cloud output resolution"));
    connect(m_res, &GlassTabs::activated, this,
            [this](const QVariant& v) { m_studio.setCloudRes(v.toString()); });
    cloud->addWidget(m_res);
    settings->addWidget(m_cloud);
    m_row->addWidget(m_settings);
    // Remembers both places the settings group can sit, the main row and the row below, so
    // placeControls can move it with one call.
    m_settingsMove = MovableGroup(m_settings, m_row, m_settingsRow);

    // 9. Generate, or progress and stop.
    m_generate = new AudioCapsuleButton(QStringLiteral("film"), QStringLiteral("Generate"), DT::accent,
                                        18, main);
    m_generate->setObjectName(QStringLiteral("videoGenerate"));
    m_generate->setCursor(Qt::PointingHandCursor);
    connect(m_generate, &QAbstractButton::clicked, this, [this] { m_studio.generate(); });
    m_row->addWidget(m_generate);
    // The spinner, elapsed time and Cancel stay hidden until sync sees the studio busy.
    m_spinner = new PhyllotaxisSpinner(16, main);
    m_row->addWidget(m_spinner);
    m_elapsed = label(QString(), TextStyle::caption2, DT::textDim, main);
    m_elapsed->setObjectName(QStringLiteral("videoElapsed"));
    m_row->addWidget(m_elapsed);
    m_stop = new AudioCapsuleButton(QStringLiteral("xmark.circle.fill"), QStringLiteral("Cancel"),
                                    kStopRed, 18, main);
    m_stop->setObjectName(QStringLiteral("videoStop"));
    m_stop->setCursor(Qt::PointingHandCursor);
    connect(m_stop, &QAbstractButton::clicked, this, [this] { m_studio.cancelGenerate(); });
    m_row->addWidget(m_stop);
}

// A new read starts when the path changes, or when a finished read's file has changed on disk
// since. The stamp joins the modification time in milliseconds and the size in bytes, so rewriting
// the file in place changes it. A read still in flight is not restarted for a new stamp.
void VideoGenerationBar::showThumb(bool tail, const QString& path) {
    ThumbRead& read = tail ? m_tailRead : m_startRead;
    QLabel* image = tail ? m_tailImage : m_startImage;
    // The file's version now: a missing file has none.
    const QFileInfo file(path);
    const QString stamp = !path.isEmpty() && file.exists()
                              ? QString::number(file.lastModified().toMSecsSinceEpoch()) +
                                    QLatin1Char('/') + QString::number(file.size())
                              : QString();
    if (path != read.path || (read.done && stamp != read.stamp)) {
        read.path = path;
        read.stamp = stamp;
        // An empty path counts as done at once: there is nothing to read, and the visibility rule
        // below hides the thumbnail anyway.
        read.done = path.isEmpty();
        // A new generation orphans any load still running: when that load finishes, its number no
        // longer matches and its picture is dropped.
        ++read.generation;
        // Clears the previous file's picture so it is not shown while the new one loads.
        image->setPixmap(QPixmap());
        if (!path.isEmpty()) {
            // Twice the thumbnail's size is plenty for any screen's density.
            auto task = [](QPointer<VideoGenerationBar> self, bool tail, QString path,
                           quint64 generation) -> QCoro::Task<> {
                const QImage picture = co_await ImageCache::shared().load(path, 256);
                // The bar may be destroyed while the load runs. The QPointer is then null, so the
                // coroutine stops without touching it.
                if (!self) co_return;
                ThumbRead& read = tail ? self->m_tailRead : self->m_startRead;
                if (read.generation != generation) co_return;
                // A null picture also marks the read done. The pixmap then stays null, and the
                // rule below hides the thumbnail and brings back the pick button.
                read.done = true;
                (tail ? self->m_tailImage : self->m_startImage)
                    ->setPixmap(thumbnail(picture, self->devicePixelRatioF()));
                // All of sync runs again, not just this thumbnail, because the thumbnail's
                // appearance changes the widths the layout works from. Its showThumb calls find
                // the same path and stamp and start no new read.
                self->sync();
            };
            // Not awaited: showThumb returns while the load goes on, and the continuation checks
            // self and the generation by itself.
            task(this, tail, path, read.generation);
        }
    }
    // A file that did not load as a picture leaves the pick button; one still being read shows
    // the thumbnail's place with its remove button.
    const bool shown = !path.isEmpty() && (!read.done || !image->pixmap().isNull());
    (tail ? m_tailThumb : m_startThumb)->setVisible(shown);
    (tail ? m_tailPick : m_startPick)->setVisible(!shown);
}

// The aspect button whose "value" equals `value`, or null for an unknown one. The cast holds
// because build() adds only SymbolButtons to the group.
SymbolButton* VideoGenerationBar::aspectButton(const QString& value) const {
    for (QAbstractButton* b : m_aspect->buttons())
        if (b->property("value").toString() == value) return static_cast<SymbolButton*>(b);
    return nullptr;
}

// Rebuilds the local menu from the studio's models with its checkpoint selected. Runs on the
// engine's dtModelsChanged, and from sync when the menu's selection differs from the studio's.
void VideoGenerationBar::syncModels() {
    QList<AudioMenuButton::Entry> entries;
    for (const DTModel& m : m_studio.videoModels()) entries.append({QString(), m.ckpt, m.label});
    m_localModel->setEntries(entries, m_studio.modelCkpt());
}

// It may run any number of times: each step sets a value from the studio rather than toggling one.
// Controls whose setters would emit back to the studio are wrapped in QSignalBlocker.
void VideoGenerationBar::sync() {
    const VideoStudio& s = m_studio;
    const bool cloud = s.provider() == QLatin1String("cloud");
    const bool hasStart = s.startImagePath().has_value();

    // Status.
    m_status->setVisible(s.status().has_value());
    m_status->setText(s.status().value_or(QString()));

    // Start image and last frame: a thumbnail when the file loads, else the pick button. The
    // file is read on the worker pool; until it has been, the slot shows the thumbnail's place.
    showThumb(false, s.startImagePath().value_or(QString()));
    showThumb(true, s.tailImagePath().value_or(QString()));
    // The last frame is offered only for a cloud run that has a start image.
    m_tailSlot->setVisible(cloud && hasStart);

    // Prompt.
    if (m_prompt->text() != s.prompt()) m_prompt->setText(s.prompt());
    m_prompt->setPlaceholderText(hasStart
                                     ? QStringLiteral("Describe the motion… slow zoom, gentle camera pan")
                                     : QStringLiteral("Describe the clip… ocean waves at sunset, cinematic"));

    // Provider and models.
    m_provider->setSelection(s.provider());
    // With no local model to run, the empty menu's place says why Generate waits.
    const std::optional<QString> localNote = s.localModelNote();
    // With an empty list and no checkpoint chosen, the menu is hidden rather than shown empty. A
    // chosen checkpoint keeps it visible even when the list is empty.
    const bool noLocalModel = s.videoModels().isEmpty() && s.modelCkpt().isEmpty();
    m_localModel->setVisible(!cloud && !noLocalModel);
    if (m_localModel->current() != s.modelCkpt()) syncModels();
    m_localNoteBox->setVisible(localNote.has_value());
    m_localNote->setText(localNote.value_or(QString()));
    // Shown only for cloud when the engine reports no fal key.
    m_falKeyBox->setVisible(cloud && !m_studio.engine().cloudFal());
    m_cloudModel->setVisible(cloud);
    // Rebuilt from the same fixed list only to move the selection to the studio's model.
    if (m_cloudModel->current() != s.cloudModel()) {
        QList<AudioMenuButton::Entry> entries;
        for (const VideoRules::CloudVidModel& m : VideoRules::cloudModels())
            entries.append({QString(), m.id, m.label});
        m_cloudModel->setEntries(entries, s.cloudModel());
    }

    // Motion or aspect.
    const bool showMotion = hasStart && !cloud;
    m_motionBox->setVisible(showMotion);
    m_aspectBox->setVisible(!showMotion);
    {
        // Without the blocker, the slider would call setMotion back with the rounded value: a
        // motion of 0.3456 shows as 346 but stays 0.3456 in the studio.
        const QSignalBlocker block(m_motion);
        m_motion->setValue(qRound(s.motion() * 1000));
    }
    for (QAbstractButton* b : m_aspect->buttons()) {
        const bool on = b->property("value").toString() == s.aspect();
        b->setChecked(on);
        auto* sb = static_cast<SymbolButton*>(b);
        sb->setColor(on ? DT::text : DT::textDim);
        // Only the chosen button gets the light plate and the full text colour; the others lose
        // their plate.
        sb->setPlate(on ? std::optional<QColor>(DT::white(0.14)) : std::nullopt, 6);
    }

    // Local settings.
    m_local->setVisible(!cloud);
    {
        // Blocked so that setValue does not emit valueChanged and send the same count back to
        // setFrames.
        const QSignalBlocker block(m_frames);
        m_frames->setValue(s.frames());
    }
    const int frames = s.frames();
    m_seconds->setText(VideoRules::lengthText(frames));
    m_seconds->setStyleSheet(
        colorCss(VideoRules::lengthIsShort(frames) ? DT::deepOrange : DT::textDim));
    // The tooltip assumes 16 fps (0.0625 = 1/16): 81 frames reads "81 frames ≈ 5.1s at 16 fps".
    m_seconds->setToolTip(QString::number(frames) + QStringLiteral(" frames ≈ ") +
                          QString::asprintf("%.1f", frames * 0.0625) + QStringLiteral("s at 16 fps"));
    {
        const QSignalBlocker block(m_smooth);
        m_smooth->setChecked(s.smooth());
    }
    // With Smooth on, exactly one AI button shows: the sparkles once rifeReady, the download one
    // before. With Smooth off, neither shows.
    m_rifeOn->setVisible(s.smooth() && s.rifeReady());
    m_rife->setVisible(s.smooth() && !s.rifeReady());

    // Cloud settings.
    m_cloud->setVisible(cloud);
    {
        // Blocked for the same reason as the length: no echo back to setCloudDur.
        const QSignalBlocker block(m_duration);
        m_duration->setValue(s.cloudDur());
    }
    m_durationText->setText(QString::number(s.cloudDur()) + QStringLiteral("s"));
    m_res->setSelection(s.cloudRes());

    // Generate, or progress and stop.
    const bool busy = s.busy();
    const bool can = s.canGenerate();
    // A press gave Generate the keys; as the run turns it off they go back to the prompt, not on
    // to the next control, where a stray Space would press it.
    if (busy || !can) KeysHandOff::away(m_generate, m_prompt);
    m_generate->setVisible(!busy);
    m_generate->setEnabled(can);
    // A Generate that cannot run keeps its accent but at 0.4 alpha.
    m_generate->setFill(can ? DT::accent : QColor::fromRgbF(DT::accent.redF(), DT::accent.greenF(),
                                                             DT::accent.blueF(), 0.4f));
    m_spinner->setVisible(busy);
    m_elapsed->setVisible(busy);
    // Any job of the studio can be stopped: a generation, a clip tool, a voiceover. Only a
    // cloud generation goes on at fal; a clip tool always runs in the local engine.
    m_stop->setVisible(busy && (s.generating() || s.toolRunning()));
    // For a cloud generation, stopping only ends the wait here, so the title and tooltip say so;
    // every other job gets "Cancel".
    const bool waitOnly = cloud && s.generating();
    m_stop->setTitle(waitOnly ? QStringLiteral("Stop waiting") : QStringLiteral("Cancel"));
    m_stop->setToolTip(waitOnly
                           ? QStringLiteral("Stops waiting here — the job on fal keeps running.")
                           : QStringLiteral("Cancels the local render."));
    // Only the changes of busy act. Turning busy restarts m_busyFor and shows 0:00 at once rather
    // than a second later at the first tick; turning idle stops the tick, leaving the last time in
    // the now hidden label.
    if (busy && !m_wasBusy) {
        m_busyFor.start();
        m_elapsed->setText(elapsedText(0));
        m_tick->start();
    } else if (!busy && m_wasBusy) {
        m_tick->stop();
    }
    m_wasBusy = busy;
    // Layout runs last, once every visibility above is settled, because hidden controls no longer
    // count toward the widths.
    place();
}

void VideoGenerationBar::placeControls() {
    // The settings share the row with the prompt while the prompt keeps a useful width; on a
    // narrow window they take a row of their own below it, and split over two lines when even
    // that row is too narrow for them, so no control is squeezed below its label.
    const int available = width() - 32;
    int others = 0;
    // isHidden tests only an explicit hide, so this count holds even before the bar is on screen.
    // Each control adds the row's spacing of 12.
    for (QWidget* w : {static_cast<QWidget*>(m_startPick), m_startThumb, m_tailSlot,
                       static_cast<QWidget*>(m_generate), static_cast<QWidget*>(m_spinner),
                       static_cast<QWidget*>(m_elapsed), static_cast<QWidget*>(m_stop)})
        if (!w->isHidden()) others += BarLayout::lineWidth(w) + 12;
    // True moves the settings to their own row. For example, a bar 1000 wide leaves 968 available;
    // others of 300 and settings of 400 give 400 + 300 + 40 + 260 = 1000 > 968, so the settings
    // move. The 260 keeps the prompt at a useful width.
    m_settingsMove.place(BarLayout::lineWidth(m_settings) + others + 40 + 260 > available);
    // The group then decides within the available width whether it needs its second line.
    m_settings->fit(available);
}

}  // namespace kelmora
