/*
 * Builds the logo studio's screen around one LogoStudio: a column of controls whose edits each go
 * through LogoStudio::update, and a results grid of LogoCell widgets. Each changed signal from the
 * studio, and each change in the engine's online state, runs sync, which writes the whole state
 * back into the controls. Each setter is guarded so that a control's own signal does not loop back
 * into a fresh update. syncResults reuses cells by project and file, and fetches and decodes each
 * new cell's image once, away from the window's thread. A cell's buttons open the window's panels
 * and pass the chosen path to the studio's save and export calls, and a quit check asks the user
 * before quitting while a generation runs.
 */
#include "LogoView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

#include "app/canvas/FileReveal.h"
#include "app/design/DT.h"
#include "app/design/GlassTabs.h"
#include "app/design/Icons.h"
#include "app/design/KeysHandOff.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/design/SymbolButton.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/product/AdaptiveGrid.h"
#include "app/product/ChoiceChip.h"
#include "app/product/CountStepper.h"
#include "app/product/ResultsPane.h"
#include "app/product/StudioColumn.h"
#include "app/window/WindowContext.h"
#include "engine/core/EngineClient.h"
#include "engine/media/EngineImageTools.h"

namespace kelmora {

namespace {

using StudioColumn::label;

// This key identifies a cell across syncs. Two results with the same project and file produce the
// same key.
QString cellKey(const LogoResult& r) {
    return r.project + u'/' + r.file;
}

}  // namespace

// The image area of a cell: black at 25 % in a rounded frame, the logo fitted inside.
class LogoImage : public QWidget {
public:
    explicit LogoImage(QWidget* parent) : QWidget(parent) { setFixedHeight(150); }
    QImage image;
    bool selected = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The frame is inset by half the pen width, so the 2-pixel border of a selected cell lies
        // wholly inside the widget.
        const qreal pen = selected ? 2 : 1;
        QPainterPath frame;
        frame.addRoundedRect(QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), 10,
                             10);
        p.fillPath(frame, DT::black(0.25));
        if (!image.isNull()) {
            p.save();
            // Clipping to the frame keeps an image that fills the area inside the rounded corners.
            p.setClipPath(frame);
            const QRectF room = QRectF(rect()).adjusted(4, 4, -4, -4);
            // For example, a 600×300 image in a 200×142 room scales to 200×100 and is centred with
            // 21 pixels above and below.
            const QSizeF fitted = QSizeF(image.size()).scaled(room.size(), Qt::KeepAspectRatio);
            p.drawImage(QRectF(room.center().x() - fitted.width() / 2,
                               room.center().y() - fitted.height() / 2, fitted.width(),
                               fitted.height()),
                        image);
            p.restore();
        }
        // The border is drawn last, so it lies over the image's edge.
        p.setPen(QPen(selected ? DT::accent : DT::stroke, pen));
        p.drawPath(frame);
    }
};

// ---- cell ------------------------------------------------------------------------------------

