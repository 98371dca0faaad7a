// The home page in its states, as whole windows at the default size and at the window's
// smallest: offline with the engine banner, online with recent creations, the starter-model
// banner (offered and downloading), a run in progress, an enlarged poster and the project menu.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>

#include "Boards.h"
#include "WindowShot.h"
#include "app/design/LocalImage.h"
#include "app/home/EnlargedPosterOverlay.h"
#include "app/home/HomeArea.h"
#include "app/home/HomeRecents.h"
#include "app/home/HomeView.h"
#include "app/home/Posters.h"
#include "app/root/ContentView.h"
#include "kit/StudioModel.h"

namespace kelmora::gallery {

namespace {

// The window's smallest size, used for the "-min" boards.
constexpr QSize smallest{1080, 720};

// What the window's home page remembers.
HomeState& homeStateOf(ContentView& v) {
    // The home state lives on the HomeServices object under the window, which is found by type.
    return v.findChild<HomeServices*>()->state();
}

HomeView* homeOf(ContentView& v) {
    return v.findChild<HomeView*>();
}

// A picture for a sample creation: a crop of one of the posters, tinted, at 4:3.
QImage sampleImage(int index) {
    // The index picks one of the first three posters (index % 3), and `index / 3` sets the
    // variant. The zoom is 1, 1.22, 1.44 or 1.66, and the crop is the poster width over the zoom,
    // at 4:3. The crop's x fraction is (variant × 37 % 10) / 10, and its y fraction runs from 0.2
    // to 0.8.
    const QImage poster(posters::path(posters::names().at(index % 3)));
    const int variant = index / 3;
    const qreal zoom = 1.0 + 0.22 * (variant % 4);
    const QSizeF crop(poster.width() / zoom, poster.width() / zoom * 3 / 4);
    const qreal y = (poster.height() - crop.height()) * (0.2 + 0.2 * (variant % 4));
    const qreal x = (poster.width() - crop.width()) * ((variant * 37 % 10) / 10.0);
    // Index 7, for example, uses poster 1 with variant 2: a zoom of 1.44, a y fraction of 0.6, an
    // x fraction of 0.4 and tint 2, scaled into a 1024 × 768 frame.
    QImage out(1024, 768, QImage::Format_RGB32);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(out.rect()), poster, QRectF(QPointF(x, y), crop));
    static const QColor tints[] = {QColor(0, 0, 0, 0), QColor(40, 120, 255, 50),
                                   QColor(255, 90, 60, 45), QColor(60, 255, 180, 35),
                                   QColor(255, 220, 80, 40)};
    // Tint 0 is fully transparent, so every fifth variant keeps the crop's own colours.
    p.fillRect(out.rect(), tints[variant % 5]);
    return out;
}

// Thirty creations in three projects, newest first across them.
void writeSamples(StudioModel& model) {
    const GenerationStore& store = model.service().store();
    // The boards share one scratch folder: write the samples once.
    if (QFileInfo::exists(store.manifestURL(u"Genel"_qs))) return;
    const QStringList projects{u"Genel"_qs, u"Client shoot"_qs, u"Album art"_qs};
    const QStringList prompts{u"dunes at dusk, a lone traveller"_qs,
                              u"aurora over the peaks, long exposure"_qs,
                              u"glass orb in violet haze, studio light"_qs};
    const QDateTime start = QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC);
    for (int i = 29; i >= 0; --i) {
        // The same `i % 3` picks both the project and the prompt, so each project holds one
        // prompt. Index 4 goes to "Client shoot" with the aurora prompt.
        const QString project = projects.at(i % 3);
        const QString dir = store.projectDir(project);
        QDir().mkpath(dir);
        StoredGeneration g;
        g.id = u"sample-%1"_qs.arg(i);
        g.file = u"sample_%1.jpg"_qs.arg(i, 2, 10, QLatin1Char('0'));
        g.project = project;
        g.prompt = prompts.at(i % 3);
        g.width = 1024;
        g.height = 768;
        g.modelID = u"z-image-turbo"_qs;
        g.providerID = u"local"_qs;
        // Creation times are spaced one hour apart from a fixed start: index 29 is 1 hour after it
        // and index 0 is 30 hours after, so sample 0 is the newest.
        g.createdAt = start.addSecs(3600 * (30 - i));
        // The samples are saved as JPEG at quality 85.
        sampleImage(i).save(QDir(dir).filePath(g.file), "JPG", 85);
        GenerationStore::prependEntry(dir, g);
    }
}

// The engine answers (the check behind it finds no catalogue, so no starter banner).
void goOnline(ContentView& v) {
    // Going online is followed by 150 of event time so the engine check can run before the board
    // continues.
    v.engine().setOnline(true);
    pumpUntil([] { return false; }, 150);
}

