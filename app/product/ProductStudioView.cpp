/*
 * Builds the product studio's screen and keeps it in step with a ProductStudio it owns. The
 * controls live in a fixed-width scrolling column, with a strip of offline, status and error lines
 * under it and a lazily filled results grid beside it, all placed by StudioColumn::layOutScreen.
 * Controls never keep state of their own: each edit goes into the studio through update(), and the
 * studio's changed signal and the engine's onlineChanged both run sync(), which writes the whole
 * state back into every control. Because sync writes to the same controls whose signals call
 * update, each handler either listens to a user-only signal or first compares with the state. File
 * panels come from m_panels, and their callbacks reach the studio only while the view still
 * exists.
 */
#include "ProductStudioView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "AdaptiveGrid.h"
#include "Checkerboard.h"
#include "ChoiceChip.h"
#include "CountStepper.h"
#include "KeptLookButton.h"
#include "KeptLookFrame.h"
#include "LazyGrid.h"
#include "ProductPipeline.h"
#include "ResultPicture.h"
#include "ResultsPane.h"
#include "StudioColumn.h"
#include "app/canvas/FileReveal.h"
#include "app/design/DT.h"
#include "app/design/GlassTabs.h"
#include "app/design/Icons.h"
#include "app/design/KeysHandOff.h"
#include "app/design/LocalImage.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/design/SymbolButton.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/window/WindowContext.h"
#include "engine/core/EngineClient.h"
#include "kit/TextTrim.h"

namespace kelmora {

namespace {

// Width of the control column, also the budget (less 36 px) for eliding the logo's file name in
// sync.
constexpr int kColumnWidth = 344;
using StudioColumn::label;

// A one-pixel-tall frame filled with the stroke colour; it is the divider between Generate and the
// folder batch.
QFrame* hairline(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;")
                            .arg(DT::stroke.name(QColor::HexArgb)));
    return line;
}

// A 12 px icon and a caption in the same colour, packed left by the trailing stretch; used for the
// "Background removed" line.
QWidget* iconLine(const QString& symbol, const QString& text, const QColor& colour,
                  QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* icon = new QLabel(row);
    icon->setPixmap(Icons::pixmap(symbol, 12, colour));
    layout->addWidget(icon);
    layout->addWidget(label(text, Typography::font(TextStyle::caption), colour, row));
    layout->addStretch(1);
    return row;
}

}  // namespace

// ---- preview ---------------------------------------------------------------------------------

ProductPreview::ProductPreview(QWidget* parent) : QWidget(parent) {
    // The height is fixed; paintEvent fits the cut-out inside it, so a tall or wide photo never
    // changes the column's layout.
    setFixedHeight(130);
    setObjectName(QStringLiteral("cutoutPreview"));
}

void ProductPreview::setImage(const QImage& image) {
    // Stores the picture and only schedules a repaint; sync calls this on every change while a
    // preview exists.
    m_image = image;
    update();
}

void ProductPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath frame;
    // The rounded frame is inset by half a pixel so its 1 px outline lands on pixel centres; the
    // same path clips the checkerboard and image.
    frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.setClipPath(frame);
    p.setOpacity(0.5);
    // The checkerboard at half opacity shows through the cut-out's transparent areas, so the
    // removed background is visible.
    Checkerboard::paint(p, size());
    p.setOpacity(1);
    if (!m_image.isNull()) {
        const QRectF room = QRectF(rect()).adjusted(6, 6, -6, -6);
        // Fits the image inside a 6 px inset keeping its aspect, then centres it. Example: a
        // 300×130 widget gives a 288×118 room; a 400×200 image scales to 236×118 and is drawn from
        // x = 32.
        QSizeF fitted = QSizeF(m_image.size()).scaled(room.size(), Qt::KeepAspectRatio);
        const QRectF target(room.center().x() - fitted.width() / 2,
                            room.center().y() - fitted.height() / 2, fitted.width(),
                            fitted.height());
        p.drawImage(target, m_image);
    }
    // Clipping is dropped before the outline is stroked, so the clip path does not cut away its
    // outer half.
    p.setClipping(false);
    p.setPen(QPen(DT::stroke, 1));
    p.drawPath(frame);
}

// ---- result tile -----------------------------------------------------------------------------

