// The version history grid driven with real mouse and key events: what it shows for the
// history and the search, the featured tile, clicks and the image menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "HistoryFixture.h"
#include "LoopbackServer.h"
#include "PoolHeld.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/ImageCache.h"
#include "app/design/Shape.h"
#include "app/design/SymbolButton.h"
#include "app/history/GridPlaceholder.h"
#include "app/history/HistorySearchField.h"
#include "app/history/ImageMenu.h"
#include "app/history/ThumbnailGrid.h"
#include "app/history/VersionGrid.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// A grid as the tools panel holds it, with the history's image menu.
struct Grid {
    HistoryFixture& f;
    QWidget host;
    VersionGrid* grid;

    explicit Grid(HistoryFixture& fixture) : f(fixture) {
        f.actions.imageMenu = [this](QMenu& menu, const StoredGeneration& item) {
            ImageMenu::fill(menu, f.context, *f.history, item);
        };
        grid = new VersionGrid(f.context, &host);
        grid->setTimeZone(QTimeZone::utc());
        grid->setGeometry(0, 0, 252, 2400);
        host.resize(252, 2400);
        host.show();
        settle();
    }
    ThumbnailGrid* tiles() const { return grid->thumbnails(); }
    void settle() {
        grid->settle();
        QCoreApplication::processEvents();
    }
    QPoint centreOf(const QString& id) const { return tiles()->cellRect(id).center(); }
};

QList<StoredGeneration> images(HistoryFixture& f, int count, int minutesApart = 1) {
    QList<StoredGeneration> out;
    for (int i = 0; i < count; ++i)
        out.append(f.image(QStringLiteral("image %1").arg(i), i * minutesApart));
    return out;
}

}  // namespace

TEST(VersionGrid, EmptyHistoryShowsOnlyItsTextOrThePlaceholder) {
    HistoryFixture f(closedPortBase());
    Grid g(f);
    EXPECT_TRUE(g.grid->emptyLabel()->isVisible());
    EXPECT_EQ(g.grid->emptyLabel()->text(), QStringLiteral("No creations yet"));
    EXPECT_FALSE(g.grid->placeholderRow()->isVisible());
    EXPECT_FALSE(g.grid->searchField()->isVisible());
    EXPECT_FALSE(g.grid->noMatchLabel()->isVisible());
    EXPECT_FALSE(g.tiles()->isVisible());

    // An image being made: the pulsing tile, in the left column, and no text.
    f.model().setIsGenerating(true);
    EXPECT_TRUE(g.grid->placeholderRow()->isVisible());
    EXPECT_FALSE(g.grid->emptyLabel()->isVisible());
    EXPECT_TRUE(g.grid->placeholder()->isPulsing());
    EXPECT_LT(g.grid->placeholder()->geometry().right(), g.grid->width() / 2);
    f.model().setIsGenerating(false);
    EXPECT_FALSE(g.grid->placeholderRow()->isVisible());

    // A region edit shows it too, without a generation.
    f.state.generation().setInpainting(true);
    EXPECT_TRUE(g.grid->placeholderRow()->isVisible());
    EXPECT_FALSE(g.grid->emptyLabel()->isVisible());
}

TEST(VersionGrid, ThePlaceholderPulsesOnTheClock) {
    HistoryFixture f(closedPortBase(), QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()));
    GridPlaceholder tile(f.app.sharedClock());
    tile.step();
    EXPECT_DOUBLE_EQ(tile.pulse(), 1.0);
    f.clock->advance(std::chrono::milliseconds(800));
    tile.step();
    EXPECT_DOUBLE_EQ(tile.pulse(), 0.6);
}

// The busy tile repaints at every frame of its spinner and every step of its pulse while a run
// goes: none of it waits for Qt's shared pool, whose threads would take a processor from the
// engine.
TEST(VersionGrid, TheBusyTilePaintsWithoutQtsSharedPool) {
    HistoryFixture f(closedPortBase());
    Grid g(f);
    GridPlaceholder* tile = g.grid->placeholder();
    f.model().setIsGenerating(true);
    ASSERT_TRUE(tile->isVisible());
    QCoreApplication::processEvents();
    EXPECT_TRUE(paintsWithThePoolHeld([&] {
        tile->repaint(tile->spinnerRect());
        tile->repaint();
    }));
}

