#include "ModelSection.h"

#include <QBoxLayout>
#include <QFutureWatcher>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <memory>

#include "GenerationState.h"
#include "ModelWatch.h"
#include "SettingsRules.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Icons.h"
#include "app/design/LocalImage.h"
#include "app/design/Popover.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/library/ModelPickerPopover.h"
#include "app/library/ModelRules.h"
#include "app/library/ModelThumb.h"
#include "app/window/WindowContext.h"
#include "kit/WorkPool.h"

namespace kelmora {

namespace {
constexpr int thumbSide = 30, pad = 8, spacing = 9;
// History entries looked at for the model's newest image on the window's thread.
constexpr qsizetype kLookedAtOnce = 4000;
}  // namespace

// ---- the button ---------------------------------------------------------------------------------

ModelButton::ModelButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("modelButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_image = new LocalImage(this);
    m_image->setAspectMode(Qt::KeepAspectRatioByExpanding);
    m_image->setCornerRadius(ModelThumb::cornerRadius);
    m_image->setGeometry(pad, pad, thumbSide, thumbSide);
    m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_image->hide();
}

void ModelButton::setModel(const QString& modelID, const QString& title, const QString& subtitle,
                           const ModelThumb& thumb) {
    // The section sets the button again on every change of the history; it repaints only when
    // what it paints changed (a new title repaints it by itself).
    const bool looksSame = m_subtitle == subtitle && m_tileColor == thumb.color &&
                           m_tileIcon == thumb.icon && m_hasImage == thumb.imagePath.has_value();
    setText(title);
    setAccessibleName(title);
    setProperty("modelID", modelID);
    m_subtitle = subtitle;
    m_tileColor = thumb.color;
    m_tileIcon = thumb.icon;
    m_hasImage = thumb.imagePath.has_value();
    if (m_hasImage && m_image->path() != *thumb.imagePath) m_image->setPath(*thumb.imagePath);
    m_image->setVisible(m_hasImage);
    if (!looksSame) update();
}

std::optional<QString> ModelButton::imagePath() const {
    if (!m_hasImage) return std::nullopt;
    return m_image->path();
}

QSize ModelButton::sizeHint() const {
    return {200, thumbSide + 2 * pad};
}

void ModelButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.fillPath(continuousRoundedRect(r, 9), underMouse() || isDown() ? DT::cardHi : DT::card);
    Glass::paintInnerBorder(p, r, Shape::rounded(9), hasFocus() ? DT::accent : DT::stroke, 1);
    const QRectF thumb(pad, pad, thumbSide, thumbSide);
    if (!m_hasImage) {
        ModelThumb tile;
        tile.color = m_tileColor;
        tile.icon = m_tileIcon;
        ModelThumb::paintTile(p, thumb, tile);
    }
    const qreal chevron = Icons::glyphPixels(10);
    const QRectF chevronBox(width() - pad - chevron, (height() - chevron) / 2, chevron, chevron);
    Icons::paint(p, chevronBox, QStringLiteral("chevron.up.chevron.down"), DT::textDim, 10);

