/*
 * Builds the visual kit's sample boards and joins every area's board list into one. Each builder
 * makes a fresh top-level widget, usually a Page, which paints the window background, adds a
 * heading and exposes a vertical column. The builder fills that column with sample controls and
 * then gives the page a fixed size. kitBoards pairs each builder with its name, and boards appends
 * the other areas' lists after it in a fixed order. pumpFor and pumpUntil run the event loop so
 * that decodes, timers and animations can land while a board is live.
 */
#include "Boards.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QScrollArea>
#include <QScrollBar>

#include "app/design/CoachBanner.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/GlassSurface.h"
#include "app/design/GlassTabs.h"
#include "app/design/Icons.h"
#include "app/design/LicensesView.h"
#include "app/design/LiftEffect.h"
#include "app/design/LocalImage.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/design/PhyllotaxisView.h"
#include "app/design/SymbolView.h"
#include "app/design/Theme.h"
#include "app/design/ToolChip.h"
#include "app/design/Typography.h"

namespace kelmora::gallery {

// Processes events in slices of up to 10 ms until the elapsed time reaches ms. With ms of zero or
// less the loop never runs and no events are processed.
void pumpFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// done is checked before every slice, so if it already holds, no events are processed at all.
// Otherwise the function returns when done holds or ms passes, whichever comes first, and it may
// run over ms by about one slice.
void pumpUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

namespace {

// A board: the window background, a heading and room for samples.
class Page : public QWidget {
public:
    // The layout is built with this as parent, so it becomes the page's layout. The heading is its
    // first item, so every sample added later sits below the title.
    Page(const QString& title, bool colourful = false) : m_colourful(colourful) {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(28, 24, 28, 28);
        v->setSpacing(18);
        auto* heading = new QLabel(title, this);
        heading->setFont(Typography::font(TextStyle::title3, QFont::DemiBold));
        Theme::setTextColor(heading, DT::text);
        v->addWidget(heading);
    }
    // The static_cast holds only because the constructor installs a QVBoxLayout. Replacing the
    // page's layout would break every board that adds to column().
    QVBoxLayout* column() { return static_cast<QVBoxLayout*>(layout()); }

protected:
    // The whole rect is filled with DT::bg on every paint. Colourful pages then add three radial
    // blobs so that glass surfaces have colour behind them to show.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), DT::bg);
        if (!m_colourful) return;
        // Soft colour behind the glass, as an image on the canvas would be.
        auto blob = [&](QPointF c, qreal r, QColor col) {
            QRadialGradient g(c, r);
            g.setColorAt(0, col);
            // col is a by-value copy, so setting its alpha to 0 leaves the caller's colour alone.
            // The gradient then fades from the full colour at the centre to transparent at radius
            // r.
            col.setAlpha(0);
            g.setColorAt(1, col);
            // The fill covers the whole page, but past radius r the gradient pads with its
            // transparent end colour. Only the disc around c is tinted.
            p.fillRect(rect(), g);
        };
        // The centres are fractions of the current size and the radii are fixed pixels. At 720 ×
        // 420 this first blob is centred at (144, 189) with radius 260.
        blob(QPointF(width() * 0.2, height() * 0.45), 260, DT::alpha(DT::accent, 0.55));
        blob(QPointF(width() * 0.75, height() * 0.7), 300, DT::alpha(DT::blue, 0.45));
        blob(QPointF(width() * 0.6, height() * 0.2), 180, QColor(240, 120, 170, 90));
    }

private:
    bool m_colourful;
};

// Shared helper for the small dimmed labels under samples; the parent takes ownership of the
// label.
QLabel* caption(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(Typography::font(TextStyle::caption));
    Theme::setTextColor(l, DT::textDim);
    return l;
}

// Shows each colour token as a swatch in a grid, then one label per text style set in that style.
QWidget* tokensBoard() {
    auto* page = new Page(u"Colour tokens and text styles"_qs);
    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    const QList<std::pair<QString, QColor>> tokens = {
        {u"bg"_qs, DT::bg},         {u"panel"_qs, DT::panel},   {u"card"_qs, DT::card},
        {u"cardHi"_qs, DT::cardHi}, {u"stroke"_qs, DT::stroke}, {u"accent"_qs, DT::accent},
        {u"blue"_qs, DT::blue},     {u"text"_qs, DT::text},     {u"textDim"_qs, DT::textDim},
    };
    for (int i = 0; i < tokens.size(); ++i) {
        auto* swatch = new QWidget(page);
        swatch->setFixedSize(92, 56);
        const QColor c = tokens[i].second;
        swatch->setAutoFillBackground(false);
        auto* cell = new QVBoxLayout;
        cell->setSpacing(4);
        // Each swatch is a bordered glass box with a plain child inset 4 px on every side (84 × 48
        // inside 92 × 56). The token colour therefore sits inside the hairline.
        auto* box = new GlassSurface(Shape::rounded(10), page);
        box->setFixedSize(92, 56);
        box->setBorder(DT::stroke, 1);
        auto* fill = new QWidget(box);
        fill->setGeometry(4, 4, 84, 48);
        fill->setAutoFillBackground(true);
        // A fresh palette carries only the token as its Window colour, and autoFillBackground
        // makes the child paint it.
        QPalette pal;
        pal.setColor(QPalette::Window, c);
        fill->setPalette(pal);
        delete swatch;
        cell->addWidget(box);
        cell->addWidget(caption(u"DT."_qs + tokens[i].first, page));
        // Five swatches per row: the nine tokens take rows 0 and 1, and index 7 ("text") lands at
        // row 1, column 2.
        grid->addLayout(cell, i / 5, i % 5);
    }
    page->column()->addLayout(grid);
    const QList<std::pair<QString, TextStyle>> styles = {
        {u"Large title"_qs, TextStyle::largeTitle}, {u"Title"_qs, TextStyle::title},
        {u"Title 2"_qs, TextStyle::title2},         {u"Title 3"_qs, TextStyle::title3},
        {u"Headline"_qs, TextStyle::headline},      {u"Body — a calm studio 🎨"_qs, TextStyle::body},
        {u"Callout"_qs, TextStyle::callout},        {u"Subheadline"_qs, TextStyle::subheadline},
        {u"Caption"_qs, TextStyle::caption},        {u"Caption 2"_qs, TextStyle::caption2},
    };
    for (const auto& [name, style] : styles) {
        auto* l = new QLabel(name, page);
        l->setFont(Typography::font(style));
        // The comparison relies on TextStyle's declared order, so every style at or after callout
        // is drawn in textDim. Reordering the enum changes which labels are dimmed.
        Theme::setTextColor(l, style >= TextStyle::callout ? DT::textDim : DT::text);
        page->column()->addWidget(l);
    }
    page->resize(560, 640);
    return page;
}

QWidget* glassBoard() {
    // The colourful page is used so that the translucent surfaces below have the blobs behind
    // them.
    auto* page = new Page(u"Glass surfaces and tool chips"_qs, true);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    // The lambda captures row and page by reference and is called only within this function, while
    // both are alive.
    auto add = [&](Shape shape, QSize size, const QString& text, bool border) {
        auto* s = new GlassSurface(shape, page);
        s->setFixedSize(size);
        // Only some samples get the white hairline, so rounded 16 can be compared with and without
        // it.
        if (border) s->setBorder(DT::white(0.12), 1);
        auto* l = new QVBoxLayout(s);
        l->addWidget(caption(text, s), 0, Qt::AlignCenter);
        row->addWidget(s);
    };
    add(Shape::rounded(16), {170, 110}, u"rounded 16"_qs, false);
    add(Shape::rounded(16), {170, 110}, u"rounded + hairline"_qs, true);
    add(Shape::capsule(), {150, 44}, u"capsule"_qs, true);
    add(Shape::circle(), {90, 90}, u"circle"_qs, false);
    // The trailing stretch keeps the fixed-size samples packed at the left.
    row->addStretch(1);
    page->column()->addLayout(row);

    auto* bar = new GlassSurface(Shape::rounded(14), page);
    bar->setBorder(DT::white(0.12), 1);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 10, 12, 10);
    barRow->setSpacing(6);
    // Only the first chip, camera.aperture, is tinted with the accent; the other three use
    // textDim.
    for (auto [symbol, on] :
         {std::pair{u"camera.aperture"_qs, true}, std::pair{u"bolt"_qs, false},
          std::pair{u"ellipsis"_qs, false}, std::pair{u"paperclip"_qs, false}}) {
        auto* chip = new ToolChip(symbol, bar);
        chip->setIconColor(on ? DT::accent : DT::textDim);
        barRow->addWidget(chip);
    }
    auto* prompt = caption(u"A lighthouse at dusk, volumetric fog, 35 mm film"_qs, bar);
    Theme::setTextColor(prompt, DT::text);
    // Stretch factor 1 gives the prompt text all the spare width, so the chips and the Generate
    // button keep their natural widths.
    barRow->addWidget(prompt, 1);
    auto* generate =
        new QPushButton(Icons::icon(u"sparkles"_qs, 13, Qt::white), u"Generate"_qs, bar);
    Theme::setAccentButton(generate);
    barRow->addWidget(generate);
    page->column()->addWidget(bar);

