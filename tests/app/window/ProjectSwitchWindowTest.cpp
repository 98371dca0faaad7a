// Choosing a project with many images in the whole window, from an empty one: the newest tiles
// show ahead of the history, and the whole history landing then changes on screen only what it
// has to, without moving or repainting the rest.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "Coro.h"
#include "PoolHeld.h"
#include "TestEnv.h"
#include "WindowFixture.h"
#include "app/canvas/ZoomableCanvas.h"
#include "app/design/BandedScrollBar.h"
#include "app/generate/InputImageSection.h"
#include "app/generate/ModelSection.h"
#include "app/generate/SectionCard.h"
#include "app/generate/SettingsPanel.h"
#include "app/history/HistorySearchField.h"
#include "app/history/ThumbnailGrid.h"
#include "app/history/VersionGrid.h"
#include "app/tools/ToolsPanel.h"
#include "app/window/RightModule.h"
#include "kit/AppPaths.h"
#include "kit/GenerationStore.h"
#include "kit/StudioModel.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// Counts the moves and paints of the widgets it watches, from when it is made.
class SwitchRecorder : public QObject {
public:
    explicit SwitchRecorder(QList<QWidget*> watched) : m_watched(std::move(watched)) {
        qApp->installEventFilter(this);
    }
    ~SwitchRecorder() override { qApp->removeEventFilter(this); }
    int moves(QWidget* w) const { return m_moves.value(w); }
    int paints(QWidget* w) const { return m_paints.value(w); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (auto* w = qobject_cast<QWidget*>(watched); w && m_watched.contains(w)) {
            if (event->type() == QEvent::Move) m_moves[w] += 1;
            if (event->type() == QEvent::Paint) m_paints[w] += 1;
        }
        return false;
    }

private:
    QList<QWidget*> m_watched;
    QHash<QWidget*, int> m_moves, m_paints;
};

void writeSwitchManifest(const QString& project, const QList<StoredGeneration>& list) {
    QFile manifest(
        QDir(QDir(AppPaths::projectsRoot()).filePath(project)).filePath(u"manifest.json"_qs));
    if (manifest.open(QIODevice::WriteOnly)) manifest.write(GenerationStore::encodeManifest(list));
}

// `count` entries of `project`, newest first, the newest `pictures` with a small picture of
// their own on disk.
QList<StoredGeneration> writeSwitchProject(const QString& project, int count, int pictures = -1) {
    const QString dir = QDir(AppPaths::projectsRoot()).filePath(project);
    QDir().mkpath(dir);
    const QDateTime newest = QDateTime::currentDateTimeUtc().addSecs(-60);
    QList<StoredGeneration> list;
    for (int i = 0; i < count; ++i) {
        StoredGeneration g;
        g.id = QStringLiteral("%1-0000-4000-8000-000000000000").arg(i, 8, 10, QLatin1Char('0'));
        g.file = QStringLiteral("switch-%1.png").arg(i);
        g.project = project;
        g.prompt = QStringLiteral("a lighthouse at dusk %1").arg(i);
        g.width = 64;
        g.height = 64;
        g.steps = 4;
        g.seed = 1000 + i;
        // Not the model chosen in the settings: its button keeps its look.
        g.modelID = QStringLiteral("flux/dev");
        g.providerID = QStringLiteral("local");
        g.createdAt = newest.addSecs(-600ll * i);
        if (pictures < 0 || i < pictures) {
            QImage picture(64, 64, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(i * 29 % 360, 150, 200));
            picture.save(QDir(dir).filePath(g.file));
        }
        list.append(g);
    }
    writeSwitchManifest(project, list);
    return list;
}

// Shows the window at its smallest size on the photo studio; false if the studio never shows.
bool showPhotoStudio(WindowFixture& w) {
    w.app->window().resize(1080, 720);
    w.app->window().show();
    w.state().workspace().setShowHome(false);
    return waitForStudio(w.view());
}

// The photo studio's tools column.
ToolsPanel* toolsPanel(WindowFixture& w) {
    return w.view().workspaceArea()->rightModule()->findChild<ToolsPanel*>();
}

