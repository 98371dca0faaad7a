// The recent creations: what is loaded and shown, opening a tile, the project menu, and the
// private projects while the lock is closed.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "Coro.h"
#include "HomeFixture.h"
#include "app/design/LocalImage.h"
#include "app/design/Popover.h"
#include "app/home/HomeRecents.h"
#include "app/home/ProjectFilterButton.h"
#include "app/home/ProjectMenuList.h"
#include "app/home/RecentTile.h"
#include "app/home/RecentsGrid.h"
#include "app/home/RecentsLoader.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// A fixed UTC base for every creation time, so the newest-first order the tests expect comes only
// from the minute offsets added to it.
const QDateTime t0 = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);

// Thirty creations spread over three projects, one a minute; "c29" is the newest.
QList<StoredGeneration> writeThirty(StudioModel& model) {
    // Creation i goes to projects[i % 3], so each project gets ten: Album holds c2, c5 … c29,
    // Client c1 … c28 and Genel c0 … c27. The newest, c29, is therefore in Album, and c28 in
    // Client.
    QList<StoredGeneration> all;
    const QStringList projects{"Genel", "Client", "Album"};
    for (int i = 0; i < 30; ++i)
        all.prepend(writeCreation(model, projects.at(i % 3), QStringLiteral("c%1").arg(i),
                                  t0.addSecs(60 * i)));
    // Prepending each newer creation leaves the list newest first, the order the loader and the
    // page are expected to use.
    return all;  // newest first
}

// Comparing id lists checks both membership and order, and prints readably when an expectation
// fails.
QStringList ids(const QList<StoredGeneration>& items) {
    QStringList out;
    for (const auto& g : items) out << g.id;
    return out;
}

// The ids of the tiles in the order the grid holds them, which the page fills newest first.
QStringList tileIDs(HomeRecents* recents) {
    QStringList out;
    for (RecentTile* tile : recents->grid()->tiles()) out << tile->item().id;
    return out;
}

}  // namespace