// While an image is being made the busy tile's spinner turns by itself; each of its frames
// repaints the spinner's small square in the middle of the tile, never the whole tile again.
TEST(VersionGrid, TheBusyTilesSpinnerRepaintsOnlyItsSquare) {
    HistoryFixture f(closedPortBase());
    Grid g(f);
    GridPlaceholder* tile = g.grid->placeholder();
    struct Paints : QObject {
        QList<QRect> rects;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint)
                rects.append(static_cast<QPaintEvent*>(e)->region().boundingRect());
            return false;
        }
    } paints;
    tile->installEventFilter(&paints);

    f.model().setIsGenerating(true);
    ASSERT_TRUE(tile->isVisible());
    // The tile is painted whole once it shows; the frames after that are counted.
    ASSERT_TRUE(waitUntil([&] { return !paints.rects.isEmpty(); }));
    paints.rects.clear();
    ASSERT_TRUE(waitUntil([&] { return paints.rects.size() >= 5; }));
    const QPoint middle = tile->rect().center();
    for (const QRect& r : paints.rects) {
        EXPECT_LE(r.width(), 32) << r.width() << "×" << r.height();
        EXPECT_LE(r.height(), 32) << r.width() << "×" << r.height();
        EXPECT_TRUE(r.contains(middle));
    }

    // The run ends: the tile goes and nothing of it is painted any more.
    f.model().setIsGenerating(false);
    EXPECT_FALSE(tile->isVisible());
    QCoreApplication::processEvents();
    paints.rects.clear();
    QTest::qWait(100);
    EXPECT_TRUE(paints.rects.isEmpty());
}

TEST(VersionGrid, ShowsAtMostFortyTilesUnderTheirDays) {
    HistoryFixture f(closedPortBase());
    Grid g(f);
    f.seed(images(f, 45));
    g.settle();
    const QStringList ids = g.tiles()->ids();
    ASSERT_EQ(ids.size(), 40);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(ids[i], f.model().history().at(i).id);
    EXPECT_EQ(g.tiles()->headings(), QStringList({"Today"}));
    // Two columns of 78-pixel tiles, 6 apart.
    const QRect first = g.tiles()->cellRect(ids[0]), second = g.tiles()->cellRect(ids[1]);
    const QRect third = g.tiles()->cellRect(ids[2]);
    EXPECT_EQ(first.height(), 78);
    EXPECT_EQ(first.top(), second.top());
    EXPECT_NEAR(second.left() - first.right() - 1, 6, 1);
    EXPECT_EQ(third.top(), first.bottom() + 1 + 6);
    EXPECT_NEAR(first.width() * 2 + 6, g.tiles()->width(), 1);
}

TEST(VersionGrid, HeadingsFollowTheDaysInOrder) {
    // 12 June 2025, 15:00 UTC.
    HistoryFixture f(closedPortBase());
    Grid g(f);
    f.seed({f.image("now"), f.image("yesterday", 24 * 60), f.image("three days", 3 * 24 * 60),
            f.image("a month", 30 * 24 * 60)});
    g.settle();
    EXPECT_EQ(g.tiles()->headings(), QStringList({"Today", "Yesterday", "This week", "Earlier"}));
    EXPECT_LT(g.tiles()->headingRect("Today").bottom(),
              g.tiles()->cellRect(f.model().history().at(0).id).top());
    EXPECT_LT(g.tiles()->cellRect(f.model().history().at(0).id).bottom(),
              g.tiles()->headingRect("Yesterday").top());
}