ProductResultTile::ProductResultTile(const StoredGeneration& item, const QString& path,
                                     QWidget* parent)
    : QWidget(parent), m_item(item) {
    setObjectName(QStringLiteral("productResult"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* area = new KeptLookFrame(this);
    area->setObjectName(QStringLiteral("resultImageArea"));
    // The image area's height is fixed; the picture keeps its aspect inside it, leaving a dark
    // band around off-ratio results.
    area->setFixedHeight(190);
    area->setStyleSheet(QStringLiteral("#resultImageArea { background: rgba(0,0,0,64); "
                                       "border: 1px solid %1; border-radius: 10px; }")
                            .arg(DT::stroke.name(QColor::HexArgb)));
    auto* stack = new QGridLayout(area);
    stack->setContentsMargins(1, 1, 1, 1);
    m_image = new ResultPicture(this);
    m_image->setAspectMode(Qt::KeepAspectRatio);
    m_image->setCornerRadius(9);
    m_spinner = new PhyllotaxisSpinner(24, area);
    stack->addWidget(m_image, 0, 0);
    // Spinner and picture share grid cell (0,0), so the spinner floats centred over the picture
    // until it has something to show.
    stack->addWidget(m_spinner, 0, 0, Qt::AlignCenter);
    connect(m_image, &LocalImage::loaded, this, [this] { m_spinner->setVisible(!showsImage()); });
    m_image->setPath(path);
    // Checked once now as well as on every loaded signal, so the spinner starts in the state
    // matching what the picture holds after setPath.
    m_spinner->setVisible(!showsImage());
    column->addWidget(area);

    auto* actionsRow = new QWidget(this);
    actionsRow->setFixedHeight(kActionsHeight);
    auto* actions = new QHBoxLayout(actionsRow);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(12);
    m_adKit = new KeptLookButton(Icons::icon(QStringLiteral("square.grid.2x2"), 12, DT::accent),
                                 QStringLiteral("Ad kit"), actionsRow);
    m_adKit->setProperty("flat", true);
    m_adKit->setFont(Typography::system(12, QFont::Medium));
    m_adKit->setStyleSheet(QStringLiteral("QPushButton { color: %1; padding: 2px 0px; }")
                               .arg(DT::accent.name(QColor::HexArgb)));
    m_adKit->setCursor(Qt::PointingHandCursor);
    actions->addWidget(m_adKit);
    actions->addStretch(1);
    auto* save =
        new SymbolButton(QStringLiteral("square.and.arrow.down"), 13, DT::textDim, actionsRow);
    save->setToolTip(QStringLiteral("Save PNG…"));
    auto* reveal = new SymbolButton(QStringLiteral("folder"), 13, DT::textDim, actionsRow);
    reveal->setToolTip(QStringLiteral("Reveal in file manager"));
    // The two buttons are kept as members; the connections below use the locals.
    m_save = save;
    m_reveal = reveal;
    actions->addWidget(save);
    actions->addWidget(reveal);
    column->addWidget(actionsRow);

    // Each action hands out the result the tile was built for; in the lambdas, this-> names the
    // signal rather than the local button of the same name.
    connect(m_adKit, &QPushButton::clicked, this, [this] { emit adKit(m_item); });
    connect(save, &QAbstractButton::clicked, this, [this] { emit this->save(m_item); });
    connect(reveal, &QAbstractButton::clicked, this, [this] { emit this->reveal(m_item); });
}

bool ProductResultTile::showsImage() const {
    return m_image->hasImage();
}

void ProductResultTile::setBusy(bool busy, bool branded) {
    // A press gave Ad kit the keys; as the kit turns it off they go to no other control.
    if (busy) KeysHandOff::away(m_adKit, nullptr);
    m_adKit->setEnabled(!busy);
    // The tooltip says "branded" whenever a logo is chosen, matching the exports that stamp the
    // logo.
    m_adKit->setToolTip(branded ? QStringLiteral("All social sizes · branded")
                                : QStringLiteral("All social sizes"));
}

QSize ProductResultTile::sizeHint() const {
    // The width matches the 180 px column the results LazyGrid is built with, and the height its
    // fixed row height.
    return {180, kHeight};
}

// ---- the screen ------------------------------------------------------------------------------

ProductStudioView::ProductStudioView(WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_studio(new ProductStudio(context, this)) {
    setObjectName(QStringLiteral("productStudio"));
    // Quitting stops a run or a folder batch where it stands: the user is asked first.
    const QPointer<ProductStudio> studio(m_studio);
    // The check holds a QPointer, so once the studio is gone it answers none instead of touching
    // it; while the studio is busy it returns the question asked before quitting.
    context.state.quitChecks().add([studio]() -> std::optional<QString> {
        if (!studio || !studio->state().busy) return std::nullopt;
        return quitQuestionText;
    });
    // The column has to exist before layOutScreen receives it; buildResults creates m_results,
    // which is why watch comes after the layout call.
    QWidget* column = buildControls();
    m_controlsScroll =
        StudioColumn::layOutScreen(this, QStringLiteral("productControls"), kColumnWidth, column,
                                   buildLines(), buildResults());
    // The grid watches the pane's scroll area so it can make tiles only as they scroll into view.
    m_results->watch(m_resultsPane->scroll());

    connect(m_studio, &ProductStudio::changed, this, &ProductStudioView::sync);
    connect(&context.engine(), &EngineClient::onlineChanged, this, &ProductStudioView::sync);
    // One sync here fills every control from the initial state, before any change has been
    // signalled.
    sync();
}

QWidget* ProductStudioView::buildControls() {
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("productColumn"));
    QVBoxLayout* layout = StudioColumn::columnLayout(column);

    // 1 · title
    layout->addWidget(StudioColumn::title(QStringLiteral("shippingbox.fill"),
                                          QStringLiteral("Product Studio"), column));

    // 2 · the line under it
    layout->addWidget(label(QStringLiteral("Upload your product → remove the background → "
                                           "generate a new scene → export in every social size."),
                            Typography::font(TextStyle::caption), DT::textDim, column));

    // 3 · goals
    QVBoxLayout* goalsLayout = nullptr;
    // box returns the container and hands back its inner layout through the out-parameter.
    QWidget* goals = StudioColumn::box(column, 6, &goalsLayout);
    auto* goalGrid = new QGridLayout;
    goalGrid->setSpacing(6);
    int index = 0;
    // Goal cards fill a two-column grid row by row: index / 2 is the row, index % 2 the column, so
    // the fifth goal (index 4) lands at row 2, column 0.
    for (const ProductGoal& goal : ProductScenes::goals()) {
        auto* card = new ChoiceChip(ChoiceChip::Look::card, goal.label, goals);
        card->setSymbol(goal.icon);
        // The goal is captured by value, so the card keeps its own copy to apply.
        connect(card, &QAbstractButton::clicked, this, [this, goal] { m_studio->applyGoal(goal); });
        goalGrid->addWidget(card, index / 2, index % 2);
        // m_goalCards holds the cards in the order of ProductScenes::goals(), which sync relies on
        // when it pairs them by index.
        m_goalCards << card;
        ++index;
    }
    goalGrid->setColumnStretch(0, 1);
    goalGrid->setColumnStretch(1, 1);
    goalsLayout->addLayout(goalGrid);
    // The hint starts empty; sync fills and shows it for the selected goal.
    m_goalHint = label(QString(), Typography::font(TextStyle::caption2), DT::textDim, goals);
    goalsLayout->addWidget(m_goalHint);
    layout->addWidget(StudioColumn::section(QStringLiteral("What are you making?"), goals, column));

    // 4 · product photo
    QVBoxLayout* photoLayout = nullptr;
    QWidget* photo = StudioColumn::box(column, 6, &photoLayout);
    m_photoButton = new QPushButton(Icons::icon(QStringLiteral("photo.badge.plus"), 16, DT::text),
                                    QString(), photo);
    m_photoButton->setMinimumHeight(34);
    connect(m_photoButton, &QPushButton::clicked, this, &ProductStudioView::pickProduct);
    photoLayout->addWidget(m_photoButton);
    m_preview = new ProductPreview(photo);
    photoLayout->addWidget(m_preview);
    m_previewDone = iconLine(QStringLiteral("checkmark.seal.fill"),
                             QStringLiteral("Background removed"), StudioColumn::green, photo);
    photoLayout->addWidget(m_previewDone);
    m_noSubject = label(QStringLiteral("No subject found — try a clear, single-product photo."),
                        Typography::font(TextStyle::caption), DT::orange, photo);
    photoLayout->addWidget(m_noSubject);
    m_photoProblem = label(QString(), Typography::font(TextStyle::caption), DT::orange, photo);
    m_photoProblem->setObjectName(QStringLiteral("photoProblem"));
    photoLayout->addWidget(m_photoProblem);
    layout->addWidget(StudioColumn::section(QStringLiteral("1 · Product photo"), photo, column));

    // 5 · scene
    QVBoxLayout* sceneLayout = nullptr;
    QWidget* scene = StudioColumn::box(column, 8, &sceneLayout);
    // The category chips scroll sideways with both scroll bars hidden, inside a fixed 26 px strip.
    auto* chipsScroll = new QScrollArea(scene);
    chipsScroll->setFrameShape(QFrame::NoFrame);
    chipsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipsScroll->setWidgetResizable(true);
    auto* chips = new QWidget;
    auto* chipsRow = new QHBoxLayout(chips);
    chipsRow->setContentsMargins(0, 0, 0, 0);
    chipsRow->setSpacing(6);
    for (const QString& category : ProductScenes::categories()) {
        auto* chip = new ChoiceChip(ChoiceChip::Look::capsule, category, chips);
        connect(chip, &QAbstractButton::clicked, this, [this, category] {
            m_studio->update([&category](ProductStudio::State& s) { s.category = category; });
        });
        chipsRow->addWidget(chip);
        m_categoryChips << chip;
    }
    chipsRow->addStretch(1);
    chipsScroll->setWidget(chips);
    chipsScroll->setFixedHeight(26);
    sceneLayout->addWidget(chipsScroll);
    // The scene grid starts empty; syncScenes fills it with the chips of the current category.
    m_sceneGrid = new AdaptiveGrid(92, 8, scene);
    sceneLayout->addWidget(m_sceneGrid);
    layout->addWidget(StudioColumn::section(QStringLiteral("2 · Scene"), scene, column));

    // 6 · extra detail
    m_extra = StudioColumn::textField(column);
    m_extra->setObjectName(QStringLiteral("extraDetail"));
    m_extra->setPlaceholderText(QStringLiteral("e.g. cool tones, top-down view"));
    m_extra->setFont(Typography::font(TextStyle::body));
    // textChanged also fires when sync calls setPlainText; the comparison keeps that echo from
    // writing the same text back into the state.
    connect(m_extra, &QPlainTextEdit::textChanged, this, [this] {
        const QString typed = m_extra->toPlainText();
        if (typed != m_studio->state().extraPrompt)
            m_studio->update([&typed](ProductStudio::State& s) { s.extraPrompt = typed; });
        // fitLines runs on every edit so the field grows or shrinks with its line count.
        StudioColumn::fitLines(m_extra);
    });
    layout->addWidget(
        StudioColumn::section(QStringLiteral("Extra detail (optional)"), m_extra, column));

    // 7 · model
    m_modelMenu = new QComboBox(column);
    for (const ProductStudio::ModelRow& row : ProductStudio::models())
        m_modelMenu->addItem(row.name);
    // activated fires only for the user's picks, not for sync's setCurrentIndex; value(i) yields a
    // row without an id for an index outside the list.
    connect(m_modelMenu, &QComboBox::activated, this, [this](int i) {
        const std::optional<QString> id = ProductStudio::models().value(i).id;
        m_studio->update([&id](ProductStudio::State& s) { s.modelChoice = id; });
    });
    layout->addWidget(StudioColumn::section(QStringLiteral("Model"), m_modelMenu, column));

    // 8 · variations
    QVBoxLayout* variationsLayout = nullptr;
    QWidget* variations = StudioColumn::box(column, 6, &variationsLayout);
    m_variationsHeader =
        label(QString(), Typography::font(TextStyle::caption), DT::textDim, variations);
    variationsLayout->addWidget(m_variationsHeader);
    m_variations =
        new CountStepper(ProductStudio::minVariations, ProductStudio::maxVariations, variations);
    // valueEdited carries the stepper's new count into the state; sync then rewrites the header
    // and the stepper's label.
    connect(m_variations, &CountStepper::valueEdited, this, [this](int v) {
        m_studio->update([v](ProductStudio::State& s) { s.variations = v; });
    });
    variationsLayout->addWidget(m_variations);
    layout->addWidget(variations);

    // 9 · brand logo
    const StudioColumn::FileChoice logoChoice =
        StudioColumn::fileChoice(QStringLiteral("Remove"), column);
    QWidget* logo = logoChoice.box;
    QVBoxLayout* logoLayout = logoChoice.layout;
    m_logoButton = logoChoice.choose;
    m_logoRemove = logoChoice.clear;
    m_logoName = logoChoice.name;
    connect(m_logoButton, &QPushButton::clicked, this, &ProductStudioView::pickLogo);
    // Removing the logo clears the path; sync then hides the name, the Remove button and the
    // corner tabs.
    connect(m_logoRemove, &QPushButton::clicked, this,
            [this] { m_studio->update([](ProductStudio::State& s) { s.brandLogoPath.reset(); }); });
    logoLayout->addWidget(m_logoName);
    m_cornerTabs = new GlassTabs(logo);
    QList<GlassTabs::Item> corners;
    // Each corner's id becomes the tab's value and its label the tab's text; sync selects by the
    // id held in logoCorner.
    for (const auto& [id, name] : ProductStudio::corners()) corners.append({id, name});
    m_cornerTabs->setItems(corners);
    connect(m_cornerTabs, &GlassTabs::selectionChanged, this, [this] {
        const QString corner = m_cornerTabs->selection().toString();
        // Compared first so a selection that already matches the state, as when sync sets it,
        // causes no update.
        if (corner != m_studio->state().logoCorner)
            m_studio->update([&corner](ProductStudio::State& s) { s.logoCorner = corner; });
    });
    logoLayout->addWidget(m_cornerTabs);
    layout->addWidget(StudioColumn::section(
        QStringLiteral("Brand logo — stamped on the social exports (optional)"), logo, column));

    // 10 · ad text
    QVBoxLayout* adLayout = nullptr;
    QWidget* ad = StudioColumn::box(column, 6, &adLayout);
    m_headline = new QLineEdit(ad);
    m_headline->setPlaceholderText(QStringLiteral("Headline (e.g. Summer Sale)"));
    m_subtext = new QLineEdit(ad);
    m_subtext->setPlaceholderText(QStringLiteral("Subtext (e.g. Now 30% off)"));
    for (QLineEdit* field : {m_headline, m_subtext}) {
        field->setStyleSheet(StudioColumn::fieldStyle("QLineEdit"));
        field->setFont(Typography::font(TextStyle::body));
        adLayout->addWidget(field);
    }
    // textEdited fires only on typing, not on sync's setText, so these two need no comparison.
    connect(m_headline, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_studio->update([&t](ProductStudio::State& s) { s.adHeadline = t; });
    });
    connect(m_subtext, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_studio->update([&t](ProductStudio::State& s) { s.adSubtext = t; });
    });
    // The band position tabs map false to Bottom and true to Top, starting at Bottom; sync shows
    // them only when there is a headline.
    m_bandTabs = new GlassTabs(
        GlassTabs::itemsOf<bool>({{false, QStringLiteral("Bottom")}, {true, QStringLiteral("Top")}}),
        false, ad);
    connect(m_bandTabs, &GlassTabs::selectionChanged, this, [this] {
        const bool top = m_bandTabs->selection().toBool();
        if (top != m_studio->state().adTextTop)
            m_studio->update([top](ProductStudio::State& s) { s.adTextTop = top; });
    });
    adLayout->addWidget(m_bandTabs);
    layout->addWidget(StudioColumn::section(
        QStringLiteral("Ad text — drawn on the ad kit (optional)"), ad, column));

    // 11 · Generate
    m_generate =
        StudioColumn::generateButton(QStringLiteral("productGenerate"), column, &m_generateSpinner);
    // Generate goes straight to the studio, whose generate() runs its own guards.
    connect(m_generate, &QPushButton::clicked, m_studio, &ProductStudio::generate);
    layout->addWidget(m_generate);

    // 12 · divider
    auto* divider = new QWidget(column);
    auto* dividerLayout = new QVBoxLayout(divider);
    dividerLayout->setContentsMargins(0, 2, 0, 2);
    dividerLayout->addWidget(hairline(divider));
    layout->addWidget(divider);

    // 13 · folder batch
    QVBoxLayout* batchLayout = nullptr;
    QWidget* batch = StudioColumn::box(column, 8, &batchLayout);
    m_kitSwitch = new QCheckBox(QStringLiteral("Also export every social size for each product"),
                                batch);
    m_kitSwitch->setFont(Typography::font(TextStyle::callout));
    // toggled also fires when sync calls setChecked, so an unchanged value is not written back.
    connect(m_kitSwitch, &QCheckBox::toggled, this, [this](bool on) {
        if (on != m_studio->state().batchExportKit)
            m_studio->update([on](ProductStudio::State& s) { s.batchExportKit = on; });
    });
    batchLayout->addWidget(m_kitSwitch);
    m_batch = new QPushButton(Icons::icon(QStringLiteral("folder.badge.gearshape"), 16, DT::text),
                              QStringLiteral("Choose product folder → batch generate"), batch);
    m_batch->setMinimumHeight(34);
    // The batch button goes through pickFolderAndBatch, which runs the studio's guards before any
    // folder panel opens.
    connect(m_batch, &QPushButton::clicked, this, &ProductStudioView::pickFolderAndBatch);
    batchLayout->addWidget(m_batch);
    batchLayout->addWidget(label(QStringLiteral("Applies the selected scene + brand to every "
                                                "product in the folder. Local and free — "
                                                "unlimited."),
                                 Typography::font(TextStyle::caption2), DT::textDim, batch));
    layout->addWidget(
        StudioColumn::section(QStringLiteral("Batch campaign (folder)"), batch, column));

    // The stretch keeps the sections packed at the top when the column is taller than its content.
    layout->addStretch(1);
    return column;
}