LogoCell::LogoCell(const LogoResult& result, QWidget* parent)
    : QWidget(parent), m_result(result) {
    setObjectName(QStringLiteral("logoCell"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_area = new LogoImage(this);
    auto* areaLayout = new QVBoxLayout(m_area);
    // The spinner shows until setImage receives a non-null image.
    m_spinner = new PhyllotaxisSpinner(22, m_area);
    areaLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    column->addWidget(m_area);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    // Each button re-emits one of the cell's own signals with its result, so the view makes one
    // connection per signal for each cell.
    const struct {
        const char* symbol;
        const char* help;
        void (LogoCell::*signal)(const LogoResult&);
    } actions[] = {
        {"square.and.arrow.down", "Save PNG…", &LogoCell::save},
        {"app.badge", "Export as macOS app icon (.icns)", &LogoCell::exportICNS},
        {"square.grid.2x2", "Export icon pack (all sizes + .icns)", &LogoCell::exportPack},
        {"folder", "Reveal in file manager", &LogoCell::reveal},
    };
    for (const auto& a : actions) {
        auto* button = new SymbolButton(QString::fromLatin1(a.symbol), 13, DT::textDim, this);
        button->setToolTip(QString::fromUtf8(a.help));
        // The member pointer is copied out, so the lambda does not refer to the table, which ends
        // with the constructor.
        const auto signal = a.signal;
        connect(button, &QAbstractButton::clicked, this,
                [this, signal] { emit(this->*signal)(m_result); });
        row->addWidget(button);
        m_actions << button;
    }
    row->addStretch(1);
    column->addLayout(row);
}

void LogoCell::setImage(const QImage& image) {
    m_image = image;
    m_area->image = image;
    // A null image brings the spinner back.
    m_spinner->setVisible(image.isNull());
    m_area->update();
}

void LogoCell::setSelected(bool selected) {
    m_selected = selected;
    m_area->selected = selected;
    m_area->update();
}

QSize LogoCell::sizeHint() const {
    // The height is the image area's 150, plus the column's spacing of 6, plus 24 more below.
    return {150, 150 + 6 + 24};
}

void LogoCell::mouseReleaseEvent(QMouseEvent* event) {
    // The click counts only when the release lands inside the cell, so a press dragged off the
    // cell does not select it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked(m_result);
    QWidget::mouseReleaseEvent(event);
}

// ---- the screen ------------------------------------------------------------------------------

LogoView::LogoView(WindowContext& context, QWidget* parent, bool loadNow)
    : QWidget(parent),
      m_context(context),
      m_studio(new LogoStudio(context.engine(), this)),
      m_network(new QNetworkAccessManager(this)) {
    setObjectName(QStringLiteral("logoStudio"));
    // Quitting drops a run's reply: the logos it makes would land in their project unseen. The
    // user is asked first.
    const QPointer<LogoStudio> studio(m_studio);
    // The check holds only a QPointer. Once the studio is gone or idle it returns nothing, and
    // quitting goes ahead without asking.
    context.state.quitChecks().add([studio]() -> std::optional<QString> {
        if (!studio || !studio->state().busy) return std::nullopt;
        return quitQuestionText;
    });
    QWidget* column = buildControls();
    // The column's scroll area takes the name "logoControls", and sync finds it by that name to
    // scroll new lines into view.
    StudioColumn::layOutScreen(this, QStringLiteral("logoControls"), 320, column, nullptr,
                               buildResults());

    connect(m_studio, &LogoStudio::changed, this, &LogoView::sync);
    connect(&context.engine(), &EngineClient::onlineChanged, this, &LogoView::sync);
    // The controls show the defaults before load starts. With loadNow false the engine is never
    // asked for styles or fonts.
    sync();
    // The returned task is not awaited, so the constructor returns at the load's first await.
    if (loadNow) m_studio->load();
}

QWidget* LogoView::buildControls() {
    auto* column = new QWidget;
    QVBoxLayout* layout = StudioColumn::columnLayout(column);

    // 1 · header
    layout->addWidget(
        StudioColumn::title(QStringLiteral("sparkles"), QStringLiteral("Logo Creator"), column));

    // 2, 3 · kind and its hint
    QVBoxLayout* kindLayout = nullptr;
    QWidget* kindBox = StudioColumn::box(column, 6, &kindLayout);
    m_kindTabs = new GlassTabs(kindBox);
    QList<GlassTabs::Item> kinds;
    for (const auto& [id, name] : LogoStudio::kinds()) kinds.append({id, name});
    m_kindTabs->setItems(kinds);
    connect(m_kindTabs, &GlassTabs::selectionChanged, this, [this] {
        const QString kind = m_kindTabs->selection().toString();
        // sync sets the tab from the state, which fires this signal again. The comparison keeps
        // that from becoming another update.
        if (kind != m_studio->state().kind)
            m_studio->update([&kind](LogoStudio::State& s) { s.kind = kind; });
    });
    kindLayout->addWidget(m_kindTabs);
    m_kindHint = label(QString(), Typography::font(TextStyle::caption), DT::textDim, kindBox);
    kindLayout->addWidget(m_kindHint);
    layout->addWidget(kindBox);

    // 4 · text
    m_text = StudioColumn::textField(column);
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        const QString typed = m_text->toPlainText();
        // The same guard stops sync's setPlainText from sending the text back. fitLines runs on
        // every change either way.
        if (typed != m_studio->state().text)
            m_studio->update([&typed](LogoStudio::State& s) { s.text = typed; });
        StudioColumn::fitLines(m_text);
    });
    layout->addWidget(StudioColumn::section(QStringLiteral("Text"), m_text, column, &m_textTitle));

    // 5 · style
    m_styleGrid = new AdaptiveGrid(88, 8, column);
    m_styleSection = StudioColumn::section(QStringLiteral("Style"), m_styleGrid, column);
    layout->addWidget(m_styleSection);

    // 6 · font
    m_fontMenu = new QComboBox(column);
    connect(m_fontMenu, &QComboBox::activated, this, [this](int i) {
        // Row 0 is the placeholder and means no font. Row i holds fonts[i - 1], so row 2 picks the
        // second font.
        const std::optional<QString> id =
            i <= 0 ? std::nullopt
                   : std::optional<QString>(m_studio->state().fonts.value(i - 1).id);
        m_studio->update([&id](LogoStudio::State& s) { s.font = id; });
    });
    m_fontSection =
        StudioColumn::section(QStringLiteral("Font (required)"), m_fontMenu, column, &m_fontTitle);
    layout->addWidget(m_fontSection);

    // 7 · colour
    m_color = new QLineEdit(column);
    m_color->setPlaceholderText(QStringLiteral("violet or #845cf6"));
    m_color->setStyleSheet(StudioColumn::fieldStyle("QLineEdit"));
    m_color->setFont(Typography::system(13));
    // textEdited fires only for the user's typing, so sync's setText never feeds back here.
    connect(m_color, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_studio->update([&t](LogoStudio::State& s) { s.color = t; });
    });
    layout->addWidget(StudioColumn::section(QStringLiteral("Accent colour"), m_color, column));

    // 8 · model and variations
    m_modelMenu = new QComboBox(column);
    for (const LogoStudio::ModelRow& r : LogoStudio::models()) m_modelMenu->addItem(r.name);
    connect(m_modelMenu, &QComboBox::activated, this, [this](int i) {
        // The menu rows match models() one to one, so row 0, "Auto", sets no model.
        const std::optional<QString> id = LogoStudio::models().value(i).id;
        m_studio->update([&id](LogoStudio::State& s) { s.modelID = id; });
    });
    m_modelSection = StudioColumn::section(QStringLiteral("Model"), m_modelMenu, column);
    layout->addWidget(m_modelSection);
    m_count = new CountStepper(LogoStudio::minCount, LogoStudio::maxCount, column);
    connect(m_count, &CountStepper::valueEdited, this, [this](int v) {
        m_studio->update([v](LogoStudio::State& s) { s.count = v; });
    });
    m_countSection = StudioColumn::section(QString(), m_count, column, &m_countTitle);
    layout->addWidget(m_countSection);

    // 9 · transparency
    m_transparent = new QCheckBox(QStringLiteral("Transparent background"), column);
    m_transparent->setFont(Typography::system(13));
    // toggled also fires on sync's setChecked, so the guard skips an update that would change
    // nothing.
    connect(m_transparent, &QCheckBox::toggled, this, [this](bool on) {
        if (on != m_studio->state().transparent)
            m_studio->update([on](LogoStudio::State& s) { s.transparent = on; });
    });
    layout->addWidget(m_transparent);

    // 10 · reference
    const StudioColumn::FileChoice referenceChoice =
        StudioColumn::fileChoice(QStringLiteral("Clear"), column);
    QWidget* reference = referenceChoice.box;
    QVBoxLayout* refLayout = referenceChoice.layout;
    m_referenceButton = referenceChoice.choose;
    m_referenceClear = referenceChoice.clear;
    connect(m_referenceButton, &QPushButton::clicked, this, &LogoView::pickReference);
    connect(m_referenceClear, &QPushButton::clicked, this, [this] {
        m_studio->update([](LogoStudio::State& s) { s.referencePath.reset(); });
    });
    QVBoxLayout* details = nullptr;
    m_referenceDetails = StudioColumn::box(reference, 6, &details);
    m_referenceName = referenceChoice.name;
    // The name label is moved into the details box, so it hides along with them when no reference
    // is set.
    m_referenceName->setParent(m_referenceDetails);
    details->addWidget(m_referenceName);
    auto* sliderRow = new QHBoxLayout;
    sliderRow->setSpacing(6);
    sliderRow->addWidget(label(QStringLiteral("Keep"), Typography::font(TextStyle::caption2),
                               DT::textDim, m_referenceDetails));
    m_referenceSlider = new QSlider(Qt::Horizontal, m_referenceDetails);
    // The slider works in whole percent, matching update's clamp of 0.2 to 0.9. A strength of 0.6
    // sits at 60.
    m_referenceSlider->setRange(20, 90);
    connect(m_referenceSlider, &QSlider::valueChanged, this, [this](int v) {
        // Comparing the rounded value stops sync's setValue from starting another update.
        if (v != int(std::round(m_studio->state().referenceStrength * 100)))
            m_studio->update([v](LogoStudio::State& s) { s.referenceStrength = v / 100.0; });
    });
    sliderRow->addWidget(m_referenceSlider, 1);
    sliderRow->addWidget(label(QStringLiteral("Restyle"), Typography::font(TextStyle::caption2),
                               DT::textDim, m_referenceDetails));
    details->addLayout(sliderRow);
    details->addWidget(label(QStringLiteral("Local models keep the reference close; use it for "
                                            "subtle variations."),
                             Typography::font(TextStyle::caption2), DT::textDim,
                             m_referenceDetails));
    refLayout->addWidget(m_referenceDetails);
    m_referenceSection = StudioColumn::section(
        QStringLiteral("Reference logo — vary an example (optional)"), reference, column);
    layout->addWidget(m_referenceSection);

    // 11 · Generate
    m_generate =
        StudioColumn::generateButton(QStringLiteral("logoGenerate"), column, &m_generateSpinner);
    // Clicks go straight to the studio. Its busy guard and canGenerate's disabling keep a run from
    // starting twice.
    connect(m_generate, &QPushButton::clicked, m_studio, &LogoStudio::generate);
    layout->addWidget(m_generate);

    // 12 – 14 · lines
    m_offline = label(QStringLiteral("Engine is offline — start it to generate."),
                      Typography::font(TextStyle::caption), DT::orange, column);
    m_error = label(QString(), Typography::font(TextStyle::caption), DT::orange, column);
    m_notice = label(QString(), Typography::font(TextStyle::caption), StudioColumn::green, column);
    layout->addWidget(m_offline);
    layout->addWidget(m_error);
    layout->addWidget(m_notice);
    layout->addStretch(1);
    return column;
}