    // A plain rectangle 70 px high that spans the column's full width.
    auto* fill = new GlassSurface(Shape::rect(), page);
    fill->setFixedHeight(70);
    auto* fl = new QHBoxLayout(fill);
    fl->addWidget(caption(u"glassBGFill — the left-column panel surface"_qs, fill));
    page->column()->addWidget(fill);
    page->resize(720, 420);
    return page;
}

QWidget* tabsBoard() {
    auto* page = new Page(u"Tabs with the sliding pill"_qs, true);
    auto addTabs = [&](const QString& label, QList<GlassTabs::Item> items, QVariant selection,
                       int width) {
        page->column()->addWidget(caption(label, page));
        // The selection is passed as a QVariant and compared against the item keys, so string keys
        // and int keys share one helper.
        auto* tabs = new GlassTabs(items, selection, page);
        tabs->setFixedWidth(width);
        page->column()->addWidget(tabs);
    };
    addTabs(u"Selected: Image"_qs,
            {{u"image"_qs, u"Image"_qs}, {u"video"_qs, u"Video"_qs}, {u"audio"_qs, u"Audio"_qs}},
            u"image"_qs, 300);
    // The items are keyed by int, so the selection 1024 picks the third of the four titles.
    addTabs(u"Another bar, its own pill"_qs,
            GlassTabs::itemsOf<int>(
                {{512, u"512"_qs}, {768, u"768"_qs}, {1024, u"1024"_qs}, {1536, u"1536"_qs}}),
            1024, 300);
    // The selection "none" equals none of the keys a, b and c; as the caption says, no pill is
    // drawn and every title is dimmed.
    addTabs(u"Selection matching no item: no pill, every title dimmed"_qs,
            {{u"a"_qs, u"Fast"_qs}, {u"b"_qs, u"Balanced"_qs}, {u"c"_qs, u"Quality"_qs}},
            u"none"_qs, 300);
    // This bar is given 260 px instead of 300, so the long titles lack room and must shrink or
    // truncate.
    addTabs(u"Long titles shrink, then truncate"_qs,
            {{1, u"Background replacement"_qs}, {2, u"Upscale"_qs}, {3, u"Variations and more"_qs}},
            1, 260);
    page->column()->addStretch(1);
    page->resize(380, 400);
    return page;
}

