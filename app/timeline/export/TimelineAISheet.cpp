#include "TimelineAISheet.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "TimelineAIClip.h"
#include "TimelineAIRun.h"
#include "TimelineExport.h"
#include "TimelineLabelButton.h"
#include "app/design/DT.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "engine/core/EngineClient.h"
#include "engine/media/EngineVideoTools.h"

namespace kelmora {

namespace {
constexpr int kMinLines = 2;
constexpr int kMaxLines = 4;
}  // namespace

TimelineAISheet::TimelineAISheet(TimelineAIRun& run, EngineClient& engine, QWidget* parent)
    : QWidget(parent), m_run(run), m_engine(engine) {
    setObjectName(QStringLiteral("timelineAIContent"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    m_heading = new QLabel(this);
    m_heading->setFont(Typography::font(TextStyle::headline));
    Theme::setTextColor(m_heading, DT::text);
    column->addWidget(m_heading);

    m_about = new QLabel(this);
    m_about->setWordWrap(true);
    m_about->setFont(Typography::font(TextStyle::caption));
    Theme::setTextColor(m_about, DT::textDim);
    column->addWidget(m_about);

    m_prompt = new QPlainTextEdit(this);
    m_prompt->setObjectName(QStringLiteral("aiClipPrompt"));
    m_prompt->setPlaceholderText(QStringLiteral("Describe the shot…"));
    m_prompt->setFont(Typography::font(TextStyle::body));
    m_prompt->setTabChangesFocus(true);
    m_prompt->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_prompt->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_prompt->setPlainText(m_run.genPrompt());
    m_prompt->installEventFilter(this);
    connect(m_prompt, &QPlainTextEdit::textChanged, this,
            [this] { m_run.setGenPrompt(m_prompt->toPlainText()); });
    connect(m_prompt->document()->documentLayout(),
            &QAbstractTextDocumentLayout::documentSizeChanged, this, &TimelineAISheet::fitPrompt);
    column->addWidget(m_prompt);

    auto* pickers = new QHBoxLayout;
    pickers->setSpacing(10);
    m_model = new QComboBox(this);
    m_model->setObjectName(QStringLiteral("aiClipModel"));
    m_model->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_model, &QComboBox::activated, this,
            [this](int i) { m_run.setGenModel(m_model->itemData(i).toString()); });
    pickers->addWidget(m_model, 1);
    m_aspect = new QComboBox(this);
    m_aspect->setObjectName(QStringLiteral("aiClipAspect"));
    m_aspect->setFixedWidth(84);
    m_aspect->addItems(TimelineExport::aspects());
    connect(m_aspect, &QComboBox::activated, this,
            [this](int i) { m_run.setGenAspect(m_aspect->itemText(i)); });
    pickers->addWidget(m_aspect);
    column->addLayout(pickers);

    auto* startRow = new QHBoxLayout;
    startRow->setSpacing(8);
    m_start = new TimelineLabelButton(QStringLiteral("photo"), this);
    m_start->setObjectName(QStringLiteral("aiClipStart"));
    connect(m_start, &QAbstractButton::clicked, this, [this] {
        if (onPickStart) onPickStart();
    });
    startRow->addWidget(m_start);
    m_clearStart = new TimelineLabelButton(QStringLiteral("xmark.circle.fill"), this);
    m_clearStart->setObjectName(QStringLiteral("aiClipClearStart"));
    m_clearStart->setAccessibleName(QStringLiteral("Remove first frame"));
    m_clearStart->setColor(DT::textDim);
    connect(m_clearStart, &QAbstractButton::clicked, this,
            [this] { m_run.setGenStart(std::nullopt); });
    startRow->addWidget(m_clearStart);
    startRow->addStretch(1);
    m_frames = new QLabel(this);
    m_frames->setObjectName(QStringLiteral("aiClipFrames"));
    m_frames->setFont(Typography::font(TextStyle::caption));
    // Room for the widest count, right-aligned, so the row never shifts as the count changes.
    m_frames->setMinimumWidth(
        QFontMetrics(m_frames->font()).horizontalAdvance(QStringLiteral("88 frames")));
    m_frames->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Theme::setTextColor(m_frames, DT::textDim);
    startRow->addWidget(m_frames);
    column->addLayout(startRow);

    // The slider moves in steps of 8 from 25; a value the rules computed (a multiple of 8)
    // shows as it is until the slider is moved.
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("aiClipFramesSlider"));
    m_slider->setRange(0, (TimelineAIClip::maxFrames - TimelineAIClip::minFrames) /
                              TimelineAIClip::frameStep);
    m_slider->setPageStep(1);
    connect(m_slider, &QSlider::valueChanged, this, [this](int step) {
        const double frames = TimelineAIClip::minFrames + step * TimelineAIClip::frameStep;
        const double now = m_run.genFrames();
        const int nowStep = int(std::lround((now - TimelineAIClip::minFrames) /
                                            TimelineAIClip::frameStep));
        if (nowStep != step) m_run.setGenFrames(frames);
    });
    column->addWidget(m_slider);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("aiClipError"));
    m_error->setWordWrap(true);
    m_error->setFont(Typography::font(TextStyle::caption));
    Theme::setTextColor(m_error, QColor(255, 69, 58));
    column->addWidget(m_error);

    m_busyRow = new QWidget(this);
    auto* busy = new QHBoxLayout(m_busyRow);
    busy->setContentsMargins(0, 0, 0, 0);
    busy->setSpacing(8);
    busy->addWidget(new PhyllotaxisSpinner(13, m_busyRow), 0, Qt::AlignVCenter);
    auto* busyLabel = new QLabel(QStringLiteral("Generating… this can take a few minutes."),
                                 m_busyRow);
    busyLabel->setFont(Typography::font(TextStyle::caption));
    Theme::setTextColor(busyLabel, DT::textDim);
    busy->addWidget(busyLabel, 1, Qt::AlignVCenter);
    column->addWidget(m_busyRow);