QWidget* LogoView::buildResults() {
    m_grid = new AdaptiveGrid(150, 12);
    auto* pane = new ResultsPane(QStringLiteral("wand.and.stars"), 40,
                                 QStringLiteral("Your logos will appear here"), m_grid, this);
    m_resultsStack = pane;
    m_empty = pane->emptyPage();
    return pane;
}

QList<ChoiceChip*> LogoView::styleChips() const {
    QList<ChoiceChip*> out;
    for (QWidget* w : m_styleGrid->items()) out << static_cast<ChoiceChip*>(w);
    return out;
}

QList<LogoCell*> LogoView::cells() const {
    QList<LogoCell*> out;
    for (QWidget* w : m_grid->items()) out << static_cast<LogoCell*>(w);
    return out;
}

void LogoView::pickReference() {
    // Without an open-file panel the button does nothing.
    if (!m_panels.openFile) return;
    QPointer<LogoView> self(this);
    m_panels.openFile(this, QStringLiteral("Choose reference logo"),
                      QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.tiff *.tif *.bmp)"),
                      [self](const QString& path) {
                          if (self)
                              self->m_studio->update([&path](LogoStudio::State& s) {
                                  // The path is stored absolute, so later checks that the file
                                  // exists do not depend on the working directory.
                                  s.referencePath = QFileInfo(path).absoluteFilePath();
                              });
                      });
}