// This writes the samples if needed and reloads the recents. It waits for the home state to list
// items, then waits up to 4000 for every LocalImage on the page to finish loading, so the shot has
// no half-loaded tiles.
void loadRecents(ContentView& v) {
    HomeView* home = homeOf(v);
    writeSamples(v.model());
    home->recents()->reload();
    pumpUntil([&] { return !homeStateOf(v).homeItems().isEmpty(); });
    pumpUntil(
        [&] {
            for (auto* image : home->findChildren<LocalImage*>())
                if (image->isLoading()) return false;
            return true;
        },
        4000);
}

void settleHome(ContentView& v) {
    // A fixed 200 of event time runs, then the home view settles, if there is one.
    pumpUntil([] { return false; }, 200);
    if (HomeView* home = homeOf(v)) home->settle();
}

// This builds three boards for one size, with the suffix appended to each name. homeBoards calls
// it for the default size and for the smallest with "-min".
QList<Board> statesAt(const QString& suffix, QSize size) {
    // The outer lambda captures the size and the setup. Each board's function opens its own window
    // only when it is called, and every setup ends with settleHome.
    auto shot = [size](std::function<void(ContentView&)> setUp) {
        return [size, setUp] {
            return windowShot(
                [setUp](ContentView& v) {
                    setUp(v);
                    settleHome(v);
                },
                size);
        };
    };
    return {
        {u"home-offline"_qs + suffix, shot([](ContentView&) {})},
        {u"home-online-recents"_qs + suffix, shot([](ContentView& v) {
             goOnline(v);
             loadRecents(v);
         })},
        {u"home-starter"_qs + suffix, shot([](ContentView& v) {
             goOnline(v);
             // The starter banner is forced on through the home state, since the online check here
             // finds no catalogue and would not offer it.
             homeStateOf(v).setStarterNeeded(true);
         })},
    };
}

}  // namespace

// There are eleven boards: three states at each of the two sizes, plus five more at the window's
// default size.
QList<Board> homeBoards(const QString&) {
    QList<Board> boards = statesAt(QString(), windowSize);
    boards += statesAt(u"-min"_qs, smallest);
    // This shot passes no size, so windowShot uses its own default.
    auto shot = [](std::function<void(ContentView&)> setUp) {
        return [setUp] {
            return windowShot([setUp](ContentView& v) {
                setUp(v);
                settleHome(v);
            });
        };
    };
    boards += {
        {u"home-starter-downloading"_qs, shot([](ContentView& v) {
             goOnline(v);
             homeStateOf(v).setStarterNeeded(true);
             // The downloading banner needs the starter both needed and downloading, with 2048 as
             // its MB figure.
             homeStateOf(v).setStarterDownloading(true);
             homeStateOf(v).setStarterMB(2048);
         })},
        {u"home-generating"_qs, shot([](ContentView& v) {
             goOnline(v);
             loadRecents(v);
             v.model().setPrompt(
                 u"a lighthouse on a cliff at golden hour, waves crashing, "
                 u"cinematic wide shot"_qs);
             v.model().setIsGenerating(true);
             // A poster is held hovered while the run goes on, so the shot shows both.
             homeStateOf(v).setHoveredPoster(u"poster2"_qs);
         })},
        {u"home-enlarged-poster"_qs, shot([](ContentView& v) {
             goOnline(v);
             homeStateOf(v).setEnlargedPoster(u"poster1"_qs);
             // This waits until the enlarged overlay has its image. No limit is given here.
             pumpUntil([&] { return homeOf(v)->enlargedOverlay()->hasImage(); });
         })},
        {u"home-project-menu"_qs, shot([](ContentView& v) {
             goOnline(v);
             loadRecents(v);
             HomeView* home = homeOf(v);
             // The recents are scrolled into view with a 40 margin before the menu opens, so the
             // menu shows beside its filter.
             home->scrollArea()->ensureWidgetVisible(home->recents(), 0, 40);
             homeStateOf(v).setHomeProject(u"Client shoot"_qs);
             homeStateOf(v).setShowProjectMenu(true);
         })},
        {u"home-project-menu-keys"_qs, shot([](ContentView& v) {
             // Worked from the keyboard: the project above the filtered one has the keys.
             goOnline(v);
             loadRecents(v);
             HomeView* home = homeOf(v);
             home->scrollArea()->ensureWidgetVisible(home->recents(), 0, 40);
             homeStateOf(v).setHomeProject(u"Client shoot"_qs);
             // Drawn unseen, the window is made the active one by hand so the keys reach it.
             QApplication::setActiveWindow(v.window());
             // The window is made active before the menu opens, so a focus widget can exist. If
             // there is none, the Up key is simply not sent.
             homeStateOf(v).setShowProjectMenu(true);
             QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
             if (QWidget* focus = QApplication::focusWidget()) QApplication::sendEvent(focus, &up);
         })},
    };
    return boards;
}

}  // namespace kelmora::gallery