    const qreal x = thumb.right() + spacing;
    const qreal room = chevronBox.left() - 6 - x;
    const QFont titleFont = Typography::font(TextStyle::callout, QFont::Bold);
    const QFont subFont = Typography::font(TextStyle::caption2);
    const QFontMetricsF tm(titleFont), sm(subFont);
    const qreal block = tm.height() + 1 + sm.height();
    qreal y = (height() - block) / 2;
    p.setFont(titleFont);
    p.setPen(DT::text);
    p.drawText(QRectF(x, y, room, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tm.elidedText(text(), Qt::ElideRight, room));
    y += tm.height() + 1;
    p.setFont(subFont);
    p.setPen(DT::textDim);
    p.drawText(QRectF(x, y, room, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               sm.elidedText(m_subtitle, Qt::ElideRight, room));
}

// ---- the section --------------------------------------------------------------------------------

ModelSection::ModelSection(WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("modelSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_button = new ModelButton(this);
    column->addWidget(m_button);
    m_description = new QLabel(this);
    m_description->setObjectName(QStringLiteral("modelDescription"));
    m_description->setTextFormat(Qt::PlainText);
    m_description->setWordWrap(true);
    m_description->setFont(Typography::font(TextStyle::caption2));
    Theme::setTextColor(m_description, DT::textDim);
    column->addWidget(m_description);

    auto* library =
        new QPushButton(Icons::icon(QStringLiteral("square.stack.3d.down.right"), 10, DT::blue),
                        QStringLiteral("All models / download"), this);
    library->setObjectName(QStringLiteral("allModels"));
    library->setProperty("flat", true);
    library->setFont(Typography::font(TextStyle::caption2));
    library->setCursor(Qt::PointingHandCursor);
    library->setStyleSheet(QStringLiteral("QPushButton#allModels { color: %1; padding: 0; }")
                               .arg(DT::blue.name(QColor::HexArgb)));
    m_library = library;
    column->addWidget(library, 0, Qt::AlignLeft);

    GenerationState& generation = context.state.generation();
    // The open picker leaves a press on this button to the button (it is no click outside), so
    // every click toggles it, whether the picker was last closed by a click, Escape or a pick.
    connect(m_button, &QAbstractButton::clicked, this,
            [&generation] { generation.setShowModelPicker(!generation.showModelPicker()); });
    connect(m_library, &QAbstractButton::clicked, this,
            [this] { m_context.state.workspace().setLeftPanel(LeftPanel::models); });
    connect(&generation, &GenerationState::showModelPickerChanged, this,
            &ModelSection::syncPopover);
    ModelWatch::connect(context.app, this,
                        {&StudioModel::selectedModelIDChanged, &StudioModel::catalogChanged,
                         &StudioModel::engineModelsChanged, &StudioModel::historyChanged},
                        [this] { refresh(); });
    refresh();
}

ModelSection::~ModelSection() {
    // The popover lives in the window, which may outlive this section.
    if (m_popover) {
        m_popover->hide();
        m_popover->deleteLater();
    }
}

void ModelSection::refresh() {
    // The thumbnail shows the newest image made with the model. A history of a hundred thousand
    // images takes milliseconds to walk on the window's thread: the newest entries are looked at
    // here, the rest on the work pool, whose answer the button takes when it comes.
    const StudioModel& model = m_context.model();
    const QString id = model.selectedModelID();
    const QList<StoredGeneration> history = model.history();
    const qsizetype near = std::min<qsizetype>(history.size(), kLookedAtOnce);
    const qsizetype at = ModelThumb::newestIndexOf(history, id, 0, near);
    ++m_lookup;  // an answer still to come is for an older history or model
    if (at < 0 && history.size() > near) lookFurther(history, id, near);
    showModel(at < 0 ? std::nullopt : model.imageURL(history[at]));
    m_description->setText(ModelRules::modelDescription(id));
}

void ModelSection::showModel(const std::optional<QString>& imagePath) {
    const StudioModel& model = m_context.model();
    const std::optional<ModelInfo> selected = model.selectedModel();
    const QString id = model.selectedModelID();
    const SettingsRules::ModelFacts facts = SettingsRules::facts(selected, id);
    ModelThumb thumb = ModelThumb::tile(id);
    thumb.imagePath = imagePath;
    m_button->setModel(id, SettingsRules::modelButtonTitle(selected),
                       SettingsRules::modelSubtitle(facts.isLocal, model.estimatedCostText()),
                       thumb);
}

void ModelSection::lookFurther(const QList<StoredGeneration>& history, const QString& id,
                               qsizetype from) {
    const quint64 lookup = m_lookup;
    QFuture<qsizetype> looking = QtConcurrent::run(&workPool(), [history, id, from] {
        return ModelThumb::newestIndexOf(history, id, from);
    });
    auto* watcher = new QFutureWatcher<qsizetype>(this);
    // The history looked through may be the last hold on a list replaced meanwhile: it is let go
    // on the work pool, as the model lets go of a replaced history.
    auto kept = std::make_shared<QList<StoredGeneration>>(history);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, kept, id, lookup] {
        watcher->deleteLater();
        QList<StoredGeneration> list = std::move(*kept);
        const StudioModel& model = m_context.model();
        // Still the same history (the same list, not only an equal one) and model.
        const qsizetype found = watcher->result();
        if (lookup == m_lookup && model.selectedModelID() == id &&
            model.history().constData() == list.constData() && found >= 0)
            showModel(model.imageURL(list[found]));
        workPool().start([list = std::move(list)] {});
    });
    watcher->setFuture(looking);
}

void ModelSection::syncPopover() {
    GenerationState& generation = m_context.state.generation();
    if (!generation.showModelPicker()) {
        if (m_popover) m_popover->dismiss();
        return;
    }
    if (!m_popover) {
        m_popover = new Popover(window());
        m_popover->setObjectName(QStringLiteral("modelPickerPopover"));
        connect(m_popover, &Popover::dismissed, this,
                [&generation] { generation.setShowModelPicker(false); });
    }
    // Made afresh each time, so it lists the catalogue and the lock as they are now.
    auto* picker = new ModelPickerPopover(m_context.model(), m_context.state.privacy().unlocked());
    connect(picker, &ModelPickerPopover::picked, this,
            [&generation] { generation.setShowModelPicker(false); });
    m_popover->setContent(picker);
    m_popover->setContentWidth(ModelPickerPopover::fixedSize.width());
    m_popover->setMenuKeys(picker->currentRow());
    m_popover->showFor(m_button, Popover::Edge::right);
}

}  // namespace kelmora