void LogoView::loadImage(LogoCell* cell) {
    EngineImageTools tools(m_context.engine());
    const std::optional<QUrl> url = tools.logoImageUrl(cell->result());
    if (!url) return;  // not on the engine's own server: never fetched
    QNetworkReply* reply = m_network->get(QNetworkRequest(*url));
    QPointer<LogoCell> target(cell);
    connect(reply, &QNetworkReply::finished, this, [this, reply, target] {
        // The reply is scheduled for deletion on every path through this handler, failures
        // included.
        reply->deleteLater();
        // The cell may have left the grid while the request ran. A failed reply leaves its spinner
        // showing.
        if (!target || reply->error() != QNetworkReply::NoError) return;
        // Decoded on the worker pool, never on the window's thread.
        const QByteArray bytes = reply->readAll();
        // The watcher is parented to the view and deletes itself once it has delivered. An image
        // that fails to decode is dropped and the spinner stays.
        auto* watcher = new QFutureWatcher<QImage>(this);
        connect(watcher, &QFutureWatcher<QImage>::finished, this, [watcher, target] {
            const QImage image = watcher->result();
            watcher->deleteLater();
            if (target && !image.isNull()) target->setImage(image);
        });
        watcher->setFuture(QtConcurrent::run([bytes] { return QImage::fromData(bytes); }));
    });
}