TEST(VersionGrid, SearchFieldFromSevenImagesFiltersAsYouType) {
    HistoryFixture f(closedPortBase());
    Grid g(f);
    QList<StoredGeneration> six = images(f, 6);
    six[1].prompt = QStringLiteral("A Tomcat asleep");
    six[4].prompt = QStringLiteral("cat on a roof");
    f.seed(six);
    EXPECT_FALSE(g.grid->searchField()->isVisible());
    f.seed({f.image("a seventh, with a cat")});
    ASSERT_EQ(f.model().history().size(), 7);
    EXPECT_TRUE(g.grid->searchField()->isVisible());

    QLineEdit* field = g.grid->searchField()->field();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("  CAT "));
    EXPECT_EQ(f.state.generation().historySearch(), QStringLiteral("  CAT "));
    EXPECT_EQ(g.tiles()->ids().size(), 3);
    EXPECT_TRUE(g.grid->searchField()->clearButton()->isVisible());
    EXPECT_FALSE(g.grid->noMatchLabel()->isVisible());

    QTest::keyClicks(field, QStringLiteral("zebra"));
    EXPECT_TRUE(g.grid->noMatchLabel()->isVisible());
    EXPECT_EQ(g.grid->noMatchLabel()->text(), QStringLiteral("No match — try another word"));
    EXPECT_FALSE(g.tiles()->isVisible());

    QTest::mouseClick(g.grid->searchField()->clearButton(), Qt::LeftButton);
    EXPECT_EQ(f.state.generation().historySearch(), QString());
    EXPECT_EQ(g.tiles()->ids().size(), 7);
    EXPECT_FALSE(g.grid->searchField()->clearButton()->isVisible());

    // Spaces alone: the whole history, no "No match", the clear mark shown.
    QTest::keyClicks(field, QStringLiteral("   "));
    EXPECT_EQ(g.tiles()->ids().size(), 7);
    EXPECT_FALSE(g.grid->noMatchLabel()->isVisible());
    EXPECT_TRUE(g.grid->searchField()->clearButton()->isVisible());

    // A history too short for the field (another project's, say) shows whole: words no one
    // can see or clear filter nothing. They come back with the field.
    QTest::mouseClick(g.grid->searchField()->clearButton(), Qt::LeftButton);
    QTest::keyClicks(field, QStringLiteral("cat"));
    ASSERT_EQ(g.tiles()->ids().size(), 3);
    ASSERT_TRUE(QFile::remove(QDir(f.projectDir()).filePath("manifest.json")));
    f.seed(images(f, 2));
    EXPECT_FALSE(g.grid->searchField()->isVisible());
    EXPECT_EQ(g.tiles()->ids().size(), 2);
    EXPECT_FALSE(g.grid->noMatchLabel()->isVisible());
    EXPECT_EQ(f.state.generation().historySearch(), QStringLiteral("cat"));
    QList<StoredGeneration> more = images(f, 5);
    more[0].prompt = QStringLiteral("a cat again");
    f.seed(more);
    EXPECT_TRUE(g.grid->searchField()->isVisible());
    EXPECT_EQ(field->text(), QStringLiteral("cat"));
    EXPECT_EQ(g.tiles()->ids().size(), 1);
}

TEST(VersionGrid, AClickFeaturesATileAndTheOutlineFollows) {
    HistoryFixture f(closedPortBase());
    Grid g(f);
    f.seed(images(f, 3));
    g.settle();
    const QStringList ids = g.tiles()->ids();
    EXPECT_EQ(g.tiles()->featuredID(), ids[0]);  // nothing chosen: the newest

    QTest::mouseClick(g.tiles(), Qt::LeftButton, {}, g.centreOf(ids[2]));
    EXPECT_EQ(f.canvas().featuredID(), ids[2]);
    EXPECT_EQ(g.tiles()->featuredID(), ids[2]);

    // Pressing on one tile and letting go over another does nothing.
    QTest::mousePress(g.tiles(), Qt::LeftButton, {}, g.centreOf(ids[1]));
    QTest::mouseRelease(g.tiles(), Qt::LeftButton, {}, g.centreOf(ids[0]));
    EXPECT_EQ(f.canvas().featuredID(), ids[2]);

    // A featured image that is no longer listed: the newest carries the outline.
    f.canvas().setFeaturedID(QStringLiteral("gone"));
    EXPECT_EQ(g.tiles()->featuredID(), ids[0]);
}