// The tools column of the photo studio shown on the empty project a new user starts on; null if
// the studio never shows or its project is not empty.
ToolsPanel* emptyStudioTools(WindowFixture& w) {
    if (!showPhotoStudio(w) || !w.view().model().history().isEmpty()) return nullptr;
    return toolsPanel(w);
}

// The tools column of the photo studio showing a project whose history makes it scroll; null if
// the studio never shows.
ToolsPanel* tallProjectTools(WindowFixture& w) {
    if (!showPhotoStudio(w)) return nullptr;
    writeSwitchProject(QStringLiteral("Tall"), 16, 0);
    StudioModel& model = w.view().model();
    model.setSelectedProject(QStringLiteral("Tall"));
    run(model.refresh());
    return toolsPanel(w);
}

// Gives a plain scroll bar the range, page, position and size of `bar`.
void matchBar(QScrollBar& plain, const QScrollBar& bar) {
    plain.setRange(bar.minimum(), bar.maximum());
    plain.setPageStep(bar.pageStep());
    plain.setValue(bar.value());
    plain.resize(bar.size());
}

// What a widget paints, over nothing.
QImage paint(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image);
    return image;
}

}  // namespace

TEST(ProjectSwitchWindow, TheWholeHistoryLandingMovesAndRepaintsNothingItLeavesAsItWas) {
    WindowFixture w;
    StudioModel& model = w.view().model();
    model.setSelectedModelID(QStringLiteral("schnell"));
    ASSERT_TRUE(showPhotoStudio(w));
    ASSERT_TRUE(model.history().isEmpty());

    auto* settings = w.view().findChild<SettingsPanel*>();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(waitUntil([&] { return settings->isVisible(); }));
    SectionCard* inputCard = settings->card(SettingsSection::inputImage);
    ASSERT_TRUE(inputCard->isVisible());
    ASSERT_FALSE(settings->inputImage()->useCurrentButton()->isVisible());
    auto* body = settings->findChild<QScrollArea*>(QStringLiteral("settingsScroll"))->widget();
    // The sections above the input image's, and the model's button.
    QList<QWidget*> above;
    for (SectionCard* card : settings->findChildren<SectionCard*>())
        if (card->isVisible() && card->parentWidget() == body && card->y() < inputCard->y())
            above.append(card);
    ASSERT_GE(above.size(), 3);
    auto* modelButton = settings->findChild<ModelButton*>();
    ASSERT_NE(modelButton, nullptr);
    ASSERT_TRUE(modelButton->isVisible());

    ToolsPanel* tools = toolsPanel(w);
    ASSERT_NE(tools, nullptr);
    VersionGrid* grid = tools->versionGrid();
    ThumbnailGrid* tiles = grid->thumbnails();

    // The project is chosen and the newest entries of its manifest are handed ahead of the
    // rest: they show at once, with the search field a history this long offers, the newest
    // featured as the canvas will show it.
    const QList<StoredGeneration> list = writeSwitchProject(QStringLiteral("Big"), 12);
    model.setSelectedProject(QStringLiteral("Big"));
    emit model.historyAhead(list);
    ASSERT_TRUE(waitUntil([&] { return tiles->isVisible() && tiles->visibleReady(); }));
    EXPECT_TRUE(grid->searchField()->isVisible());
    EXPECT_EQ(tiles->featuredID(), std::optional(list.first().id));
    tiles->settle();
    QCoreApplication::processEvents();
    const QPoint tilesAt = tiles->mapTo(tools, QPoint(0, 0));
    QList<QPoint> aboveAt;
    for (QWidget* card : above) aboveAt.append(card->pos());

    // The whole history lands: the canvas shows its newest image and the input image section
    // offers it, growing where it stands.
    QList<QWidget*> watched = above;
    watched << modelButton << tiles;
    SwitchRecorder recorder(watched);
    run(model.refresh());
    ASSERT_EQ(model.history().size(), list.size());
    ASSERT_TRUE(waitUntil([&] { return settings->inputImage()->useCurrentButton()->isVisible(); }));
    // Two rounds of layout and paint.
    for (int i = 0; i < 2; ++i) {
        QTest::qWait(50);
        QCoreApplication::processEvents();
    }
    EXPECT_GE(inputCard->geometry().bottom(),
              settings->inputImage()->useCurrentButton()->mapTo(body, QPoint(0, 0)).y());
    EXPECT_GE(body->height(), inputCard->geometry().bottom());

    // The sections above it never moved, not even for a moment inside the layout's pass.
    for (qsizetype i = 0; i < above.size(); ++i) {
        EXPECT_EQ(recorder.moves(above[i]), 0) << "section " << i << " moved";
        EXPECT_EQ(above[i]->pos(), aboveAt[i]);
    }
    // The model's button, which looks the same, was not painted again.
    EXPECT_EQ(recorder.paints(modelButton), 0);
    // The tiles stayed where they were, the same tile featured.
    EXPECT_EQ(recorder.moves(tiles), 0);
    EXPECT_EQ(tiles->mapTo(tools, QPoint(0, 0)), tilesAt);
    EXPECT_EQ(tiles->featuredID(), std::optional(list.first().id));
    EXPECT_TRUE(grid->searchField()->isVisible());
}