TEST(RecentsLoader, ReadsNewestFirstAcrossProjectsOrOneProjectInItsOwnOrder) {
    HomeFixture f(closedPortBase());
    const QList<StoredGeneration> all = writeThirty(f.model());
    // A damaged manifest in a fourth project contributes nothing.
    const GenerationStore& store = f.model().service().store();
    // A project directory whose manifest is not valid JSON; the queries below must still return
    // exactly the thirty good entries.
    QDir().mkpath(store.projectDir("Broken"));
    QFile broken(store.manifestURL("Broken"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{ not a manifest");
    broken.close();
    // The model's project list is refreshed here, after the directories are written and before it
    // is passed to the queries.
    run(f.model().refresh());

    // No project filter, nothing hidden and a limit of 24: of the thirty, c29 down to c6.
    RecentsQuery every{store, f.model().projects(), std::nullopt, {}, 24};
    EXPECT_EQ(ids(RecentsLoader::read(every)), ids(all.mid(0, 24)));
    RecentsQuery one{store, f.model().projects(), QStringLiteral("Client"), {}, 24};
    QStringList client;
    for (const auto& g : all)
        if (g.project == "Client") client << g.id;
    // Client has only ten creations, under the limit, so all of them come back in their
    // newest-first order.
    EXPECT_EQ(ids(RecentsLoader::read(one)), client);
    // Hidden projects are neither read nor let through.
    RecentsQuery hidden{store, f.model().projects(), std::nullopt, {"Client", "Album"}, 24};
    for (const auto& g : RecentsLoader::read(hidden)) EXPECT_EQ(g.project, "Genel");
    RecentsQuery hiddenOne{store, f.model().projects(), QStringLiteral("Client"), {"Client"}, 24};
    // Naming a hidden project as the filter still yields nothing: hiding wins over the filter.
    EXPECT_TRUE(RecentsLoader::read(hiddenOne).isEmpty());
    // The asynchronous load, driven to completion by run, must agree with the synchronous read.
    EXPECT_EQ(ids(run(RecentsLoader::load(every))), ids(all.mid(0, 24)));
}

// Every project's manifest is written straight to disk, newest first: a long one whose entries
// are older than a short one's, and two interleaved in time; the newest of them all are those of
// a full sort, and a manifest cut off after its first entries still counts as damaged.
TEST(RecentsLoader, TheNewestAcrossProjectsMatchAFullSortOfEveryEntry) {
    // A store of its own in a temporary directory, so only the manifests written below exist.
    QTemporaryDir root;
    GenerationStore store(root.path());
    auto entry = [](const QString& project, int minute) {
        StoredGeneration g;
        g.id = QStringLiteral("%1-%2").arg(project).arg(minute);
        g.file = g.id + QStringLiteral(".png");
        g.project = project;
        g.prompt = QStringLiteral("p");
        g.width = 64;
        g.height = 48;
        g.modelID = QStringLiteral("z-image-turbo");
        g.providerID = QStringLiteral("local");
        g.createdAt = t0.addSecs(60 * minute);
        return g;
    };
    struct Project {
        QString name;
        QList<int> minutes;  // newest first
    };
    QList<int> longMinutes;
    // Long has 400 entries at minutes 400 down to 1, all older than Short's and most of Even's and
    // Odd's. The newest few therefore come from the short manifests, not from the longest one.
    for (int i = 400; i > 0; --i) longMinutes << i;
    // Even and Odd alternate minute by minute (900, 901, 800, 801 …), so a correct merge must
    // interleave them. Empty has a manifest with no entries.
    const QList<Project> projects{
        {"Long", longMinutes},
        {"Short", {950, 940, 930}},
        {"Even", {900, 800, 700, 600, 500, 420, 410}},
        {"Odd", {901, 801, 701, 601, 501, 421, 411}},
        {"Empty", {}},
    };
    QList<StoredGeneration> all;
    for (const Project& p : projects) {
        QList<StoredGeneration> list;
        for (int minute : p.minutes) list << entry(p.name, minute);
        all << list;
        QDir().mkpath(store.projectDir(p.name));
        QFile f(store.manifestURL(p.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(GenerationStore::encodeManifest(list));
    }
    // Newer than everything, but its manifest ends in the middle of an entry.
    QList<StoredGeneration> cutList;
    // Cut's minutes 2000 down to 1961 are newer than any other entry. If any part of its truncated
    // manifest were read, those entries would lead every result below.
    for (int i = 0; i < 40; ++i) cutList << entry("Cut", 2000 - i);
    const QByteArray whole = GenerationStore::encodeManifest(cutList);
    QDir().mkpath(store.projectDir("Cut"));
    QFile cut(store.manifestURL("Cut"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // Three quarters of the encoded bytes cut the manifest off partway through.
    cut.write(whole.left(whole.size() * 3 / 4));
    cut.close();

    // The expected answer is a full descending sort by time of every readable entry. With no time
    // repeated, stable_sort only keeps the build order predictable.
    std::stable_sort(all.begin(), all.end(),
                     [](const auto& a, const auto& b) { return a.createdAt > b.createdAt; });
    const QStringList names = store.projects();
    // Limit 1 expects Short-950 alone. The readable entries number 400 + 3 + 7 + 7 = 417, so limit
    // 500 expects all of them.
    for (qint64 limit : {1, 3, 10, 24, 500}) {
        SCOPED_TRACE(limit);
        const RecentsQuery every{store, names, std::nullopt, {}, limit};
        EXPECT_EQ(ids(RecentsLoader::read(every)), ids(all.mid(0, limit)));
        QList<StoredGeneration> withoutLong;
        for (const auto& g : all)
            if (g.project != "Long") withoutLong << g;
        // Hiding Long must also give the same result as the full sort with Long's entries removed.
        const RecentsQuery hidden{store, names, std::nullopt, {"Long"}, limit};
        EXPECT_EQ(ids(RecentsLoader::read(hidden)), ids(withoutLong.mid(0, limit)));
    }
}

TEST(HomeRecents, ThirtyCreationsLoadTwentyFourAndShowTheTwelveNewest) {
    HomeFixture f(closedPortBase());
    const QList<StoredGeneration> all = writeThirty(f.model());
    f.show();
    HomeRecents* recents = f.page()->recents();
    // The home state loads 24 items, but the grid at this window size is expected to show the
    // twelve newest, c29 to c18.
    ASSERT_TRUE(waitUntil([&] { return f.home().homeItems().size() == 24; }));
    EXPECT_EQ(ids(f.home().homeItems()), ids(all.mid(0, 24)));
    EXPECT_EQ(tileIDs(recents), ids(all.mid(0, 12)));
    EXPECT_TRUE(recents->emptyState()->isHidden());
    // Each tile shows its image through the off-thread decoder.
    RecentTile* first = recents->grid()->tiles().first();
    EXPECT_EQ(first->image()->path(), *f.model().imageURL(all.first()));
    // The path is set at once, but the pixels arrive later from the decoder, so this waits instead
    // of checking immediately.
    EXPECT_TRUE(waitUntil([&] { return first->image()->hasImage(); }));
}

TEST(HomeRecents, ATileFromAnotherProjectSwitchesTheStudioAndShowsTheImage) {
    HomeFixture f(closedPortBase());
    const QList<StoredGeneration> all = writeThirty(f.model());
    // The studio starts on Genel with the models panel open. The newest tile, c29, belongs to
    // Album, so clicking it must switch projects.
    f.model().setSelectedProject("Genel");
    f.state().workspace().setLeftPanel(LeftPanel::models);
    f.show();
    HomeRecents* recents = f.page()->recents();
    ASSERT_TRUE(waitUntil([&] { return recents->grid()->tiles().size() == 12; }));
    RecentTile* tile = recents->grid()->tiles().at(0);
    ASSERT_EQ(tile->item().project, "Album");
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    EXPECT_EQ(f.model().selectedProject(), "Album");
    ASSERT_TRUE(waitUntil([&] { return !f.state().workspace().showHome(); }));
    EXPECT_EQ(f.state().canvas().featuredID(), all.first().id);
    ASSERT_FALSE(f.model().history().isEmpty());
    EXPECT_EQ(f.model().history().first().id, all.first().id);
    EXPECT_FALSE(f.state().workspace().showHome());
    // Opening a tile leaves the home page, features that creation and puts it first in history,
    // while the left panel stays as it was.
    EXPECT_EQ(f.state().workspace().leftPanel(), LeftPanel::models);
}

TEST(HomeRecents, TheProjectMenuFiltersTheGridWithoutChangingTheStudiosProject) {
    HomeFixture f(closedPortBase());
    writeThirty(f.model());
    // A project directory with no creations. It still gets a menu row and, when chosen, an empty
    // grid.
    QDir().mkpath(f.model().service().store().projectDir("Empty"));
    f.model().setSelectedProject("Genel");
    f.show();
    HomeRecents* recents = f.page()->recents();
    ASSERT_TRUE(waitUntil([&] { return recents->grid()->tiles().size() == 12; }));

    QTest::mouseClick(recents->filterButton(), Qt::LeftButton);
    ASSERT_TRUE(f.home().showProjectMenu());
    ASSERT_TRUE(recents->projectMenu() && recents->projectMenu()->isVisible());
    QList<ProjectMenuRow*> rows = recents->projectMenuList()->rows();
    QStringList titles;
    for (auto* row : rows) titles << row->text();
    EXPECT_EQ(titles, f.model().projects().isEmpty()
                          ? QStringList{"All projects"}
                          : QStringList{"All projects"} + f.model().projects());
    EXPECT_TRUE(rows.first()->isSelected());

    auto rowFor = [&](const QString& title) {
        for (auto* row : recents->projectMenuList()->rows())
            if (row->text() == title) return row;
        return static_cast<ProjectMenuRow*>(nullptr);
    };
    QTest::mouseClick(rowFor("Album"), Qt::LeftButton);
    EXPECT_EQ(f.home().homeProject(), "Album");
    EXPECT_FALSE(f.home().showProjectMenu());
    EXPECT_FALSE(recents->projectMenu()->isVisible());
    // Album's ten creations, fewer than the 24 limit. Filtering changes only the home project, not
    // the studio's selected project, which stays Genel.
    ASSERT_TRUE(waitUntil([&] { return f.home().homeItems().size() == 10; }));
    for (const auto& g : f.home().homeItems()) EXPECT_EQ(g.project, "Album");
    EXPECT_EQ(f.model().selectedProject(), "Genel");
    EXPECT_EQ(recents->filterButton()->text(), "Album");

    // A project without images shows the empty state.
    QTest::mouseClick(recents->filterButton(), Qt::LeftButton);
    EXPECT_TRUE(rowFor("Album")->isSelected());
    EXPECT_FALSE(rowFor("All projects")->isSelected());
    QTest::mouseClick(rowFor("Empty"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return f.home().homeItems().isEmpty(); }));
    EXPECT_FALSE(recents->emptyState()->isHidden());
    EXPECT_TRUE(recents->grid()->isHidden());

    // "All projects" again: the newest of every project.
    QTest::mouseClick(recents->filterButton(), Qt::LeftButton);
    QTest::mouseClick(rowFor("All projects"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return f.home().homeItems().size() == 24; }));
    EXPECT_EQ(f.home().homeItems().first().id, "c29");
    // Choosing "All projects" clears the home project back to no value.
    EXPECT_FALSE(f.home().homeProject());

    // The filter button closes the open menu again.
    QTest::mouseClick(recents->filterButton(), Qt::LeftButton);
    ASSERT_TRUE(f.home().showProjectMenu());
    QTest::mouseClick(recents->filterButton(), Qt::LeftButton);
    EXPECT_FALSE(f.home().showProjectMenu());
    EXPECT_FALSE(recents->projectMenu()->isVisible());
}

TEST(HomeRecents, PrivateProjectsStayOutWhileTheLockIsClosed) {
    HomeFixture f(closedPortBase());
    writeThirty(f.model());
    // A password hash with the lock not yet open keeps Client's creations out, leaving 20 of the
    // 30.
    f.state().settings().setPassHash(QStringLiteral("hash"));
    f.state().privacy().setPrivateProjects({"Client"});
    f.show();
    HomeRecents* recents = f.page()->recents();
    ASSERT_TRUE(waitUntil([&] { return f.home().homeItems().size() == 20; }));
    for (const auto& g : f.home().homeItems()) EXPECT_NE(g.project, "Client");
    QTest::mouseClick(recents->filterButton(), Qt::LeftButton);
    QStringList titles;
    for (auto* row : recents->projectMenuList()->rows()) titles << row->text();
    EXPECT_FALSE(titles.contains("Client"));
    EXPECT_TRUE(titles.contains("Album"));
    QTest::mouseClick(recents->filterButton(), Qt::LeftButton);

    // Unlocked: everything shows, the private project's images included.
    f.state().privacy().setUnlocked(true);
    ASSERT_TRUE(waitUntil([&] { return f.home().homeItems().size() == 24; }));
    // With the lock open the newest 24 return; the second newest, c28, is Client's.
    EXPECT_EQ(f.home().homeItems().at(1).project, "Client");
    // Without a password there is no lock at all.
    f.state().privacy().setUnlocked(false);
    f.state().settings().setPassHash(QString());
    // An empty password hash means no lock, so all 24 show even though unlocked is false.
    ASSERT_TRUE(waitUntil([&] { return f.home().homeItems().size() == 24; }));
}

TEST(RecentsGrid, ColumnsOfAtLeast190PixelsFillTheWidthAtFourToThree) {
    // Columns are at least 190 wide with 14 between them. 2 × 190 + 14 = 394, so 393 fits one
    // column. At 952, 4 × 190 + 3 × 14 = 802 fits, but 5 × 190 + 4 × 14 = 1006 does not.
    EXPECT_EQ(RecentsGrid::columnsFor(100), 1);
    EXPECT_EQ(RecentsGrid::columnsFor(393), 1);
    EXPECT_EQ(RecentsGrid::columnsFor(394), 2);
    EXPECT_EQ(RecentsGrid::columnsFor(952), 4);
    const QList<QRect> rects = RecentsGrid::layoutFor(5, 952);
    ASSERT_EQ(rects.size(), 5);
    for (const QRect& r : rects) {
        // Four columns share 952 − 3 × 14 = 910 pixels: about 227.5 wide, and about 170.6 tall at
        // 4:3.
        EXPECT_NEAR(r.width(), (952 - 3 * 14) / 4.0, 1.0);
        EXPECT_NEAR(r.height(), r.width() * 3 / 4.0, 1.0);
    }
    EXPECT_EQ(rects[0].left(), 0);
    // The fourth tile's right edge sits on the last pixel, so the row fills the width exactly. The
    // fifth tile starts a second row one 14-pixel gap below the first.
    EXPECT_EQ(rects[3].right(), 951);
    EXPECT_EQ(rects[1].left() - rects[0].right() - 1, 14);
    EXPECT_EQ(rects[4].top(), rects[0].bottom() + 1 + 14);
}

// The home page can be given its recents while its grid has no width yet (hidden, or not laid
// out since): the tiles then take no room, and are placed once the grid has some.
TEST(RecentsGrid, TilesGivenToAGridWithNoWidthWaitForOne) {
    QWidget page;
    auto* grid = new RecentsGrid(&page);
    // A grid with no size, as a hidden or not yet laid out page has.
    grid->setGeometry(0, 0, 0, 0);
    QList<RecentTile*> tiles;
    for (int i = 0; i < 5; ++i) {
        StoredGeneration item;
        item.id = QStringLiteral("g%1").arg(i);
        tiles << new RecentTile(item, QString());
    }
    // Tiles given at zero width must not be placed anywhere yet.
    grid->setTiles(tiles);
    for (const RecentTile* tile : grid->tiles()) EXPECT_TRUE(tile->geometry().isEmpty());
    // Laid out again at no width, as a page fading in is before it is shown.
    grid->resize(0, 200);
    page.show();
    // Showing the page and processing its events lays the grid out again at zero width, and the
    // tiles must still take no room.
    QCoreApplication::processEvents();
    for (const RecentTile* tile : grid->tiles()) EXPECT_TRUE(tile->geometry().isEmpty());

    // The grid is visible now, so resize delivers its resize event at once. The tiles are expected
    // in place without processing events, at the same rectangles layoutFor computes.
    grid->resize(952, 400);
    const QList<QRect> placed = RecentsGrid::layoutFor(5, 952);
    ASSERT_EQ(grid->tiles().size(), placed.size());
    for (int i = 0; i < placed.size(); ++i)
        EXPECT_EQ(grid->tiles().at(i)->geometry(), placed.at(i));
}