QWidget* ProductStudioView::buildLines() {
    // 14 – 16 · offline, status and error lines: under the column, in view however far the
    // column is scrolled, so what a run says is seen when it says it.
    m_lines = new QWidget(this);
    m_lines->setObjectName(QStringLiteral("productLines"));
    auto* layout = new QVBoxLayout(m_lines);
    layout->setContentsMargins(18, 10, 18, 14);
    layout->setSpacing(8);
    m_offline = label(QStringLiteral("Engine is offline — start it from Home."),
                      Typography::font(TextStyle::caption), DT::orange, m_lines);
    m_status = label(QString(), Typography::font(TextStyle::caption), DT::textDim, m_lines);
    m_error = label(QString(), Typography::font(TextStyle::caption), DT::orange, m_lines);
    m_status->setObjectName(QStringLiteral("productStatus"));
    m_error->setObjectName(QStringLiteral("productError"));
    for (QLabel* line : {m_offline, m_status, m_error}) {
        // Selectable so a status or error message can be copied out.
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(line);
    }
    return m_lines;
}

QWidget* ProductStudioView::buildResults() {
    // Columns of 180 px with 12 px gaps and a fixed row height of one tile, so the grid can place
    // rows before tiles exist.
    m_results = new LazyGrid(180, 12, ProductResultTile::kHeight);
    m_resultsPane = new ResultsPane(QStringLiteral("sparkles.rectangle.stack"), 42,
                                    QStringLiteral("Your product + scene results will appear here"),
                                    m_results, this);
    m_resultsPane->setObjectName(QStringLiteral("productResults"));
    // The pane's empty page is kept, shown by showResults(false) while there are no results.
    m_empty = m_resultsPane->emptyPage();
    return m_resultsPane;
}