// A long history chosen from an empty project makes the tools column scroll. Its scroll bar comes
// in the same frame as the newest tiles shown ahead: the tiles are painted at the column's final
// width from their first paint, never a frame at the width without the bar, laid out and painted
// again a moment later, shifted.
TEST(ProjectSwitchWindow, TheNewestTilesFirstPaintAtTheScrollingColumnsWidth) {
    WindowFixture w;
    StudioModel& model = w.view().model();
    ToolsPanel* tools = emptyStudioTools(w);
    ASSERT_NE(tools, nullptr);
    ThumbnailGrid* tiles = tools->versionGrid()->thumbnails();
    QScrollBar* bar = tools->scrollArea()->verticalScrollBar();
    QTest::qWait(100);
    ASSERT_FALSE(bar->isVisible());

    struct Paints : QObject {
        QWidget* target = nullptr;
        QScrollBar* bar = nullptr;
        QList<int> widths;
        QList<bool> withBar;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (o == target && e->type() == QEvent::Paint) {
                widths.append(target->width());
                withBar.append(bar->isVisible());
            }
            return false;
        }
    } paints;
    paints.target = tiles;
    paints.bar = bar;
    tiles->installEventFilter(&paints);
    const QList<StoredGeneration> list = writeSwitchProject(QStringLiteral("Long"), 40, 0);
    model.setSelectedProject(QStringLiteral("Long"));
    // The newest entries come from the manifest's reader in an event of their own, with a frame
    // of the window already asked for (the project's name changed).
    w.app->window().update();
    QMetaObject::invokeMethod(
        &model, [&] { emit model.historyAhead(list); }, Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([&] { return !paints.widths.isEmpty(); }));
    // The frames that follow, until none come for a while.
    qsizetype seen = -1;
    while (seen != paints.widths.size()) {
        seen = paints.widths.size();
        QTest::qWait(200);
    }
    tiles->removeEventFilter(&paints);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(paints.withBar.first());
    for (qsizetype i = 0; i < paints.widths.size(); ++i)
        EXPECT_EQ(paints.widths[i], tiles->width()) << "paint " << i;
}