namespace {

// Three images and, newest, an entry whose file is missing, read into the grid; the four entries.
QList<StoredGeneration> threePicturesAndAMissingFile(HistoryFixture& f, Grid& g) {
    QList<StoredGeneration> list = images(f, 4);
    list[3].file = QStringLiteral("missing.png");
    f.seed(list.mid(0, 3));
    GenerationStore::prependEntry(f.projectDir(), list[3]);
    run(f.model().refresh());
    EXPECT_TRUE(waitUntil([&] { return g.tiles()->visibleReady(); }));
    return list;
}

// The grid alone, painted over nothing.
QImage gridAlone(ThumbnailGrid* tiles) {
    QImage image(tiles->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    tiles->render(&image, QPoint(), QRegion(), {});
    return image;
}

// Whether the first three entries' tiles hold their pictures; the grid then settles.
bool threePicturesShown(const QList<StoredGeneration>& list, Grid& g) {
    for (int i = 0; i < 3; ++i)
        if (!g.tiles()->hasImage(list[i].id)) return false;
    g.settle();
    return true;
}

}  // namespace

TEST(VersionGrid, TilesDecodeTheirPicturesOffTheWindowsThread) {
    HistoryFixture f(closedPortBase());
    Grid g(f);
    // A tile whose file is missing keeps the plain placeholder.
    const QList<StoredGeneration> list = threePicturesAndAMissingFile(f, g);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(g.tiles()->hasImage(list[i].id)) << i;
    EXPECT_FALSE(g.tiles()->hasImage(list[3].id));
}

// Qt's raster engine hands a big fill to its shared thread pool and waits for it, behind
// whatever the pool is busy with; a tile's picture (scaled into its rounded corners) and its
// placeholder are painted in bands it fills itself. With every thread of the pool held, tiles
// whose pictures are made anew (the grid resized) and a placeholder still paint at once.
TEST(VersionGrid, TilesPaintWithoutQtsSharedPool) {
    HistoryFixture f(closedPortBase());
    Grid g(f);
    const QList<StoredGeneration> list = threePicturesAndAMissingFile(f, g);
    ASSERT_TRUE(g.tiles()->hasImage(list[0].id));
    EXPECT_TRUE(paintsWithThePoolHeld([&] {
        g.grid->setGeometry(0, 0, 300, 2400);
        g.settle();
        g.tiles()->repaint();
    }));
}

// A screen of tiles still loading (here: pictures that are not on disk) shows the same
// translucent placeholder on every tile: it is made once as a picture for the tiles' size and
// place within a pixel (a grid of odd width puts its second column half a pixel over) and copied,
// every pixel the one the fill and outline drawn in place give.
TEST(VersionGrid, PlaceholdersAreCopiedFromOnePictureWithTheFillsOwnPixels) {
    for (const int width : {252, 253}) {
        SCOPED_TRACE(width);
        HistoryFixture f(closedPortBase());
        Grid g(f);
        g.grid->setGeometry(0, 0, width, 2400);
        const QList<StoredGeneration> list = images(f, 40);
        QDir().mkpath(f.projectDir());
        for (qsizetype i = list.size() - 1; i >= 0; --i)
            GenerationStore::prependEntry(f.projectDir(), list[i]);
        run(f.model().refresh());
        g.settle();
        ThumbnailGrid* tiles = g.tiles();
        ASSERT_EQ(tiles->ids().size(), 40);
        ASSERT_TRUE(waitUntil([&] { return tiles->visibleReady(); }));

        QImage painted(tiles->size(), QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        // The grid alone, over nothing.
        const auto paint = [&] {
            painted.fill(Qt::transparent);
            tiles->render(&painted, QPoint(), QRegion(), {});
        };
        paint();
        paint();
        EXPECT_GE(tiles->placeholderPictures(), 1);
        EXPECT_LE(tiles->placeholderPictures(), 2);

        // The same tiles drawn in place: the fill, then the outline.
        const qreal column = (tiles->width() - ThumbnailGrid::spacing) / 2.0;
        const Shape rounded = Shape::rounded(ThumbnailGrid::cornerRadius);
        QImage drawn(tiles->size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        QPainter p(&drawn);
        p.setRenderHint(QPainter::Antialiasing);
        QList<QRect> compared;
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (tiles->featuredID() == std::optional(list[i].id)) continue;
            const QRect cell = tiles->cellRect(list[i].id);
            const QRectF r((i % 2) * (column + ThumbnailGrid::spacing), cell.top(), column,
                           ThumbnailGrid::cellHeight);
            Glass::paintInBands(p, r.toAlignedRect(), 12,
                                [&] { p.fillPath(rounded.path(r), DT::white(0.06)); });
            Glass::paintInnerBorder(p, r, rounded, DT::stroke, 1);
            compared.append(r.toAlignedRect().adjusted(-1, -1, 1, 1));
        }
        p.end();
        ASSERT_GE(compared.size(), 39);
        for (const QRect& area : compared)
            EXPECT_EQ(painted.copy(area), drawn.copy(area))
                << "tile at " << area.x() << "," << area.y();
    }
}

// A tile's picture, filled into the tile and clipped to its corners, is made beside its decode
// (or on finding it decoded already) off the window's thread: painting the arriving tiles only
// copies it. A resized grid makes them anew for the new size as it paints, the very pixels the
// worker made.
TEST(VersionGrid, TilePicturesAreMadeBesideTheirDecodeNotInThePaint) {
    HistoryFixture f(closedPortBase());
    Grid g(f);
    const QList<StoredGeneration> list = threePicturesAndAMissingFile(f, g);
    ASSERT_TRUE(threePicturesShown(list, g));
    ThumbnailGrid* tiles = g.tiles();
    const auto paint = [&] { return gridAlone(tiles); };
    const QImage arrived = paint();
    EXPECT_EQ(tiles->picturesMadeInPaint(), 0);
    // The tiles showed their pictures.
    const QPoint middle = tiles->cellRect(list[1].id).center();
    EXPECT_EQ(qAlpha(arrived.pixel(middle)), 255);

    // Another view of the same history finds the pictures decoded: its tiles' pictures are
    // made off the window's thread as well.
    {
        Grid other(f);
        ThumbnailGrid* again = other.tiles();
        ASSERT_TRUE(waitUntil([&] {
            return again->hasImage(list[0].id) && again->hasImage(list[1].id) &&
                   again->hasImage(list[2].id);
        }));
        other.settle();
        const QImage image = gridAlone(again);
        EXPECT_EQ(again->picturesMadeInPaint(), 0);
        EXPECT_EQ(image, arrived);
    }

    g.grid->setGeometry(0, 0, 300, 2400);
    g.settle();
    paint();
    EXPECT_EQ(tiles->picturesMadeInPaint(), 3);
    g.grid->setGeometry(0, 0, 252, 2400);
    g.settle();
    EXPECT_EQ(paint(), arrived);
    EXPECT_EQ(tiles->picturesMadeInPaint(), 6);
}

// Every tile at rest has the same plain outline, drawn in pieces: on whole pixels it is made once
// as a picture for the tiles' size and copied onto each (the placeholders' test above checks
// the pixels against an outline drawn in place); a tile half a pixel over is outlined in place.
TEST(VersionGrid, TheOutlineOfTilesAtRestIsCopiedFromOnePicture) {
    HistoryFixture f(closedPortBase());
    Grid g(f);
    const QList<StoredGeneration> list = threePicturesAndAMissingFile(f, g);
    ASSERT_TRUE(threePicturesShown(list, g));
    ThumbnailGrid* tiles = g.tiles();
    const auto paint = [&] { return gridAlone(tiles); };
    const QImage first = paint();
    EXPECT_EQ(paint(), first);
    EXPECT_EQ(tiles->outlinePictures(), 1);

    // An odd width puts the second column half a pixel over, and every tile's width between
    // pixels: outlined in place, no picture made.
    g.grid->setGeometry(0, 0, 253, 2400);
    g.settle();
    paint();
    EXPECT_EQ(tiles->outlinePictures(), 1);
}

TEST(VersionGrid, DecodesTheTilesNearestToWhatIsSeenFirst) {
    HistoryFixture f(closedPortBase());
    f.seed(images(f, 40));
    // A short panel scrolled to the end before anything is decoded: only the last rows show.
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    scroll.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* grid = new VersionGrid(f.context, nullptr);
    grid->setTimeZone(QTimeZone::utc());
    ThumbnailGrid* tiles = grid->thumbnails();
    ImageCache cache;
    tiles->setCache(&cache);
    scroll.setWidget(grid);
    scroll.resize(264, 200);
    scroll.show();
    scroll.verticalScrollBar()->setValue(scroll.verticalScrollBar()->maximum());
    ASSERT_TRUE(waitUntil([&] { return tiles->visibleReady(); }));

    const QStringList ids = tiles->ids();
    const QRect seen = tiles->visibleRegion().boundingRect();
    ASSERT_FALSE(seen.isEmpty());
    ASSERT_GT(seen.top(), tiles->cellRect(ids.first()).bottom());
    // The first decodes started were for tiles in sight, never for the first rows.
    const QStringList order = tiles->decodeOrder();
    ASSERT_GE(order.size(), ThumbnailGrid::decodesAtOnce);
    for (int i = 0; i < ThumbnailGrid::decodesAtOnce; ++i)
        EXPECT_TRUE(tiles->cellRect(order[i]).intersects(seen)) << order[i].toStdString();
    const qsizetype firstTile = order.indexOf(ids.first());
    EXPECT_TRUE(firstTile < 0 || firstTile >= ThumbnailGrid::decodesAtOnce) << firstTile;
    EXPECT_LE(tiles->decoding().size(), ThumbnailGrid::decodesAtOnce);

    // In the end every tile has its picture, each decoded once.
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(ids.begin(), ids.end(),
                           [&](const QString& id) { return tiles->hasImage(id); });
    }));
    EXPECT_EQ(cache.decodeCount(), 40);
}