void LogoView::syncStyles() {
    const LogoStudio::State& s = m_studio->state();
    // The chips are rebuilt only when the style list itself changes. Otherwise only their
    // selection is refreshed.
    if (s.styles != m_shownStyles) {
        m_shownStyles = s.styles;
        QList<QWidget*> chips;
        for (const LogoStyle& style : s.styles) {
            auto* chip = new ChoiceChip(ChoiceChip::Look::card, style.label, m_styleGrid);
            chip->setObjectName(style.id);
            chip->setTextFont(Typography::system(11, QFont::Medium));
            chip->setMinimumTextHeight(30);
            const QString id = style.id;
            connect(chip, &QAbstractButton::clicked, this, [this, id] {
                m_studio->update([&id](LogoStudio::State& st) { st.style = id; });
            });
            chips << chip;
        }
        m_styleGrid->setItems(chips);
    }
    // A chip's object name holds its style id, so the chip matching s.style is the one selected.
    for (ChoiceChip* chip : styleChips()) chip->setSelected(chip->objectName() == s.style);
}

void LogoView::syncResults() {
    const LogoStudio::State& s = m_studio->state();
    // Page 0 is the empty page and page 1 is the grid.
    m_resultsStack->setCurrentIndex(s.results.isEmpty() ? 0 : 1);
    QList<QWidget*> cells;
    QHash<QString, LogoCell*> kept;
    for (const LogoResult& r : s.results) {
        const QString key = cellKey(r);
        LogoCell* cell = m_cells.value(key);
        // A key already used in this pass gets a new cell, so duplicate results each get their own
        // widget. Results seen before keep their cell and their loaded image.
        if (!cell || kept.contains(key)) {
            cell = new LogoCell(r, m_grid);
            connect(cell, &LogoCell::clicked, this, [this](const LogoResult& res) {
                m_studio->update([&res](LogoStudio::State& st) { st.selected = res; });
            });
            connect(cell, &LogoCell::save, this, [this](const LogoResult& res) {
                // Without a save panel the button does nothing. The suggested name comes from the
                // current settings, not from the result's own text.
                if (!m_panels.saveFile) return;
                QPointer<LogoView> self(this);
                m_panels.saveFile(this, QStringLiteral("Save PNG"), m_studio->suggestedName(),
                                  QStringLiteral("PNG image (*.png)"),
                                  [self, res](const QString& path) {
                                      if (self) self->m_studio->save(res, path);
                                  });
            });
            connect(cell, &LogoCell::exportICNS, this, [this](const LogoResult& res) {
                if (!m_panels.saveFile) return;
                QPointer<LogoView> self(this);
                m_panels.saveFile(this, QStringLiteral("Export app icon"),
                                  QStringLiteral("AppIcon.icns"), QString(),
                                  [self, res](const QString& path) {
                                      if (self) self->m_studio->exportICNS(res, path);
                                  });
            });
            connect(cell, &LogoCell::exportPack, this, [this](const LogoResult& res) {
                if (!m_panels.openFolder) return;
                QPointer<LogoView> self(this);
                m_panels.openFolder(this, QStringLiteral("Export icon pack"),
                                    QStringLiteral("Export here"),
                                    [self, res](const QString& folder) {
                                        if (self) self->m_studio->exportPack(res, folder);
                                    });
            });
            connect(cell, &LogoCell::reveal, this, [this](const LogoResult& res) {
                // A result whose names are not bare has no path, and the button does nothing.
                if (const std::optional<QString> path = LogoStudio::sourcePath(res))
                    FileReveal::showOrSay(
                        *path, this, [this](const QString& text) { m_context.showToast(text); });
            });
            loadImage(cell);
        }
        // The selection is matched by comparing whole results.
        cell->setSelected(s.selected == r);
        kept.insert(key, cell);
        cells << cell;
    }
    // The grid is reset only when the list or the order of its cells differs.
    if (cells != m_grid->items()) m_grid->setItems(cells);
    // Cells absent from the current results are dropped from the map, so they can never be reused
    // later.
    m_cells = kept;
}