// The newest tiles, the search field and the tools column's scroll bar change much of the column
// at once: the frame that shows them comes once the timers due as they came have run (the
// window's clock ticks between that work and its frame), and then paints them all.
TEST(ProjectSwitchWindow, TheNewestTilesPaintAfterTheTimersDueWhenTheyCame) {
    WindowFixture w;
    StudioModel& model = w.view().model();
    ToolsPanel* tools = emptyStudioTools(w);
    ASSERT_NE(tools, nullptr);
    VersionGrid* grid = tools->versionGrid();
    ThumbnailGrid* tiles = grid->thumbnails();
    QTest::qWait(100);
    // The paints of the tiles and the search field, and whether a timer due as the tiles came
    // had run by each.
    struct Paints : QObject {
        QList<QObject*> watched;
        QList<bool> afterTick;
        bool ticked = false;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (watched.contains(o) && e->type() == QEvent::Paint) afterTick.append(ticked);
            return false;
        }
    } paints;
    paints.watched = {tiles, grid->searchField()};
    for (QObject* o : paints.watched) o->installEventFilter(&paints);
    QTimer tick;
    tick.setSingleShot(true);
    QObject::connect(&tick, &QTimer::timeout, [&] { paints.ticked = true; });

    const QList<StoredGeneration> list = writeSwitchProject(QStringLiteral("Tiles"), 40, 0);
    model.setSelectedProject(QStringLiteral("Tiles"));
    QCoreApplication::sendPostedEvents();
    emit model.historyAhead(list);
    tick.start(0);
    ASSERT_TRUE(tiles->isVisibleTo(tools));
    ASSERT_TRUE(grid->searchField()->isVisibleTo(tools));
    // The frame that shows them is not painted with the events posted meanwhile...
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(paints.afterTick.isEmpty());
    // ...but once the timers due have run, and then it paints both.
    ASSERT_TRUE(waitUntil([&] { return paints.afterTick.size() >= 2; }));
    EXPECT_TRUE(paints.afterTick.first());
    for (QObject* o : paints.watched) o->removeEventFilter(&paints);
}

// A history long enough makes the tools column scroll. The bar's handle, a rounded translucent
// fill hundreds of rows tall, paints without waiting for Qt's shared pool, whose threads the
// thumbnails' decodes keep busy as a big project opens; every pixel is the one a plain bar of
// the same state paints in one piece, the pointer away or over the handle, and a picture of the
// whole column (the module's slide) shows it too.
TEST(ProjectSwitchWindow, TheToolsColumnsScrollBarPaintsWithoutQtsSharedPool) {
    WindowFixture w;
    ToolsPanel* tools = tallProjectTools(w);
    ASSERT_NE(tools, nullptr);
    QScrollBar* bar = tools->scrollArea()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible() && bar->maximum() > 0; }));
    ASSERT_EQ(bar->value(), 0);
    // The handle's share of the bar: well over a hundred rows.
    const int handle = bar->height() * bar->pageStep() / (bar->maximum() + bar->pageStep());
    ASSERT_GT(handle, 150) << handle;
    const QPoint onHandle(bar->width() / 2, handle / 2), onGroove(bar->width() / 2, handle + 50);

    QScrollBar plain(Qt::Vertical);
    matchBar(plain, *bar);
    const auto hover = [](QWidget* widget, QEvent::Type type, QPoint at) {
        QHoverEvent event(type, at, widget->mapToGlobal(at), QPoint(-1, -1));
        QCoreApplication::sendEvent(widget, &event);
    };
    QList<QImage> looks;
    for (const bool over : {false, true}) {
        SCOPED_TRACE(over ? "over the handle" : "away");
        if (over)
            for (QWidget* b : {static_cast<QWidget*>(bar), static_cast<QWidget*>(&plain)}) {
                // What the pointer entering sets.
                b->setAttribute(Qt::WA_UnderMouse);
                hover(b, QEvent::HoverEnter, onHandle);
                hover(b, QEvent::HoverMove, onHandle);
            }
        QImage painted;
        EXPECT_TRUE(paintsWithThePoolHeld([&] { painted = paint(bar); }));
        EXPECT_NE(painted.pixel(onHandle), painted.pixel(onGroove));
        EXPECT_EQ(painted, paint(&plain));
        looks.append(painted);
    }
    // The pointer over the handle lights it.
    EXPECT_NE(looks[0], looks[1]);

    // A picture of the whole column.
    const QImage column = tools->grab().toImage();
    const QPoint at = bar->mapTo(tools, QPoint(0, 0));
    EXPECT_NE(column.pixel(at + onHandle), column.pixel(at + onGroove));
}