TEST(VersionGrid, RightClickOpensTheImageMenu) {
    HistoryFixture f(closedPortBase());
    Grid g(f);
    f.seed(images(f, 2));
    g.settle();
    const StoredGeneration older = f.model().history().at(1);
    QContextMenuEvent event(QContextMenuEvent::Mouse, g.centreOf(older.id),
                            g.tiles()->mapToGlobal(g.centreOf(older.id)));
    QApplication::sendEvent(g.tiles(), &event);
    QMenu* menu = g.grid->openMenu();
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (QAction* a : menu->actions()) titles.append(a->isSeparator() ? "—" : a->text());
    EXPECT_EQ(titles, QStringList({"Load settings", "Use as init image", "Remove background",
                                   "Replace background…", "Generate 4 variations", "Use same seed",
                                   "Show in file manager", "Export", "Export for social…",
                                   "Make video (motion)…", "—", "Delete"}));

    // "Use same seed" on that image.
    QAction* seed = menu->actions().at(5);
    seed->trigger();
    EXPECT_EQ(f.model().seedText(), QString::number(older.seed));
    menu->close();
}

// The newest entries of a big history handed ahead of it show as the first screen of tiles at
// once, their pictures decoding, while the model still holds the history from before; the whole
// history then keeps those tiles and pictures.
TEST(VersionGrid, TheNewestTilesOfAHistoryBeingReadShowAheadOfIt) {
    HistoryFixture f(closedPortBase());
    Grid g(f);
    const QList<StoredGeneration> list = images(f, 11);
    f.seed({list.last()});
    ASSERT_TRUE(waitUntil([&] { return g.tiles()->visibleReady(); }));
    ImageCache cache;
    g.tiles()->setCache(&cache);
    // Newer pictures and their entries are on disk; the model has not read them yet.
    for (qsizetype i = list.size() - 2; i >= 0; --i) {
        QImage picture(list[i].width, list[i].height, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(int(i * 37), 160, 200));
        picture.save(QDir(f.projectDir()).filePath(list[i].file));
        GenerationStore::prependEntry(f.projectDir(), list[i]);
    }
    QStringList newest;
    for (const StoredGeneration& entry : list) newest.append(entry.id);

    // While a search is typed, other tiles may come first: nothing changes.
    f.state.generation().setHistorySearch(QStringLiteral("image 10"));
    emit f.model().historyAhead(list);
    EXPECT_EQ(cache.decodeCount(), 0);
    f.state.generation().setHistorySearch(QString());
    EXPECT_EQ(g.tiles()->ids(), QStringList{list.last().id});

    // What the grid reports as its first screen painted: the tiles with their pictures then.
    std::optional<QSet<QString>> pictured;
    QObject::connect(g.tiles(), &ThumbnailGrid::visibleThumbnailsPainted, g.tiles(), [&] {
        if (pictured) return;
        pictured.emplace();
        for (const QString& id : g.tiles()->ids())
            if (g.tiles()->hasImage(id)) pictured->insert(id);
    });
    emit f.model().historyAhead(list);
    EXPECT_EQ(g.tiles()->ids(), newest);
    EXPECT_EQ(f.model().history().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return pictured && g.tiles()->visibleReady(); }));
    EXPECT_EQ(f.model().history().size(), 1);
    // It came once every tile in view, at the grid's new height, showed its picture.
    const QRect seen = g.tiles()->visibleRegion().boundingRect();
    for (const QString& id : newest) {
        if (seen.intersects(g.tiles()->cellRect(id))) {
            EXPECT_TRUE(pictured->contains(id)) << qPrintable(id) << " had no picture yet";
        }
    }
    // The tiles in view were decoded first.
    const QRect visible = g.tiles()->visibleRegion().boundingRect();
    ASSERT_FALSE(g.tiles()->decodeOrder().isEmpty());
    bool pastTheView = false;
    for (const QString& id : g.tiles()->decodeOrder()) {
        const bool inView = visible.intersects(g.tiles()->cellRect(id));
        EXPECT_FALSE(pastTheView && inView)
            << qPrintable(id) << " decoded after a tile out of view";
        pastTheView |= !inView;
    }

    // The history then shows with every new picture decoded once.
    run(f.model().refresh());
    EXPECT_EQ(g.tiles()->ids(), newest);
    ASSERT_TRUE(waitUntil([&] {
        for (const StoredGeneration& entry : list)
            if (!g.tiles()->hasImage(entry.id)) return false;
        return true;
    }));
    EXPECT_EQ(cache.decodeCount(), list.size() - 1);
}
