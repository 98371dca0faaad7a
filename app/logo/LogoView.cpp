#include "LogoView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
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
#include <QTextDocument>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/canvas/FileReveal.h"
#include "app/design/DT.h"
#include "app/design/GlassTabs.h"
#include "app/design/Icons.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/design/SymbolButton.h"
#include "app/product/ResultsPane.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/product/AdaptiveGrid.h"
#include "app/product/ChoiceChip.h"
#include "app/product/CountStepper.h"
#include "app/window/WindowContext.h"
#include "engine/core/EngineClient.h"
#include "engine/media/EngineImageTools.h"

namespace kelmora {

namespace {

const QColor kGreen(52, 199, 89);
const QColor kOrange(255, 159, 10);

QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    l->setWordWrap(true);
    Theme::setTextColor(l, colour);
    return l;
}

QString fieldStyle(const char* kind) {
    return QStringLiteral("%1 { background: %2; border: none; border-radius: 8px; padding: 8px; "
                          "color: %3; }")
        .arg(QLatin1String(kind), DT::card.name(QColor::HexArgb), DT::text.name(QColor::HexArgb));
}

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
        const qreal pen = selected ? 2 : 1;
        QPainterPath frame;
        frame.addRoundedRect(QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), 10,
                             10);
        p.fillPath(frame, DT::black(0.25));
        if (!image.isNull()) {
            p.save();
            p.setClipPath(frame);
            const QRectF room = QRectF(rect()).adjusted(4, 4, -4, -4);
            const QSizeF fitted = QSizeF(image.size()).scaled(room.size(), Qt::KeepAspectRatio);
            p.drawImage(QRectF(room.center().x() - fitted.width() / 2,
                               room.center().y() - fitted.height() / 2, fitted.width(),
                               fitted.height()),
                        image);
            p.restore();
        }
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
    m_spinner = new PhyllotaxisSpinner(22, m_area);
    areaLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    column->addWidget(m_area);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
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
    m_spinner->setVisible(image.isNull());
    m_area->update();
}

void LogoCell::setSelected(bool selected) {
    m_selected = selected;
    m_area->selected = selected;
    m_area->update();
}

QSize LogoCell::sizeHint() const {
    return {150, 150 + 6 + 24};
}

void LogoCell::mouseReleaseEvent(QMouseEvent* event) {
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
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, DT::bg);
    setPalette(pal);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("logoControls"));
    scroll->setFixedWidth(320);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(buildControls());
    row->addWidget(scroll);
    auto* divider = new QFrame(this);
    divider->setFixedWidth(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;")
                               .arg(DT::stroke.name(QColor::HexArgb)));
    row->addWidget(divider);
    row->addWidget(buildResults(), 1);

    connect(m_studio, &LogoStudio::changed, this, &LogoView::sync);
    connect(&context.engine(), &EngineClient::onlineChanged, this, &LogoView::sync);
    sync();
    if (loadNow) m_studio->load();
}

QWidget* LogoView::field(const QString& title, QWidget* content, QLabel** titleOut) {
    auto* box = new QWidget(content->parentWidget());
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QLabel* header = label(title, Typography::font(TextStyle::caption), DT::textDim, box);
    layout->addWidget(header);
    layout->addWidget(content);
    if (titleOut) *titleOut = header;
    return box;
}