// The column around the bar repaints often as a history shows (tiles arriving, the grid laid
// out again): a repaint that changes nothing the bar shows copies its kept look; a bar moved,
// lit or resized is painted anew, every pixel as a plain bar of that state paints it.
TEST(ProjectSwitchWindow, TheToolsColumnsScrollBarIsPaintedAgainOnlyWhenItsLookChanges) {
    WindowFixture w;
    ToolsPanel* tools = tallProjectTools(w);
    ASSERT_NE(tools, nullptr);
    auto* bar = dynamic_cast<BandedScrollBar*>(tools->scrollArea()->verticalScrollBar());
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible() && bar->maximum() > 0; }));
    ASSERT_TRUE(waitUntil([&] { return bar->lookPaints() > 0; }));
    QTest::qWait(100);
    const int painted = bar->lookPaints();

    // The column and the bar repaint, the bar's state unchanged.
    for (QWidget* part : {static_cast<QWidget*>(tools), static_cast<QWidget*>(bar)}) {
        part->update();
        QTest::qWait(30);
    }
    bar->repaint(QRect(0, 0, bar->width(), 20));
    EXPECT_EQ(bar->lookPaints(), painted);

    // Scrolled: painted anew, as a plain bar of the same state.
    bar->setValue(bar->maximum() / 2);
    bar->repaint();
    EXPECT_EQ(bar->lookPaints(), painted + 1);
    QScrollBar plain(Qt::Vertical);
    matchBar(plain, *bar);
    EXPECT_EQ(paint(bar), paint(&plain));
    EXPECT_EQ(bar->lookPaints(), painted + 1);
}

// Another image on the canvas (the arrow keys, a click) moves the accent outline to its tile with
// a fade: every frame of the fade repaints those two tiles, not the whole history in view.
TEST(ProjectSwitchWindow, TheFeaturedOutlinesFadeRepaintsOnlyItsTwoTiles) {
    WindowFixture w;
    StudioModel& model = w.view().model();
    ASSERT_TRUE(showPhotoStudio(w));
    const QList<StoredGeneration> list = writeSwitchProject(QStringLiteral("Fade"), 12);
    model.setSelectedProject(QStringLiteral("Fade"));
    run(model.refresh());
    ToolsPanel* tools = toolsPanel(w);
    ASSERT_NE(tools, nullptr);
    ThumbnailGrid* tiles = tools->versionGrid()->thumbnails();
    ASSERT_TRUE(waitUntil([&] { return tiles->isVisible() && tiles->visibleReady(); }));
    ASSERT_EQ(tiles->featuredID(), std::optional(list.first().id));
    // The window's own motions (the left column sliding in) are over.
    w.view().leftModule()->panelHost()->settle();
    tiles->settle();
    QTest::qWait(300);

    struct Paints : QObject {
        QWidget* target;
        QList<QRect> regions;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (o == target && e->type() == QEvent::Paint)
                regions.append(static_cast<QPaintEvent*>(e)->rect());
            return false;
        }
    } paints;
    paints.target = tiles;
    tiles->installEventFilter(&paints);
    const QString chosen = list[3].id;
    const QRect before = tiles->cellRect(list.first().id), after = tiles->cellRect(chosen);
    ASSERT_TRUE(tiles->visibleRegion().contains(after));
    w.state().canvas().setFeaturedID(chosen);
    ASSERT_TRUE(waitUntil([&] { return tiles->featuredID() == std::optional(chosen); }));
    // The fade's frames, until none come for a while.
    qsizetype seen = -1;
    while (seen != paints.regions.size()) {
        seen = paints.regions.size();
        QTest::qWait(300);
    }
    tiles->removeEventFilter(&paints);
    ASSERT_GE(paints.regions.size(), 2);
    const QRect both = before.adjusted(-4, -4, 4, 4).united(after.adjusted(-4, -4, 4, 4));
    for (const QRect& r : paints.regions)
        EXPECT_TRUE(both.contains(r)) << "a frame repainted " << r.x() << "," << r.y() << " "
                                      << r.width() << "x" << r.height();
}