void LogoView::sync() {
    const LogoStudio::State& s = m_studio->state();
    const bool symbol = s.kind == u"symbol";
    const bool wordmark = s.kind == u"wordmark";
    const bool online = m_context.engine().online();

    m_kindTabs->setSelection(s.kind);
    m_kindHint->setText(LogoStudio::kindHint(s.kind));
    m_textTitle->setText(symbol ? QStringLiteral("Describe the symbol") : QStringLiteral("Text"));
    m_text->setPlaceholderText(symbol ? QStringLiteral("a five-petal flower, heart petals")
                                      : QStringLiteral("S"));
    m_text->setFont(symbol ? Typography::system(13) : Typography::system(15, QFont::DemiBold));
    // The text is replaced only when it differs, so the cursor keeps its place while the user
    // types.
    if (m_text->toPlainText() != s.text) m_text->setPlainText(s.text);
    StudioColumn::fitLines(m_text);

    m_styleSection->setVisible(!wordmark);
    syncStyles();

    m_fontSection->setVisible(!symbol);
    m_fontTitle->setText(wordmark ? QStringLiteral("Font (required)")
                                  : QStringLiteral("Font — exact letterform (optional)"));
    // The menu is rebuilt only when its rows change, never from inside its own signal.
    const QString placeholder =
        wordmark ? QStringLiteral("Pick a font…") : QStringLiteral("Auto (AI draws it)");
    // The menu is also rebuilt when its placeholder row no longer fits, that is, when the kind
    // switches into or out of wordmark.
    if (s.fonts != m_shownFonts || m_fontMenu->count() == 0 ||
        m_fontMenu->itemText(0) != placeholder) {
        m_shownFonts = s.fonts;
        m_fontMenu->clear();
        m_fontMenu->addItem(placeholder);
        for (const LogoFont& f : s.fonts) m_fontMenu->addItem(f.label);
    }
    int fontRow = 0;
    for (int i = 0; i < s.fonts.size(); ++i)
        if (s.font == s.fonts[i].id) fontRow = i + 1;
    m_fontMenu->setCurrentIndex(fontRow);

    if (m_color->text() != s.color) m_color->setText(s.color);

    m_modelSection->setVisible(!wordmark);
    m_countSection->setVisible(!wordmark);
    int modelRow = 0;
    for (int i = 0; i < LogoStudio::models().size(); ++i)
        if (LogoStudio::models()[i].id == s.modelID) modelRow = i;
    m_modelMenu->setCurrentIndex(modelRow);
    m_countTitle->setText(QStringLiteral("Variations: %1").arg(s.count));
    m_count->setValue(s.count, QString::number(s.count));
    m_transparent->setChecked(s.transparent);

    m_referenceSection->setVisible(!wordmark && !symbol);
    const bool hasReference = s.referencePath.has_value();
    m_referenceButton->setText(hasReference ? QStringLiteral("Change…") : QStringLiteral("Attach…"));
    m_referenceClear->setVisible(hasReference);
    m_referenceDetails->setVisible(hasReference);
    if (hasReference)
        m_referenceName->setText(m_referenceName->fontMetrics().elidedText(
            QFileInfo(*s.referencePath).fileName(), Qt::ElideMiddle, 280));
    // This matches the slider's percent scale, and the slider's own guard keeps the call from
    // starting an update.
    m_referenceSlider->setValue(int(std::round(s.referenceStrength * 100)));

    m_generate->setText(s.busy ? QStringLiteral("Generating…") : QStringLiteral("Generate"));
    m_generateSpinner->setVisible(s.busy);
    // A press gave Generate the keys; as the run turns it off they go back to the text, not on
    // to the next control, where a stray Space would press it.
    const bool canGenerate = m_studio->canGenerate();
    if (!canGenerate) KeysHandOff::away(m_generate, m_text);
    m_generate->setEnabled(canGenerate);
    m_offline->setVisible(!online);
    // A saved file's folder is a long word: it may break after any separator, so the line wraps
    // inside the column instead of widening it.
    QString notice = s.notice.value_or(QString());
    notice.replace(QLatin1Char('/'), QStringLiteral("/\u200B"));
    // A line counts as new when it appears or its text changes. If both lines are new, the notice
    // is the one scrolled to.
    const bool newError = s.error && (m_error->isHidden() || m_error->text() != *s.error);
    // The notice is compared in its broken form, the form the label holds, so an unchanged notice
    // is not taken for a new one.
    const bool newNotice = s.notice && (m_notice->isHidden() || m_notice->text() != notice);
    m_error->setVisible(s.error.has_value());
    if (s.error) m_error->setText(*s.error);
    m_notice->setVisible(s.notice.has_value());
    if (s.notice) m_notice->setText(notice);
    // What an export or a press of Generate just said is scrolled into view: on a short window
    // these lines lie below the fold.
    QLabel* said = newNotice ? m_notice : newError ? m_error : nullptr;
    if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("logoControls")); scroll && said)
        QMetaObject::invokeMethod(
            scroll,
            [scroll, line = QPointer<QLabel>(said)] {
                if (line && line->isVisible()) scroll->ensureWidgetVisible(line, 0, 14);
            },
            Qt::QueuedConnection);

    // Results come last and reuse the state read at the top.
    syncResults();
}

}  // namespace kelmora
