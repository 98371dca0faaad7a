/*
 * Builds the left column's scrolling list of video setting cards (model, aspect, frames, smooth,
 * steps, guidance and a note), whose controls write straight to VideoSettings on user input. The
 * panel keeps no values of its own: sync() rereads every key whenever VideoSettings::changed
 * fires, and syncModels() refills the model list when the engine's models change, then calls
 * sync() to reselect. Signal blockers keep the updates made inside sync() from writing back.
 */
#include "VideoSettingsPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "VideoSettings.h"
#include "app/design/BarLayout.h"
#include "app/design/DT.h"
#include "app/design/GlassTabs.h"
#include "app/design/Typography.h"
#include "app/generate/SectionCard.h"
#include "app/generate/TintSlider.h"
#include "engine/core/EngineClient.h"
#include "engine/media/EngineVideoTools.h"

namespace kelmora {

namespace {

using BarLayout::colorCss;
using BarLayout::label;

QFont digits(TextStyle style) {
    QFont f = Typography::font(style);
    return f;
}

// A slider with its readout in a box 32 wide.
QWidget* sliderRow(TintSlider* slider, QLabel* value, QWidget* parent) {
    // Reparents both the slider and its readout into the new row, so callers may create them
    // without a parent. The fixed right-aligned readout keeps the slider's length steady as the
    // number's digit count changes.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    slider->setParent(row);
    layout->addWidget(slider, 1);
    value->setParent(row);
    value->setFixedWidth(32);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(value);
    return row;
}

}  // namespace

QString VideoSettingsPanel::stepsText(int steps) {
    // Zero is the value localBody leaves out of a request.
    return steps == 0 ? QStringLiteral("Auto") : QString::number(steps);
}

QString VideoSettingsPanel::guidanceText(double guidance) {
    // One decimal, so 5 reads "5.0" and 7.5 reads "7.5".
    return QString::asprintf("%.1f", guidance);
}

VideoSettingsPanel::VideoSettingsPanel(EngineClient& engine, QWidget* parent)
    : QWidget(parent), m_engine(engine) {
    setObjectName(QStringLiteral("videoSettingsPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel* title = label(QStringLiteral("Video Settings"), Typography::font(TextStyle::headline),
                          DT::text, this);
    title->setContentsMargins(14, 12, 14, 8);
    column->addWidget(title);
    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(DT::stroke.name(QColor::HexArgb)));
    column->addWidget(divider);

    // The content is resizable and the horizontal bar is off, so the cards take the panel's width
    // and scroll only vertically.
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* content = new QWidget();
    auto* cards = new QVBoxLayout(content);
    cards->setContentsMargins(12, 12, 12, 12);
    cards->setSpacing(14);
    // Captures by reference; it is only called inside this constructor, while content and cards
    // are live. Each card is also kept in m_cards.
    auto addCard = [&](const QString& name, const std::optional<QString>& info, QWidget* body) {
        auto* card = new SectionCard(name, content);
        card->setInfo(info);
        card->setContent(body);
        cards->addWidget(card);
        m_cards.append(card);
    };

    // Model.
    auto* modelBody = new QWidget(content);
    auto* modelLayout = new QVBoxLayout(modelBody);
    modelLayout->setContentsMargins(0, 0, 0, 0);
    m_model = new QComboBox(modelBody);
    m_model->setObjectName(QStringLiteral("videoSettingsModel"));
    // QComboBox::activated fires only for a user choice, not for clear or setCurrentIndex, so
    // refilling or reselecting never writes the setting; the stored value is the item's checkpoint
    // data.
    connect(m_model, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) VideoSettings::set(VideoSettings::model, m_model->itemData(index).toString());
    });
    modelLayout->addWidget(m_model);
    m_noModel = label(QStringLiteral("No video model yet — open Models to download one."),
                      Typography::font(TextStyle::caption2), DT::textDim, modelBody);
    m_noModel->setWordWrap(true);
    modelLayout->addWidget(m_noModel);
    addCard(QStringLiteral("Model"),
            QStringLiteral("Wan 1.3B = fast; 14B / LTX = higher quality. Download more in Models."),
            modelBody);

    // Aspect ratio.
    m_aspect = new GlassTabs(GlassTabs::itemsOf<QString>({{QStringLiteral("land"), QStringLiteral("Landscape")},
                                                         {QStringLiteral("port"), QStringLiteral("Portrait")},
                                                         {QStringLiteral("square"), QStringLiteral("Square")}}),
                             QStringLiteral("land"), content);
    m_aspect->setObjectName(QStringLiteral("videoSettingsAspect"));
    // Writes the tab's value, one of "land", "port" or "square".
    connect(m_aspect, &GlassTabs::activated, this,
            [](const QVariant& v) { VideoSettings::set(VideoSettings::aspect, v.toString()); });
    addCard(QStringLiteral("Aspect ratio"), std::nullopt, m_aspect);

    // Frames.
    m_frames = new TintSlider(9, 81, 4, DT::blue);
    m_frames->setObjectName(QStringLiteral("videoSettingsFrames"));
    m_framesValue = label(QString(), digits(TextStyle::caption), DT::text, nullptr);
    // The slider's double is truncated to int before it is stored; set() then emits changed, which
    // runs sync() and refreshes the readout.
    connect(m_frames, &TintSlider::moved, this,
            [](double v) { VideoSettings::set(VideoSettings::frames, int(v)); });
    addCard(QStringLiteral("Frames"),
            QStringLiteral("Frames the model generates. With Smooth on, it interpolates to 2× for "
                           "smooth motion."),
            sliderRow(m_frames, m_framesValue, content));

    // Smooth motion.
    m_smooth = new QCheckBox(QStringLiteral("Interpolate to 2× fps (full-res, faster)"), content);
    m_smooth->setObjectName(QStringLiteral("videoSettingsSmooth"));
    m_smooth->setFont(Typography::font(TextStyle::caption));
    m_smooth->setStyleSheet(colorCss(DT::text));
    // toggled also fires for a programmatic setChecked, which is why sync() blocks this box while
    // it applies the stored value.
    connect(m_smooth, &QCheckBox::toggled, this,
            [](bool on) { VideoSettings::set(VideoSettings::smooth, on); });
    addCard(QStringLiteral("Smooth motion"), std::nullopt, m_smooth);

    // Quality.
    auto* quality = new QWidget(content);
    auto* qualityLayout = new QVBoxLayout(quality);
    qualityLayout->setContentsMargins(0, 0, 0, 0);
    qualityLayout->setSpacing(6);
    auto* stepsHead = new QHBoxLayout;
    stepsHead->addWidget(label(QStringLiteral("Steps"), Typography::font(TextStyle::caption),
                               DT::textDim, quality));
    stepsHead->addStretch(1);
    m_stepsValue = label(QString(), Typography::font(TextStyle::caption), DT::textDim, quality);
    stepsHead->addWidget(m_stepsValue);
    qualityLayout->addLayout(stepsHead);
    m_steps = new TintSlider(0, 40, 2, DT::blue, quality);
    m_steps->setObjectName(QStringLiteral("videoSettingsSteps"));
    connect(m_steps, &TintSlider::moved, this,
            [](double v) { VideoSettings::set(VideoSettings::steps, int(v)); });
    qualityLayout->addWidget(m_steps);
    addCard(QStringLiteral("Quality"),
            QStringLiteral("More steps = more detail, slower. Auto uses the model's default."),
            quality);

    // Guidance.
    m_guidance = new TintSlider(1, 10, 0.5, DT::blue);
    m_guidance->setObjectName(QStringLiteral("videoSettingsGuidance"));
    m_guidanceValue = label(QString(), digits(TextStyle::caption), DT::text, nullptr);
    connect(m_guidance, &TintSlider::moved, this,
            [](double v) { VideoSettings::set(VideoSettings::guidance, v); });
    addCard(QStringLiteral("Guidance (CFG)"), QStringLiteral("How strictly to follow the prompt."),
            sliderRow(m_guidance, m_guidanceValue, content));

    // Speed vs quality.
    QLabel* note = label(QStringLiteral("Fewer frames + Smooth = fast drafts. Raise frames and pick "
                                        "a 14B / LTX model for hero shots. Video is GPU-heavy, so "
                                        "clips take minutes locally."),
                         Typography::font(TextStyle::caption2), DT::textDim, content);
    note->setWordWrap(true);
    addCard(QStringLiteral("Speed vs quality"), std::nullopt, note);
    cards->addStretch(1);
    m_scroll->setWidget(content);
    // The viewport stops filling its background so the transparent scroll area shows the panel
    // behind the cards.
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    // Any VideoSettings change, those made by the studio bar included, triggers a full sync() of
    // every control.
    connect(&VideoSettings::instance(), &VideoSettings::changed, this, &VideoSettingsPanel::sync);
    connect(&engine, &EngineClient::dtModelsChanged, this, &VideoSettingsPanel::syncModels);
    // The list is filled first so that sync() can select the stored model in it.
    syncModels();
    sync();
}