// The model button's thumbnail is the newest image made with the chosen model. In a big history
// whose newest entries were made with other models it is found further back off the window's
// thread, and shows once found; an answer for a model no longer chosen never shows.
TEST(ProjectSwitchWindow, TheModelsNewestImageFarBackInABigHistoryReachesItsButton) {
    WindowFixture w;
    StudioModel& model = w.view().model();
    model.setSelectedModelID(QStringLiteral("schnell"));
    ASSERT_TRUE(showPhotoStudio(w));
    auto* button = w.view().findChild<ModelButton*>();
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->imagePath(), std::nullopt);

    QList<StoredGeneration> list = writeSwitchProject(QStringLiteral("Deep"), 9000, 12);
    list.last().modelID = QStringLiteral("schnell");
    writeSwitchManifest(QStringLiteral("Deep"), list);
    const QString deep = *model.imageURL(list.last());
    model.setSelectedProject(QStringLiteral("Deep"));
    run(model.refresh());
    ASSERT_EQ(model.history().size(), list.size());
    EXPECT_TRUE(waitUntil([&] { return button->imagePath() == std::optional(deep); }));

    // Another model, found nowhere in the history, then the first again and at once a third:
    // the look for the first, answered late, does not show its picture for the third.
    model.setSelectedModelID(QStringLiteral("flux-unknown"));
    EXPECT_EQ(button->imagePath(), std::nullopt);
    model.setSelectedModelID(QStringLiteral("schnell"));
    model.setSelectedModelID(QStringLiteral("flux-unknown"));
    QTest::qWait(300);
    EXPECT_EQ(button->imagePath(), std::nullopt);
    model.setSelectedModelID(QStringLiteral("schnell"));
    EXPECT_TRUE(waitUntil([&] { return button->imagePath() == std::optional(deep); }));
}

// Another project chosen from an empty one: its newest image shows on the canvas first, and the
// settings column's offer to use it as the input image follows once that frame is painted, so
// the column is no part of it.
TEST(ProjectSwitchWindow, TheOfferOfTheNewImageFollowsTheCanvasShowingIt) {
    WindowFixture w;
    StudioModel& model = w.view().model();
    model.setSelectedModelID(QStringLiteral("schnell"));
    ASSERT_TRUE(showPhotoStudio(w));
    auto* settings = w.view().findChild<SettingsPanel*>();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(waitUntil([&] { return settings->isVisible(); }));
    QPushButton* offer = settings->inputImage()->useCurrentButton();
    ASSERT_FALSE(offer->isVisible());
    auto* canvas = w.view().findChild<ZoomableCanvas*>();
    ASSERT_NE(canvas, nullptr);

    const QList<StoredGeneration> list = writeSwitchProject(QStringLiteral("Next"), 12);
    const QString newest = *model.imageURL(list.first());
    // The canvas's first frame with the new image, and whether a timer due at that frame had
    // run when the offer showed.
    struct FirstFrame : QObject {
        ZoomableCanvas* canvas;
        QPushButton* offer;
        QString path;
        std::optional<bool> offeredThen;
        QTimer tick;
        bool ticked = false;
        std::optional<bool> tickedAtOffer;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (o == canvas && e->type() == QEvent::Paint && !offeredThen &&
                canvas->imagePath() == path) {
                offeredThen = offer->isVisible();
                tick.start(0);
            }
            if (o == offer && e->type() == QEvent::Show && offeredThen && !tickedAtOffer)
                tickedAtOffer = ticked;
            return false;
        }
    } frame;
    frame.canvas = canvas;
    frame.offer = offer;
    frame.path = newest;
    frame.tick.setSingleShot(true);
    QObject::connect(&frame.tick, &QTimer::timeout, [&] { frame.ticked = true; });
    canvas->installEventFilter(&frame);
    offer->installEventFilter(&frame);
    model.setSelectedProject(QStringLiteral("Next"));
    run(model.refresh());
    ASSERT_TRUE(waitUntil([&] { return frame.offeredThen.has_value(); }));
    EXPECT_FALSE(*frame.offeredThen);
    EXPECT_TRUE(waitUntil([&] { return offer->isVisible(); }));
    canvas->removeEventFilter(&frame);
    offer->removeEventFilter(&frame);
    // It came after the window's timers due at that frame, not straight after it.
    ASSERT_TRUE(frame.tickedAtOffer.has_value());
    EXPECT_TRUE(*frame.tickedAtOffer);

    // Within the same project the offer follows its history at once: gone with its last image,
    // back with one.
    model.setHistory({});
    EXPECT_FALSE(offer->isVisible());
    model.setHistory(list);
    EXPECT_TRUE(offer->isVisible());
}