QList<ChoiceChip*> ProductStudioView::sceneChips() const {
    QList<ChoiceChip*> out;
    // The static_cast holds because syncScenes puts only ChoiceChips into the scene grid.
    for (QWidget* w : m_sceneGrid->items()) out << static_cast<ChoiceChip*>(w);
    return out;
}

QList<ProductResultTile*> ProductStudioView::tiles() const {
    QList<ProductResultTile*> out;
    // Only tiles already made are returned; the factory in syncResults creates nothing but
    // ProductResultTiles.
    for (QWidget* w : m_results->madeTiles()) out << static_cast<ProductResultTile*>(w);
    return out;
}

QString ProductStudioView::generateTitle(const ProductStudio::State& state) {
    // Busy wins over the count; otherwise a count of 1 reads "Generate scene" and 3 reads
    // "Generate 3 variations".
    if (state.busy) return QStringLiteral("Working…");
    if (state.variations < 2) return QStringLiteral("Generate scene");
    return QStringLiteral("Generate %1 variations").arg(state.variations);
}

// ---- panels ----------------------------------------------------------------------------------

void ProductStudioView::pickProduct() {
    // With no panel set the press does nothing. The callback may run after the view has gone, so
    // it reaches the studio only through a live QPointer.
    if (!m_panels.openFile) return;
    QPointer<ProductStudioView> self(this);
    m_panels.openFile(this, QStringLiteral("Choose product photo"),
                      QStringLiteral("Images (*.png *.jpg *.jpeg *.heic *.heif *.webp *.tiff "
                                     "*.tif *.bmp *.gif)"),
                      [self](const QString& path) {
                          if (self) self->m_studio->chooseProduct(path);
                      });
}