    auto* buttons = new QHBoxLayout;
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("aiClipCancel"));
    m_cancel->setAutoDefault(false);
    m_cancel->setCursor(Qt::PointingHandCursor);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_run.cancel(); });
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    m_generate = new QPushButton(this);
    m_generate->setObjectName(QStringLiteral("aiClipGenerate"));
    m_generate->setFont(Typography::font(TextStyle::body, QFont::Bold));
    m_generate->setDefault(true);
    m_generate->setCursor(Qt::PointingHandCursor);
    Theme::setAccentButton(m_generate);
    m_generate->setStyleSheet(QStringLiteral("QPushButton:disabled { background: %1; color: %2;"
                                             " border: 1px solid %3; }")
                                  .arg(DT::alpha(DT::accent, 0.3).name(QColor::HexArgb),
                                       DT::alpha(Qt::white, 0.45).name(QColor::HexArgb),
                                       DT::stroke.name(QColor::HexArgb)));
    connect(m_generate, &QPushButton::clicked, this, [this] {
        if (m_run.canGenerate()) m_run.generate();
    });
    buttons->addWidget(m_generate);
    column->addLayout(buttons);

    connect(&m_run, &TimelineAIRun::changed, this, &TimelineAISheet::sync);
    connect(&m_engine, &EngineClient::dtModelsChanged, this, [this] {
        fillModels();
        sync();
    });
    fillModels();
    fitPrompt();
    sync();
    m_prompt->setFocus();
}

void TimelineAISheet::fillModels() {
    const QSignalBlocker block(m_model);
    m_model->clear();
    const QList<DTModel> models = EngineVideoTools::videoModelsOf(m_engine.dtModels());
    if (models.isEmpty()) {
        m_model->addItem(noModelText, QString());
        return;
    }
    for (const DTModel& m : models) m_model->addItem(m.label, m.ckpt);
}

void TimelineAISheet::fitPrompt() {
    // Two lines at least, four at most; longer prompts scroll.
    const qreal lines = m_prompt->document()->documentLayout()->documentSize().height();
    const int shown = std::clamp(int(std::ceil(lines)), kMinLines, kMaxLines);
    const QMargins margins = m_prompt->contentsMargins();
    const int height = shown * m_prompt->fontMetrics().lineSpacing() +
                       int(2 * m_prompt->document()->documentMargin()) + margins.top() +
                       margins.bottom() + 2 * m_prompt->frameWidth();
    if (m_prompt->height() != height) m_prompt->setFixedHeight(height);
}

bool TimelineAISheet::eventFilter(QObject* watched, QEvent* event) {
    // Return presses Generate; Shift+Return starts a new line.
    if (watched == m_prompt && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & Qt::ShiftModifier)) {
            if (m_generate->isEnabled()) m_generate->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TimelineAISheet::sync() {
    const bool edit = m_run.editIndex().has_value();
    m_heading->setText(edit ? QStringLiteral("AI edit — regenerate this shot")
                            : QStringLiteral("Generate a clip"));
    m_about->setText(edit ? QStringLiteral("Starts from the frame under the playhead. Describe "
                                           "what should change; the edited shot replaces the "
                                           "selected clip.")
                          : QStringLiteral("Make a new shot right here — it drops onto the "
                                           "timeline when it's done."));
    if (m_prompt->toPlainText() != m_run.genPrompt()) {
        const QSignalBlocker block(m_prompt);
        m_prompt->setPlainText(m_run.genPrompt());
    }
    {
        const QSignalBlocker block(m_model);
        int index = m_model->findData(m_run.genModel());
        if (index < 0) index = 0;
        m_model->setCurrentIndex(index);
    }
    {
        const QSignalBlocker block(m_aspect);
        const int index = m_aspect->findText(m_run.genAspect());
        m_aspect->setCurrentIndex(index < 0 ? 0 : index);
    }
    const bool hasStart = m_run.genStart().has_value();
    m_start->setLabel(hasStart ? QStringLiteral("First frame ✓")
                               : QStringLiteral("First frame (optional)"));
    m_start->setColor(hasStart ? DT::accent : DT::textDim);
    m_clearStart->setVisible(hasStart);
    const int frames = int(m_run.genFrames());
    m_frames->setText(QString::number(frames) + QStringLiteral(" frames"));
    {
        const QSignalBlocker block(m_slider);
        m_slider->setValue(int(std::lround((m_run.genFrames() - TimelineAIClip::minFrames) /
                                           TimelineAIClip::frameStep)));
    }
    m_error->setVisible(m_run.genError().has_value());
    m_error->setText(m_run.genError().value_or(QString()));
    const bool generating = m_run.generating();
    m_busyRow->setVisible(generating);
    for (QWidget* w : {static_cast<QWidget*>(m_prompt), static_cast<QWidget*>(m_model),
                       static_cast<QWidget*>(m_aspect), static_cast<QWidget*>(m_start),
                       static_cast<QWidget*>(m_clearStart), static_cast<QWidget*>(m_slider),
                       static_cast<QWidget*>(m_cancel)})
        w->setEnabled(!generating);
    m_generate->setText(edit ? QStringLiteral("Regenerate") : QStringLiteral("Generate"));
    m_generate->setEnabled(m_run.canGenerate());
}

}  // namespace kelmora