// A card that stands for a home tile.
QWidget* tile(const QString& symbol, const QString& title, const QString& sub, QWidget* parent) {
    // The card has a fixed 170 × 96 size with 14 px side margins and 12 px top and bottom margins,
    // which leaves roughly 142 px for the title and the caption.
    auto* card = new GlassSurface(Shape::rounded(14), parent);
    card->setBorder(DT::stroke, 1);
    card->setFixedSize(170, 96);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(4);
    v->addWidget(new SymbolView(symbol, 18, DT::accent, card));
    auto* t = new QLabel(title, card);
    t->setFont(Typography::system(13, QFont::DemiBold));
    Theme::setTextColor(t, DT::text);
    v->addWidget(t);
    v->addWidget(caption(sub, card));
    return card;
}

// Both tiles get the same hoverLift, so the only difference between them is the forced state.
QWidget* liftBoard() {
    auto* page = new Page(u"Hover lift and pressed buttons"_qs);
    auto* row = new QHBoxLayout;
    row->setSpacing(18);
    auto* rest = tile(u"photo.on.rectangle.angled"_qs, u"Photo"_qs, u"Image studio"_qs, page);
    hoverLift(rest, 14);
    auto* lifted = tile(u"film.stack"_qs, u"Video"_qs, u"Generate clips"_qs, page);
    hoverLift(lifted, 14);
    // The second tile is set to hovered by hand and then settled, so it shows the lifted look with
    // no pointer over it.
    LiftEffect::of(lifted)->setHovered(true);
    LiftEffect::of(lifted)->settle();
    row->addWidget(rest);
    row->addWidget(lifted);
    row->addStretch(1);
    page->column()->addWidget(caption(u"At rest · pointer over the card"_qs, page));
    page->column()->addLayout(row);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(18);
    auto* normal = new QPushButton(u"Install"_qs, page);
    Theme::setAccentButton(normal);
    // As the caption says, 0.94 is the pressed scale (94 %), applied alike to all three buttons.
    PressableStyle(0.94).apply(normal);
    auto* pressed = new QPushButton(u"Install"_qs, page);
    Theme::setAccentButton(pressed);
    PressableStyle(0.94).apply(pressed);
    LiftEffect::of(pressed)->setPressed(true);
    LiftEffect::of(pressed)->settle();
    // This button has no accent style, which shows the pressable behaviour on a default button.
    auto* plain = new QPushButton(u"Later"_qs, page);
    PressableStyle(0.94).apply(plain);
    buttons->addWidget(normal);
    buttons->addWidget(pressed);
    buttons->addWidget(plain);
    buttons->addStretch(1);
    page->column()->addWidget(
        caption(u"A button at rest · pressed (94 %) · a plain button"_qs, page));
    page->column()->addLayout(buttons);
    page->column()->addStretch(1);
    page->resize(460, 330);
    return page;
}