QWidget* LogoView::buildControls() {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(18);

    // 1 · header
    auto* header = new QWidget(column);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    auto* stars = new QLabel(header);
    stars->setPixmap(Icons::pixmap(QStringLiteral("sparkles"), 18, DT::accent));
    headerRow->addWidget(stars);
    headerRow->addWidget(label(QStringLiteral("Logo Creator"),
                               Typography::font(TextStyle::title3, QFont::Bold), DT::text,
                               header));
    headerRow->addStretch(1);
    layout->addWidget(header);

    // 2, 3 · kind and its hint
    auto* kindBox = new QWidget(column);
    auto* kindLayout = new QVBoxLayout(kindBox);
    kindLayout->setContentsMargins(0, 0, 0, 0);
    kindLayout->setSpacing(6);
    m_kindTabs = new GlassTabs(kindBox);
    QList<GlassTabs::Item> kinds;
    for (const auto& [id, name] : LogoStudio::kinds()) kinds.append({id, name});
    m_kindTabs->setItems(kinds);
    connect(m_kindTabs, &GlassTabs::selectionChanged, this, [this] {
        const QString kind = m_kindTabs->selection().toString();
        if (kind != m_studio->state().kind)
            m_studio->update([&kind](LogoStudio::State& s) { s.kind = kind; });
    });
    kindLayout->addWidget(m_kindTabs);
    m_kindHint = label(QString(), Typography::font(TextStyle::caption), DT::textDim, kindBox);
    kindLayout->addWidget(m_kindHint);
    layout->addWidget(kindBox);

    // 4 · text
    m_text = new QPlainTextEdit(column);
    m_text->setStyleSheet(fieldStyle("QPlainTextEdit"));
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setTabChangesFocus(true);
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        const QString typed = m_text->toPlainText();
        if (typed != m_studio->state().text)
            m_studio->update([&typed](LogoStudio::State& s) { s.text = typed; });
        syncTextHeight();
    });
    layout->addWidget(field(QStringLiteral("Text"), m_text, &m_textTitle));

    // 5 · style
    m_styleGrid = new AdaptiveGrid(88, 8, column);
    m_styleSection = field(QStringLiteral("Style"), m_styleGrid);
    layout->addWidget(m_styleSection);

    // 6 · font
    m_fontMenu = new QComboBox(column);
    connect(m_fontMenu, &QComboBox::activated, this, [this](int i) {
        const std::optional<QString> id =
            i <= 0 ? std::nullopt
                   : std::optional<QString>(m_studio->state().fonts.value(i - 1).id);
        m_studio->update([&id](LogoStudio::State& s) { s.font = id; });
    });
    m_fontSection = field(QStringLiteral("Font (required)"), m_fontMenu, &m_fontTitle);
    layout->addWidget(m_fontSection);

    // 7 · colour
    m_color = new QLineEdit(column);
    m_color->setPlaceholderText(QStringLiteral("violet or #845cf6"));
    m_color->setStyleSheet(fieldStyle("QLineEdit"));
    m_color->setFont(Typography::system(13));
    connect(m_color, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_studio->update([&t](LogoStudio::State& s) { s.color = t; });
    });
    layout->addWidget(field(QStringLiteral("Accent colour"), m_color));

    // 8 · model and variations
    m_modelMenu = new QComboBox(column);
    for (const LogoStudio::ModelRow& r : LogoStudio::models()) m_modelMenu->addItem(r.name);
    connect(m_modelMenu, &QComboBox::activated, this, [this](int i) {
        const std::optional<QString> id = LogoStudio::models().value(i).id;
        m_studio->update([&id](LogoStudio::State& s) { s.modelID = id; });
    });
    m_modelSection = field(QStringLiteral("Model"), m_modelMenu);
    layout->addWidget(m_modelSection);
    m_count = new CountStepper(LogoStudio::minCount, LogoStudio::maxCount, column);
    connect(m_count, &CountStepper::valueEdited, this, [this](int v) {
        m_studio->update([v](LogoStudio::State& s) { s.count = v; });
    });
    m_countSection = field(QString(), m_count, &m_countTitle);
    layout->addWidget(m_countSection);

    // 9 · transparency
    m_transparent = new QCheckBox(QStringLiteral("Transparent background"), column);
    m_transparent->setFont(Typography::system(13));
    connect(m_transparent, &QCheckBox::toggled, this, [this](bool on) {
        if (on != m_studio->state().transparent)
            m_studio->update([on](LogoStudio::State& s) { s.transparent = on; });
    });
    layout->addWidget(m_transparent);

    // 10 · reference
    auto* reference = new QWidget(column);
    auto* refLayout = new QVBoxLayout(reference);
    refLayout->setContentsMargins(0, 0, 0, 0);
    refLayout->setSpacing(6);
    auto* refRow = new QHBoxLayout;
    refRow->setSpacing(8);
    m_referenceButton = new QPushButton(reference);
    m_referenceButton->setFont(Typography::font(TextStyle::callout));
    connect(m_referenceButton, &QPushButton::clicked, this, &LogoView::pickReference);
    refRow->addWidget(m_referenceButton);
    m_referenceClear = new QPushButton(QStringLiteral("Clear"), reference);
    m_referenceClear->setProperty("flat", true);
    m_referenceClear->setFont(Typography::font(TextStyle::caption));
    connect(m_referenceClear, &QPushButton::clicked, this, [this] {
        m_studio->update([](LogoStudio::State& s) { s.referencePath.reset(); });
    });
    refRow->addWidget(m_referenceClear);
    refRow->addStretch(1);
    refLayout->addLayout(refRow);
    m_referenceDetails = new QWidget(reference);
    auto* details = new QVBoxLayout(m_referenceDetails);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(6);
    m_referenceName =
        label(QString(), Typography::font(TextStyle::caption2), DT::textDim, m_referenceDetails);
    m_referenceName->setWordWrap(false);
    details->addWidget(m_referenceName);
    auto* sliderRow = new QHBoxLayout;
    sliderRow->setSpacing(6);
    sliderRow->addWidget(label(QStringLiteral("Keep"), Typography::font(TextStyle::caption2),
                               DT::textDim, m_referenceDetails));
    m_referenceSlider = new QSlider(Qt::Horizontal, m_referenceDetails);
    m_referenceSlider->setRange(20, 90);
    connect(m_referenceSlider, &QSlider::valueChanged, this, [this](int v) {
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
    m_referenceSection =
        field(QStringLiteral("Reference logo — vary an example (optional)"), reference);
    layout->addWidget(m_referenceSection);

    // 11 · Generate
    m_generate = new QPushButton(column);
    m_generate->setObjectName(QStringLiteral("logoGenerate"));
    m_generate->setMinimumHeight(38);
    m_generate->setFont(Typography::font(TextStyle::body, QFont::DemiBold));
    Theme::setAccentButton(m_generate);
    auto* generateRow = new QHBoxLayout(m_generate);
    generateRow->setContentsMargins(12, 0, 0, 0);
    m_generateSpinner = new PhyllotaxisSpinner(16, m_generate);
    generateRow->addWidget(m_generateSpinner);
    generateRow->addStretch(1);
    connect(m_generate, &QPushButton::clicked, m_studio, &LogoStudio::generate);
    layout->addWidget(m_generate);

    // 12 – 14 · lines
    m_offline = label(QStringLiteral("Engine is offline — start it to generate."),
                      Typography::font(TextStyle::caption), kOrange, column);
    m_error = label(QString(), Typography::font(TextStyle::caption), kOrange, column);
    m_notice = label(QString(), Typography::font(TextStyle::caption), kGreen, column);
    layout->addWidget(m_offline);
    layout->addWidget(m_error);
    layout->addWidget(m_notice);
    layout->addStretch(1);
    return column;
}

QWidget* LogoView::buildResults() {
    auto* pane = new ResultsPane(QStringLiteral("wand.and.stars"), 40,
                                 QStringLiteral("Your logos will appear here"), 150, this);
    m_resultsStack = pane;
    m_empty = pane->emptyPage();
    m_grid = pane->grid();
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
    if (!m_panels.openFile) return;
    QPointer<LogoView> self(this);
    m_panels.openFile(this, QStringLiteral("Choose reference logo"),
                      QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.tiff *.tif *.bmp)"),
                      [self](const QString& path) {
                          if (self)
                              self->m_studio->update([&path](LogoStudio::State& s) {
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
    connect(reply, &QNetworkReply::finished, this, [reply, target] {
        reply->deleteLater();
        if (!target || reply->error() != QNetworkReply::NoError) return;
        const QImage image = QImage::fromData(reply->readAll());
        if (!image.isNull()) target->setImage(image);
    });
}

void LogoView::syncTextHeight() {
    const QFontMetrics fm(m_text->font());
    const int lines = std::clamp(int(m_text->document()->size().height()), 1, 3);
    m_text->setFixedHeight(lines * fm.lineSpacing() + 16 +
                           2 * int(m_text->document()->documentMargin()));
}

void LogoView::syncStyles() {
    const LogoStudio::State& s = m_studio->state();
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
    for (ChoiceChip* chip : styleChips()) chip->setSelected(chip->objectName() == s.style);
}

void LogoView::syncResults() {
    const LogoStudio::State& s = m_studio->state();
    m_resultsStack->setCurrentIndex(s.results.isEmpty() ? 0 : 1);
    QList<QWidget*> cells;
    QHash<QString, LogoCell*> kept;
    for (const LogoResult& r : s.results) {
        const QString key = cellKey(r);
        LogoCell* cell = m_cells.value(key);
        if (!cell || kept.contains(key)) {
            cell = new LogoCell(r, m_grid);
            connect(cell, &LogoCell::clicked, this, [this](const LogoResult& res) {
                m_studio->update([&res](LogoStudio::State& st) { st.selected = res; });
            });
            connect(cell, &LogoCell::save, this, [this](const LogoResult& res) {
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
            connect(cell, &LogoCell::reveal, this, [](const LogoResult& res) {
                if (const std::optional<QString> path = LogoStudio::sourcePath(res))
                    FileReveal::show(*path);
            });
            loadImage(cell);
        }
        cell->setSelected(s.selected == r);
        kept.insert(key, cell);
        cells << cell;
    }
    if (cells != m_grid->items()) m_grid->setItems(cells);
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
    if (m_text->toPlainText() != s.text) m_text->setPlainText(s.text);
    syncTextHeight();

    m_styleSection->setVisible(!wordmark);
    syncStyles();

    m_fontSection->setVisible(!symbol);
    m_fontTitle->setText(wordmark ? QStringLiteral("Font (required)")
                                  : QStringLiteral("Font — exact letterform (optional)"));
    // The menu is rebuilt only when its rows change, never from inside its own signal.
    const QString placeholder =
        wordmark ? QStringLiteral("Pick a font…") : QStringLiteral("Auto (AI draws it)");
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
    m_referenceSlider->setValue(int(std::round(s.referenceStrength * 100)));

    m_generate->setText(s.busy ? QStringLiteral("Generating…") : QStringLiteral("Generate"));
    m_generateSpinner->setVisible(s.busy);
    m_generate->setEnabled(m_studio->canGenerate());
    m_offline->setVisible(!online);
    m_error->setVisible(s.error.has_value());
    if (s.error) m_error->setText(*s.error);
    m_notice->setVisible(s.notice.has_value());
    if (s.notice) m_notice->setText(*s.notice);

    syncResults();
}

}  // namespace kelmora
