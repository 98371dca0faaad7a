/*
 * The AI clip sheet's widgets, kept in step with a TimelineAIRun in both directions. Each input
 * writes its value to the run through a setter as the user changes it. Every changed() from the
 * run, and every change to the engine's model list, runs sync, which writes the run's state back
 * into the widgets with the inputs' signals blocked so nothing echoes back into the run. Generate
 * and Return both pass canGenerate before generate, and the run, not the sheet, builds the
 * request.
 */
#include "TimelineAISheet.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "TimelineAIClip.h"
#include "TimelineAIRun.h"
#include "TimelineExport.h"
#include "TimelineLabelButton.h"
#include "app/design/DT.h"
#include "app/design/GrowingTextField.h"
#include "app/design/SheetFrame.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "engine/core/EngineClient.h"
#include "engine/media/EngineVideoTools.h"

namespace kelmora {

TimelineAISheet::TimelineAISheet(TimelineAIRun& run, EngineClient& engine, QWidget* parent)
    : QWidget(parent), m_run(run), m_engine(engine) {
    setObjectName(QStringLiteral("timelineAIContent"));
    QVBoxLayout* column = SheetFrame::column(this);
    m_heading = SheetFrame::addTitle(column, QString(), this);
    m_about = SheetFrame::addAbout(column, QString(), this);

    m_prompt = new GrowingTextField(this);
    m_prompt->setObjectName(QStringLiteral("aiClipPrompt"));
    m_prompt->setPlaceholderText(QStringLiteral("Describe the shot…"));
    m_prompt->setFont(Typography::font(TextStyle::body));
    // The field starts with the prompt the run holds, so one kept by the run (Cancel keeps it)
    // shows again.
    m_prompt->setPlainText(m_run.genPrompt());
    connect(m_prompt, &QPlainTextEdit::textChanged, this,
            [this] { m_run.setGenPrompt(m_prompt->toPlainText()); });
    // m_generate is created further down; this only runs on Return after construction, and does
    // nothing while the button is off, so Return never sends what Generate could not.
    connect(m_prompt, &GrowingTextField::submitted, this, [this] {
        if (m_generate->isEnabled()) m_generate->click();
    });
    column->addWidget(m_prompt);

    auto* pickers = new QHBoxLayout;
    pickers->setSpacing(10);
    m_model = new QComboBox(this);
    m_model->setObjectName(QStringLiteral("aiClipModel"));
    m_model->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // activated fires only for the user's choice, not for setCurrentIndex in sync, so showing the
    // run's model never writes it back. The stored value is the item's data, the checkpoint, not
    // its label; the notice item carries an empty string.
    connect(m_model, &QComboBox::activated, this,
            [this](int i) { m_run.setGenModel(m_model->itemData(i).toString()); });
    pickers->addWidget(m_model, 1);
    m_aspect = new QComboBox(this);
    m_aspect->setObjectName(QStringLiteral("aiClipAspect"));
    m_aspect->setFixedWidth(84);
    m_aspect->addItems(TimelineExport::aspects());
    // The aspect is stored as its text, which sync looks up again with findText.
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
    // Only empties the run's start frame; this button hides itself at the next sync, once hasStart
    // is false.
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
    // One slider step per frame step: with 25 to 81 in steps of 8 the range is 0 to 7, and step 3
    // means 25 + 3 × 8 = 49 frames, the run's starting count.
    m_slider->setRange(0, (TimelineAIClip::maxFrames - TimelineAIClip::minFrames) /
                              TimelineAIClip::frameStep);
    m_slider->setPageStep(1);
    connect(m_slider, &QSlider::valueChanged, this, [this](int step) {
        const double frames = TimelineAIClip::minFrames + step * TimelineAIClip::frameStep;
        const double now = m_run.genFrames();
        const int nowStep = int(std::lround((now - TimelineAIClip::minFrames) /
                                            TimelineAIClip::frameStep));
        // Writes only when the run's count rounds to another step, so a count off the grid is not
        // overwritten: 48 gives lround((48 − 25) / 8) = lround(2.875) = 3, so a change to step 3
        // leaves 48 as it is, while step 4 sets 57.
        if (nowStep != step) m_run.setGenFrames(frames);
    });
    column->addWidget(m_slider);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("aiClipError"));
    m_error->setWordWrap(true);
    m_error->setFont(Typography::font(TextStyle::caption));
    Theme::setTextColor(m_error, DT::red);
    column->addWidget(m_error);

    m_busyRow =
        SheetFrame::busyRow(QStringLiteral("Generating… this can take a few minutes."), this);
    column->addWidget(m_busyRow);

    auto* buttons = new QHBoxLayout;
    m_cancel = SheetFrame::cancelButton(QStringLiteral("aiClipCancel"), this);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_run.cancel(); });
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    // Its text, Generate or Regenerate, follows the run.
    m_generate = SheetFrame::actionButton(QString(), QStringLiteral("aiClipGenerate"), this);
    connect(m_generate, &QPushButton::clicked, this, [this] {
        if (m_run.canGenerate()) m_run.generate();
    });
    buttons->addWidget(m_generate);
    column->addLayout(buttons);

    // Connected once every widget exists, since sync touches each one.
    connect(&m_run, &TimelineAIRun::changed, this, &TimelineAISheet::sync);
    // In this order because refilling clears the picker's selection, which sync then sets again
    // from the run.
    connect(&m_engine, &EngineClient::dtModelsChanged, this, [this] {
        fillModels();
        sync();
    });
    // fillModels comes before sync so sync's findData has items to search.
    fillModels();
    m_prompt->fit();
    sync();
    m_prompt->setFocus();
}

void TimelineAISheet::fillModels() {
    // Blocked so clearing and refilling emits no selection signals on the way.
    const QSignalBlocker block(m_model);
    m_model->clear();
    const QList<DTModel> models = EngineVideoTools::videoModelsOf(m_engine.dtModels());
    // With no video model the picker still holds one item, the notice, so it is not empty and
    // sync's fallback to index 0 lands on it.
    if (models.isEmpty()) {
        m_model->addItem(noModelText, QString());
        return;
    }
    for (const DTModel& m : models) m_model->addItem(m.label, m.ckpt);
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
    // Set only when the texts differ: setPlainText resets the cursor, so writing back the text
    // just typed would move it at each keystroke. Blocked so the write does not return through
    // textChanged.
    if (m_prompt->toPlainText() != m_run.genPrompt()) {
        const QSignalBlocker block(m_prompt);
        m_prompt->setPlainText(m_run.genPrompt());
    }
    {
        const QSignalBlocker block(m_model);
        int index = m_model->findData(m_run.genModel());
        // A checkpoint that is not listed, or none, shows the first item; the run's model stays as
        // it is until the user picks one.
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
    // The label shows the count cut to a whole number, while the slider shows the nearest step, so
    // a count off the grid shows exactly here.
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
    // While the request runs every input and Cancel are off; Generate follows canGenerate alone.
    for (QWidget* w : {static_cast<QWidget*>(m_prompt), static_cast<QWidget*>(m_model),
                       static_cast<QWidget*>(m_aspect), static_cast<QWidget*>(m_start),
                       static_cast<QWidget*>(m_clearStart), static_cast<QWidget*>(m_slider),
                       static_cast<QWidget*>(m_cancel)})
        w->setEnabled(!generating);
    m_generate->setText(edit ? QStringLiteral("Regenerate") : QStringLiteral("Generate"));
    m_generate->setEnabled(m_run.canGenerate());
}

}  // namespace kelmora