// Draws a 640 × 400 picture into the scratch directory, then shows it in four 150 × 150 LocalImage
// views with different aspect modes and corner radii.
QWidget* imagesBoard(const QString& scratch) {
    // A small picture to show: a gradient sunset with a disc.
    QImage img(640, 400, QImage::Format_RGB32);
    {
        // The inner block ends the QPainter before img.save, so all painting is finished when the
        // file is written.
        QPainter p(&img);
        QLinearGradient g(0, 0, 0, 400);
        g.setColorAt(0, QColor(40, 30, 90));
        g.setColorAt(0.6, QColor(230, 110, 130));
        g.setColorAt(1, QColor(250, 190, 120));
        p.fillRect(img.rect(), g);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(255, 230, 170));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(420, 250), 70, 70);
        // The dark band starts at y = 320, exactly where the disc ends, since the disc spans 250 ±
        // 70.
        p.fillRect(QRect(0, 320, 640, 80), QColor(30, 24, 60));
    }
    const QString path = scratch + u"/sunset.png"_qs;
    img.save(path);

    auto* page = new Page(u"Local images"_qs);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    auto add = [&](const QString& file, Qt::AspectRatioMode mode, qreal radius, const QString& c) {
        auto* v = new QVBoxLayout;
        auto* li = new LocalImage(file, page);
        li->setFixedSize(150, 150);
        li->setAspectMode(mode);
        li->setCornerRadius(radius);
        v->addWidget(li);
        v->addWidget(caption(c, page));
        row->addLayout(v);
    };
    add(path, Qt::IgnoreAspectRatio, 0, u"stretched"_qs);
    add(path, Qt::KeepAspectRatioByExpanding, 12, u"filled, rounded 12"_qs);
    // Under Qt's aspect modes, the 1.6 : 1 picture fits as about 150 × 94 here, while the
    // expanding mode above scales it to 240 × 150 before cropping.
    add(path, Qt::KeepAspectRatio, 0, u"fitted"_qs);
    // This path is never written, so this view shows its placeholder, as the caption says.
    add(scratch + u"/missing.png"_qs, Qt::IgnoreAspectRatio, 12, u"missing file: placeholder"_qs);
    page->column()->addLayout(row);
    page->column()->addStretch(1);
    page->resize(720, 270);
    return page;
}

QWidget* phyllotaxisBoard() {
    auto* page = new Page(u"Dot pattern and spinner"_qs);
    auto* row = new QHBoxLayout;
    row->setSpacing(22);
    for (double p : {0.0, 0.25, 0.5, 1.0}) {
        auto* v = new QVBoxLayout;
        v->addWidget(new PhyllotaxisView(p, 110, page), 0, Qt::AlignHCenter);
        // arg(double) uses the shortest form, so the captions read "progress 0", "progress 0.25",
        // "progress 0.5" and "progress 1".
        v->addWidget(caption(QStringLiteral("progress %1").arg(p), page), 0, Qt::AlignHCenter);
        row->addLayout(v);
    }
    auto* faded = new PhyllotaxisView(1.0, 110, page);
    // The effect is parented to the view, and setGraphicsEffect gives the view ownership of it;
    // 0.55 matches the idle caption.
    auto* fade = new QGraphicsOpacityEffect(faded);
    fade->setOpacity(0.55);
    faded->setGraphicsEffect(fade);
    auto* v = new QVBoxLayout;
    v->addWidget(faded, 0, Qt::AlignHCenter);
    v->addWidget(caption(u"idle (55 %)"_qs, page), 0, Qt::AlignHCenter);
    row->addLayout(v);
    page->column()->addLayout(row);

    auto* spinners = new QHBoxLayout;
    spinners->setSpacing(18);
    // Three spinners at 16, 28 and 44 sit side by side, followed by one caption.
    for (int size : {16, 28, 44}) spinners->addWidget(new PhyllotaxisSpinner(size, page));
    spinners->addWidget(caption(u"spinners at 16, 28 and 44"_qs, page));
    spinners->addStretch(1);
    page->column()->addLayout(spinners);
    page->resize(700, 300);
    return page;
}

