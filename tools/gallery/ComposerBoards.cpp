// The home page's composer, quick-start tiles and blueprint cards, as whole windows at the
// default size and at the window's smallest: the page as it opens, a filled composer with every
// control lit, the speed and cases menus, and the blueprints row.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <list>

#include "Boards.h"
#include "WindowShot.h"
#include "app/home/BlueprintCards.h"
#include "app/home/HomeComposer.h"
#include "app/home/HomeView.h"
#include "app/home/QuickStartTiles.h"
#include "app/root/ContentView.h"
#include "app/window/WindowContext.h"
#include "kit/StudioModel.h"

namespace kelmora::gallery {

namespace {

constexpr QSize smallest{1080, 720};

HomeView* homeOf(ContentView& v) {
    return v.findChild<HomeView*>();
}

// The quick start as it looks once every studio is in: a context without a registry offers all
// nine tiles. The contexts live as long as the gallery (the tiles keep a reference).
void showAllTiles(ContentView& v) {
    static std::list<WindowContext> contexts;
    WindowContext& all = contexts.emplace_back(v.windowContext());
    all.registry = nullptr;
    // The page's own row goes at once (a later deletion would come after the picture).
    if (QWidget* old = homeOf(v)->section(HomeSection::quickRow)) old->hide();
    homeOf(v)->setSection(HomeSection::quickRow, new QuickStartTiles(all));
}

void online(ContentView& v) {
    // After the window's own first status check, which finds nothing answering.
    pumpFor(300);
    v.engine().setOnline(true);
    pumpFor(150);
}

void settle(ContentView& v) {
    pumpFor(200);
    if (HomeView* home = homeOf(v)) home->settle();
}

void scrollTo(ContentView& v, QWidget* section, int margin) {
    HomeView* home = homeOf(v);
    pumpFor(50);
    home->scrollArea()->ensureWidgetVisible(section, 0, margin);
}

void fillComposer(ContentView& v) {
    v.model().setPrompt(
        u"a lighthouse on a basalt cliff at golden hour, waves breaking below, "
        u"long exposure, cinematic wide shot"_qs);
    WindowSettings& s = v.state().settings();
    s.setPhotorealBoost(true);
    s.setFastMode(u"turbo"_qs);
    s.setActiveCaseLabel(u"Portrait Pro · Signature"_qs);
}

Board shot(const QString& name, QSize size, std::function<void(ContentView&)> setUp) {
    return {name, [size, setUp] {
                return windowShot(
                    [setUp](ContentView& v) {
                        online(v);
                        showAllTiles(v);
                        v.state().settings().setActiveCaseLabel(QString());
                        v.state().settings().setPhotorealBoost(false);
                        v.state().settings().setFastMode(u"off"_qs);
                        setUp(v);
                        settle(v);
                    },
                    size);
            }};
}

}  // namespace

QList<Board> composerBoards(const QString&) {
    QList<Board> boards;
    for (const auto& [suffix, size] :
         {std::pair{QString(), windowSize}, std::pair{u"-min"_qs, smallest}}) {
        boards += {
            shot(u"home-composer"_qs + suffix, size, [](ContentView&) {}),
            shot(u"home-composer-filled"_qs + suffix, size, fillComposer),
            shot(u"home-blueprints"_qs + suffix, size,
                 [](ContentView& v) {
                     v.model().setPrompt(u"a red fox in fresh snow"_qs);
                     HomeView* home = homeOf(v);
                     scrollTo(v, home->section(HomeSection::blueprints), 260);
                 }),
        };
    }
    boards += {
        // The tiles the studio offers today (the studios still to come are left out).
        {u"home-quickstart-registered"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 online(v);
                 settle(v);
             });
         }},
        shot(u"home-composer-speed-menu"_qs, windowSize,
             [](ContentView& v) {
                 v.state().settings().setFastMode(u"fast"_qs);
                 pumpFor(100);
                 v.findChild<HomeComposer*>()->openSpeedMenu();
             }),
        shot(u"home-composer-speed-menu-keys"_qs, windowSize,
             [](ContentView& v) {
                 // Worked from the keyboard: the row below the mode in use has the keys.
                 v.state().settings().setFastMode(u"off"_qs);
                 pumpFor(100);
                 // Drawn unseen, the window is made the active one by hand so the keys reach it.
                 QApplication::setActiveWindow(v.window());
                 v.findChild<HomeComposer*>()->openSpeedMenu();
                 QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
                 if (QWidget* focus = QApplication::focusWidget())
                     QApplication::sendEvent(focus, &down);
             }),
        shot(u"home-composer-cases-menu"_qs, windowSize,
             [](ContentView& v) {
                 v.state().settings().setActiveCaseLabel(u"Fast & Curious · Rush drafts"_qs);
                 pumpFor(100);
                 v.findChild<HomeComposer*>()->openCasesMenu();
             }),
        shot(u"home-composer-cases-menu-min"_qs, smallest,
             [](ContentView& v) {
                 pumpFor(100);
                 v.findChild<HomeComposer*>()->openCasesMenu();
             }),
    };
    return boards;
}

}  // namespace kelmora::gallery