void VideoSettingsPanel::syncModels() {
    // Blocks the combo while it is cleared and refilled; sync() at the end selects the stored
    // model in the new list.
    const QSignalBlocker block(m_model);
    m_model->clear();
    const QList<DTModel> models = EngineVideoTools(m_engine).videoModels();
    // Item text is the model's label and item data its checkpoint, which findData in sync()
    // matches against the stored value.
    for (const DTModel& m : models) m_model->addItem(m.label, m.ckpt);
    // With no models the combo hides and the download hint shows in its place.
    m_model->setVisible(!models.isEmpty());
    m_noModel->setVisible(models.isEmpty());
    sync();
}

void VideoSettingsPanel::sync() {
    {
        // A stored model that is not in the list shows no choice; nothing is written.
        const QSignalBlocker block(m_model);
        m_model->setCurrentIndex(
            m_model->findData(VideoSettings::value(VideoSettings::model, QString()).toString()));
    }
    m_aspect->setSelection(VideoSettings::value(VideoSettings::aspect, u"land"_qs).toString());
    // Falls back to defaultFrames, the same 49 that LocalRequest starts with, so both sides agree
    // before the key is first written.
    const int frames =
        VideoSettings::value(VideoSettings::frames, VideoSettings::defaultFrames).toInt();
    m_frames->setShown(frames);
    m_framesValue->setText(QString::number(frames));
    {
        const QSignalBlocker block(m_smooth);
        // Smooth is on while the key is unset.
        m_smooth->setChecked(VideoSettings::value(VideoSettings::smooth, true).toBool());
    }
    // Steps default to 0, shown as "Auto", and guidance to 5.0, matching LocalRequest's defaults.
    const int steps = VideoSettings::value(VideoSettings::steps, 0).toInt();
    m_steps->setShown(steps);
    m_stepsValue->setText(stepsText(steps));
    const double guidance = VideoSettings::value(VideoSettings::guidance, 5.0).toDouble();
    m_guidance->setShown(guidance);
    m_guidanceValue->setText(guidanceText(guidance));
}

}  // namespace kelmora