void ProductStudioView::pickLogo() {
    if (!m_panels.openFile) return;
    QPointer<ProductStudioView> self(this);
    m_panels.openFile(this, QStringLiteral("Choose brand logo"),
                      QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.tiff *.tif *.bmp *.gif "
                                     "*.svg)"),
                      [self](const QString& path) {
                          if (self)
                              self->m_studio->update([&path](ProductStudio::State& s) {
                                  // The logo is stored as an absolute path, so its later use does
                                  // not depend on the working directory.
                                  s.brandLogoPath = QFileInfo(path).absoluteFilePath();
                              });
                      });
}

void ProductStudioView::pickFolderAndBatch() {
    // batchRefusal runs the guards and shows any refusal in the error line; the folder panel opens
    // only when the batch could start.
    if (m_studio->batchRefusal() || !m_panels.openFolder) return;
    QPointer<ProductStudioView> self(this);
    m_panels.openFolder(this, QStringLiteral("Choose product folder"),
                        QStringLiteral("Process this folder"), [self](const QString& folder) {
                            if (self) self->m_studio->runBatch(folder);
                        });
}

void ProductStudioView::saveResult(const StoredGeneration& item) {
    if (!m_panels.saveFile) return;
    QPointer<ProductStudioView> self(this);
    // The item is captured by value, so the save still has its result if the state's list changes
    // while the panel is open.
    m_panels.saveFile(this, QStringLiteral("Save PNG"), ProductPipeline::saveName,
                      QStringLiteral("PNG image (*.png)"),
                      [self, item](const QString& path) {
                          if (self) self->m_studio->save(item, path);
                      });
}