QWidget* coachBoard() {
    auto* page = new Page(u"Coach banners"_qs);
    // Spacing 0 lets the three banners stack with no gap, so any space between them comes from the
    // banners themselves.
    page->column()->setSpacing(0);
    for (const auto& tip :
         {CoachBanner::audioTip(), CoachBanner::personaTip(), CoachBanner::videoTip()})
        page->column()->addWidget(new CoachBanner(tip, page));
    page->column()->addStretch(1);
    page->resize(620, 330);
    return page;
}

QWidget* iconsBoard() {
    auto* page = new Page(u"Icons: every symbol name the studio uses"_qs);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    const QStringList names = Icons::names();
    const int columns = 4;
    for (int i = 0; i < names.size(); ++i) {
        auto* cell = new QHBoxLayout;
        cell->setSpacing(6);
        cell->addWidget(new SymbolView(names[i], 14, DT::text, page));
        auto* l = caption(names[i], page);
        l->setFont(Typography::font(TextStyle::caption2));
        cell->addWidget(l, 1);
        grid->addLayout(cell, i / columns, i % columns);
    }
    page->column()->addLayout(grid);
    // The height allows 22 px per row plus 60 for the heading and margins. The added row is needed
    // when the count is not a multiple of four: 41 names give 10 + 1 = 11 rows, so 60 + 242 = 302.
    page->resize(880, 60 + (names.size() / columns + 1) * 22);
    return page;
}

// With end false the sheet is returned as built. With end true it is pinned to the bottom of its
// scroll area.
QWidget* licencesBoard(bool end) {
    auto* sheet = new LicensesView;
    if (end) {
        // The end of the list: the studio's own libraries, the fonts and the closing note.
        sheet->ensurePolished();
        // Polishing, activating the layout and resizing the scroll content make a vertical range
        // exist before the page is shown.
        sheet->layout()->activate();
        if (auto* scroll = sheet->findChild<QScrollArea*>()) {
            scroll->widget()->adjustSize();
            // Each later range change jumps back to the new maximum, so the view stays at the end
            // while content grows. The scroll area is the connection context, so the link goes
            // away with it. If no QScrollArea is found, nothing is pinned.
            QObject::connect(
                scroll->verticalScrollBar(), &QScrollBar::rangeChanged, scroll,
                [scroll](int, int max) { scroll->verticalScrollBar()->setValue(max); });
        }
    }
    return sheet;
}

}  // namespace

// Names are the boards' output file names. The images builder copies scratchDir into its lambda
// because the builder is called after this function returns.
QList<Board> kitBoards(const QString& scratchDir) {
    return {
        {u"tokens"_qs, tokensBoard},
        {u"glass"_qs, glassBoard},
        {u"tabs"_qs, tabsBoard},
        {u"lift"_qs, liftBoard},
        {u"images"_qs, [scratchDir] { return imagesBoard(scratchDir); }},
        {u"phyllotaxis"_qs, phyllotaxisBoard},
        {u"coach"_qs, coachBoard},
        {u"icons"_qs, iconsBoard},
        {u"licenses"_qs, [] { return licencesBoard(false); }},
        {u"licenses-end"_qs, [] { return licencesBoard(true); }},
    };
}

// The boards come out in the order the lists are appended here, with the kit's boards first;
// moving a line changes the order of the output.
QList<Board> boards(const QString& scratchDir) {
    QList<Board> all;
    all += kitBoards(scratchDir);
    all += windowBoards(scratchDir);
    all += canvasBoards(scratchDir);
    all += libraryBoards(scratchDir);
    all += railBoards();
    all += generationBoards();
    all += sketchBoards(scratchDir);
    all += inpaintBoards(scratchDir);
    all += modelToolsBoards(scratchDir);
    all += homeBoards(scratchDir);
    all += promptBoards();
    all += historyBoards(scratchDir);
    all += engineToolsBoards(scratchDir);
    all += composerBoards(scratchDir);
    all += imageToolsBoards(scratchDir);
    all += casesBoards(scratchDir);
    all += prefsBoards();
    all += characterBoards(scratchDir);
    all += productBoards(scratchDir);
    all += logoBoards(scratchDir);
    all += audioBoards(scratchDir);
    all += videoBoards(scratchDir);
    all += videoToolsBoards(scratchDir);
    all += timelineBoards(scratchDir);
    all += timelineExportBoards(scratchDir);
    return all;
}

}  // namespace kelmora::gallery
