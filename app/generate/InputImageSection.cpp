/*
 * Builds the input-image section's widgets once and keeps them in step with the studio model.
 * Every button and slider writes straight to the model or the window state and hides nothing
 * itself. refresh then reads the model back and decides which of the hint, the chosen-image row,
 * the strength row and the choose column are visible. refresh runs at construction, on model
 * changes to the init image, strength or selected model, and on a change of the canvas's featured
 * image. A history change within the same project refreshes at once; a switch of project defers
 * the refresh through m_afterPaint.
 */
#include "InputImageSection.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include "GenerationRules.h"
#include "IconButton.h"
#include "ModelWatch.h"
#include "SettingsRules.h"
#include "SliderRow.h"
#include "TintSlider.h"
#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/LocalImage.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/window/AfterWindowPaint.h"
#include "app/window/WindowContext.h"

namespace kelmora {

InputImageSection::InputImageSection(WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("inputImageSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("inputHint"));
    m_hint->setWordWrap(true);
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setFont(Typography::font(TextStyle::caption2));
    Theme::setTextColor(m_hint, DT::textDim);
    column->addWidget(m_hint);

    m_imageRow = new QWidget(this);
    auto* imageLine = new QHBoxLayout(m_imageRow);
    imageLine->setContentsMargins(0, 0, 0, 0);
    imageLine->setSpacing(10);
    m_thumb = new LocalImage(m_imageRow);
    m_thumb->setFixedSize(44, 44);
    m_thumb->setAspectMode(Qt::KeepAspectRatioByExpanding);
    m_thumb->setCornerRadius(6);
    imageLine->addWidget(m_thumb);
    m_fileName = new QLabel(m_imageRow);
    m_fileName->setObjectName(QStringLiteral("inputFileName"));
    m_fileName->setTextFormat(Qt::PlainText);
    m_fileName->setFont(Typography::font(TextStyle::caption2));
    // An ignored horizontal hint lets a long file name shrink to the space the stretch gives it
    // instead of widening the panel.
    m_fileName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Theme::setTextColor(m_fileName, DT::text);
    imageLine->addWidget(m_fileName, 1);
    m_clear = new IconButton(QStringLiteral("xmark.circle.fill"), 14, DT::textDim, m_imageRow);
    m_clear->setObjectName(QStringLiteral("clearInputImage"));
    m_clear->setToolTip(QStringLiteral("Remove the image"));
    imageLine->addWidget(m_clear);
    column->addWidget(m_imageRow);

    m_strength = new SliderRow(QStringLiteral("Strength"), SettingsRules::minStrength,
                               SettingsRules::maxStrength, SettingsRules::strengthStep, DT::blue,
                               &SettingsRules::twoDecimals, this);
    m_strength->setObjectName(QStringLiteral("strengthRow"));
    column->addWidget(m_strength);

    m_choose = new QWidget(this);
    auto* chooseColumn = new QVBoxLayout(m_choose);
    chooseColumn->setContentsMargins(0, 0, 0, 0);
    chooseColumn->setSpacing(6);
    chooseColumn->setAlignment(Qt::AlignHCenter);
    m_chooseButton = new QPushButton(Icons::icon(QStringLiteral("photo.badge.plus"), 12, DT::text),
                                     QString(), m_choose);
    m_chooseButton->setObjectName(QStringLiteral("chooseInputImage"));
    m_chooseButton->setFont(Typography::font(TextStyle::caption));
    m_chooseButton->setCursor(Qt::PointingHandCursor);
    chooseColumn->addWidget(m_chooseButton, 0, Qt::AlignHCenter);
    m_useCurrent = new QPushButton(Icons::icon(QStringLiteral("photo.on.rectangle"), 12, DT::blue),
                                   QStringLiteral("Use current image"), m_choose);
    m_useCurrent->setObjectName(QStringLiteral("useCurrentImage"));
    m_useCurrent->setProperty("flat", true);
    m_useCurrent->setFont(Typography::font(TextStyle::caption));
    m_useCurrent->setCursor(Qt::PointingHandCursor);
    m_useCurrent->setStyleSheet(QStringLiteral("QPushButton#useCurrentImage { color: %1; }")
                                    .arg(DT::blue.name(QColor::HexArgb)));
    chooseColumn->addWidget(m_useCurrent, 0, Qt::AlignHCenter);
    column->addWidget(m_choose);

    // Only the model is changed here; the row gives way to the choose column when
    // initImagePathChanged reaches refresh.
    connect(m_clear, &QAbstractButton::clicked, this,
            [this] { m_context.model().setInitImagePath(std::nullopt); });
    connect(m_strength, &SliderRow::moved, this,
            [this](double v) { m_context.model().setStrength(v); });
    // Only records which kind of import the window's overlay should offer; picking the file
    // happens there.
    connect(m_chooseButton, &QAbstractButton::clicked, this,
            [this] { m_context.state.overlays().setImportKind(ImportKind::initImage); });
    // featured() is asked again at click time, since the canvas's image may have gone after the
    // last refresh; with none, the click does nothing.
    connect(m_useCurrent, &QAbstractButton::clicked, this, [this] {
        const auto featured = GenerationRules::featured(m_context);
        if (featured) GenerationRules::useAsInitImage(m_context.model(), *featured);
    });

    ModelWatch::connect(context.app, this,
                        {&StudioModel::initImagePathChanged, &StudioModel::strengthChanged,
                         &StudioModel::selectedModelIDChanged},
                        [this] { refresh(); });
    // History changes go through historyChanged rather than straight to refresh, so a change of
    // project can wait for the paint.
    ModelWatch::connect(context.app, this, {&StudioModel::historyChanged},
                        [this] { historyChanged(); });
    // Seeded with the current project, so a history change that does not switch project refreshes
    // at once instead of being deferred.
    m_project = context.model().selectedProject();
    m_afterPaint.setSingleShot(true);
    m_afterPaint.setInterval(0);
    // The flag is cleared before refreshing, so a project switch that comes during or after this
    // refresh can schedule a new one.
    connect(&m_afterPaint, &QTimer::timeout, this, [this] {
        m_refreshAfterPaint = false;
        refresh();
    });
    // The featured image decides whether "Use current image" is offered.
    connect(&context.state.canvas(), &CanvasState::featuredIDChanged, this,
            &InputImageSection::refresh);
    refresh();
}

void InputImageSection::historyChanged() {
    // Another project's history: the canvas and the history show its newest image first, and
    // the offer to use it follows once they have painted and the window's timers due by then
    // have run, so the column's change is neither one more part of that frame nor straight
    // after it.
    const QString project = m_context.model().selectedProject();
    // Same project, for example a new image added to its history: nothing waits on a paint, so
    // refresh now.
    if (project == m_project) return refresh();
    m_project = project;
    // A deferred refresh is already pending; it reads the model when it runs, so the newer project
    // is picked up without a second one.
    if (m_refreshAfterPaint) return;
    m_refreshAfterPaint = true;
    // A timer of its own: a posted call would run before the timers due.
    afterWindowPaint(this, [this] { m_afterPaint.start(); });
}

void InputImageSection::refresh() {
    const StudioModel& model = m_context.model();
    // The facts depend only on the selected model, so the hint, strength visibility and choose
    // title all follow a model switch.
    const SettingsRules::ModelFacts facts =
        SettingsRules::facts(model.selectedModel(), model.selectedModelID());
    const auto hint = SettingsRules::inputImageHint(facts);
    m_hint->setText(hint.value_or(QString()));
    m_hint->setVisible(hint.has_value());

    const auto path = model.initImagePath();
    m_imageRow->setVisible(path.has_value());
    // The strength row needs both an image and a model whose facts allow strength; either one
    // missing hides it.
    m_strength->setVisible(path.has_value() && SettingsRules::showsStrength(facts));
    m_choose->setVisible(!path.has_value());
    if (path) {
        // The thumbnail is given a new path only when the path differs, so the frequent refreshes
        // from strength moves do not reload the picture.
        if (m_thumb->path() != *path)
            m_thumb->setPath(*path);
        else if (m_thumb->hasImage() && !QFileInfo::exists(*path))
            // Deleted since it was chosen (from the history, or outside): the row keeps its name
            // but no longer shows a picture that is gone.
            m_thumb->reload();
        m_fileName->setText(QFileInfo(*path).fileName());
        m_fileName->setToolTip(*path);
        m_strength->setShown(model.strength());
    }
    // Set on every refresh because the title depends on the selected model's facts, not only on
    // the path.
    m_chooseButton->setText(SettingsRules::chooseImageTitle(facts));
    m_useCurrent->setVisible(GenerationRules::featured(m_context).has_value());
}

}  // namespace kelmora