// ---- state to controls -----------------------------------------------------------------------

void ProductStudioView::syncScenes() {
    const ProductStudio::State& s = m_studio->state();
    // Chips are rebuilt only when the category changed or the grid is empty, which covers the
    // first sync; otherwise only their selection is refreshed.
    if (m_sceneCategory != s.category || m_sceneGrid->items().isEmpty()) {
        m_sceneCategory = s.category;
        QList<QWidget*> chips;
        for (const ProductScenePreset& scene : ProductScenes::inCategory(s.category)) {
            auto* chip = new ChoiceChip(ChoiceChip::Look::card, scene.label, m_sceneGrid);
            // The chip's object name carries the scene id, which is how the selection is matched
            // below.
            chip->setObjectName(scene.id);
            connect(chip, &QAbstractButton::clicked, this, [this, scene] {
                // The preset is captured by value, so the chip selects its own copy of the scene.
                m_studio->update([&scene](ProductStudio::State& st) { st.selectedScene = scene; });
            });
            chips << chip;
        }
        m_sceneGrid->setItems(chips);
    }
    for (ChoiceChip* chip : sceneChips())
        chip->setSelected(s.selectedScene && s.selectedScene->id == chip->objectName());
}

void ProductStudioView::syncResults() {
    const ProductStudio::State& s = m_studio->state();
    m_resultsPane->showResults(!s.results.isEmpty());
    QStringList keys;
    // Keys are the results' ids, so the grid can tell which tiles it already holds.
    for (const StoredGeneration& item : s.results) keys << item.id;
    // Tiles are made as they come into view; each shows the result its key names.
    const QList<StoredGeneration> results = s.results;
    m_results->setKeys(keys, [this, results](int i) -> QWidget* {
        const StoredGeneration& item = results[i];
        auto* tile =
            new ProductResultTile(item, m_studio->imagePath(item).value_or(QString()), nullptr);
        connect(tile, &ProductResultTile::adKit, m_studio, &ProductStudio::exportAllSizes);
        connect(tile, &ProductResultTile::save, this, &ProductStudioView::saveResult);
        connect(tile, &ProductResultTile::reveal, this, [this](const StoredGeneration& g) {
            // Reveal does nothing when imagePath gives none; a failed reveal is reported in a
            // toast.
            if (const std::optional<QString> path = m_studio->imagePath(g))
                FileReveal::showOrSay(*path, this,
                                      [this](const QString& text) { m_context.showToast(text); });
        });
        // Tiles are made later, as they scroll into view, so each reads the studio's state at that
        // moment rather than the state of this sync.
        const ProductStudio::State& now = m_studio->state();
        tile->setBusy(now.busy, now.brandLogoPath.has_value());
        return tile;
    });
    // Tiles already on screen get the same busy and branded state now.
    for (ProductResultTile* tile : tiles()) tile->setBusy(s.busy, s.brandLogoPath.has_value());
}

void ProductStudioView::sync() {
    const ProductStudio::State& s = m_studio->state();
    const bool online = m_context.engine().online();

    // Cards and goals are paired by index, both in goals() order; a card is selected when its
    // goal's id equals the selected goal.
    for (int i = 0; i < m_goalCards.size(); ++i)
        m_goalCards[i]->setSelected(s.selectedGoal == ProductScenes::goals()[i].id);
    // The hint is hidden first and shown again only when some goal matches the selection.
    m_goalHint->setVisible(false);
    for (const ProductGoal& goal : ProductScenes::goals())
        if (s.selectedGoal == goal.id) {
            m_goalHint->setText(goal.hint);
            m_goalHint->setVisible(true);
        }

    m_photoButton->setText(s.productURL ? QStringLiteral("Change…")
                                        : QStringLiteral("Choose product photo…"));
    m_preview->setVisible(s.cutoutPreview.has_value());
    m_previewDone->setVisible(s.cutoutPreview.has_value());
    if (s.cutoutPreview) m_preview->setImage(*s.cutoutPreview);
    // "No subject found" shows only when a photo is chosen, it has no preview and no problem was
    // found with it.
    m_noSubject->setVisible(!s.cutoutPreview && s.productURL && !s.photoProblem);
    m_photoProblem->setVisible(s.photoProblem.has_value());
    if (s.photoProblem) m_photoProblem->setText(*s.photoProblem);

    for (ChoiceChip* chip : m_categoryChips) chip->setSelected(chip->text() == s.category);
    syncScenes();

    // Text is replaced only when it differs, so typing is not undone and the caret stays put.
    if (m_extra->toPlainText() != s.extraPrompt) m_extra->setPlainText(s.extraPrompt);
    StudioColumn::fitLines(m_extra);

    // The last row whose id equals modelChoice is selected; with no match the first row is shown.
    // A choice of none matches a row without an id.
    int modelRow = 0;
    for (int i = 0; i < ProductStudio::models().size(); ++i)
        if (ProductStudio::models()[i].id == s.modelChoice) modelRow = i;
    m_modelMenu->setCurrentIndex(modelRow);

    m_variationsHeader->setText(QStringLiteral("Variations: %1").arg(s.variations));
    // The header and the stepper's label both repeat the count; the stepper receives the clamped
    // value the state holds.
    m_variations->setValue(s.variations, QStringLiteral("%1 options").arg(s.variations));

    const bool hasLogo = s.brandLogoPath.has_value();
    m_logoButton->setText(hasLogo ? QStringLiteral("Change…") : QStringLiteral("Add logo…"));
    m_logoRemove->setVisible(hasLogo);
    m_logoName->setVisible(hasLogo);
    m_cornerTabs->setVisible(hasLogo);
    if (hasLogo) {
        const QString name = QFileInfo(*s.brandLogoPath).fileName();
        // The name is elided in the middle so its extension stays visible; the tooltip carries the
        // full path.
        m_logoName->setText(m_logoName->fontMetrics().elidedText(name, Qt::ElideMiddle,
                                                                 kColumnWidth - 36));
        m_logoName->setToolTip(*s.brandLogoPath);
    }
    m_cornerTabs->setSelection(s.logoCorner);

    if (m_headline->text() != s.adHeadline) m_headline->setText(s.adHeadline);
    if (m_subtext->text() != s.adSubtext) m_subtext->setText(s.adSubtext);
    // The band tabs are shown only when the headline has text other than spaces.
    m_bandTabs->setVisible(!text::trimSpaces(s.adHeadline).isEmpty());
    m_bandTabs->setSelection(s.adTextTop);

    m_generate->setText(generateTitle(s));
    m_generateSpinner->setVisible(s.busy);
    // A press gave Generate the keys; as the run turns it off they go back to the scene's text,
    // not on to the next control, where a stray Space would toggle it.
    const bool canGenerate = !s.busy && s.productURL && online;
    if (!canGenerate) KeysHandOff::away(m_generate, m_extra);
    m_generate->setEnabled(canGenerate);

    m_kitSwitch->setChecked(s.batchExportKit);
    // The batch needs no chosen photo, only an idle studio and an online engine.
    if (s.busy || !online) KeysHandOff::away(m_batch, m_extra);
    m_batch->setEnabled(!s.busy && online);

    m_offline->setVisible(!online);
    // The strip is shown when at least one of its lines is.
    m_lines->setVisible(!online || s.status || s.error);
    m_status->setVisible(s.status.has_value());
    if (s.status) {
        m_status->setText(*s.status);
        Theme::setTextColor(m_status,
                            s.status->startsWith(u'✓') ? StudioColumn::green : DT::textDim);
    }
    m_error->setVisible(s.error.has_value());
    if (s.error) m_error->setText(*s.error);

    // Results are synced last, after the busy and logo state the tiles read is settled.
    syncResults();
}

}  // namespace kelmora
