// The character studio in the whole window: as it opens, with a custom scene, a caption and an
// error line, scrolled to its quality and publish sections in 4K with a locked seed, at the
// smallest window size, and with the persona editor and the delete confirmation over it.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>

#include "Boards.h"
#include "WindowShot.h"
#include "app/character/CharacterArea.h"
#include "app/character/InfluencerRules.h"
#include "app/character/InfluencerState.h"
#include "app/character/InfluencerView.h"
#include "app/window/ContentView.h"
#include "app/window/LeftPanelHost.h"
#include "app/window/WorkspaceState.h"

namespace kelmora::gallery {

namespace {

void settleFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

InfluencerView* openStudio(ContentView& v) {
    WorkspaceState& ws = v.state().workspace();
    ws.setAppMode(AppMode::photo);
    ws.setShowHome(false);
    ws.setShowLeftPanel(true);
    ws.setLeftPanel(LeftPanel::influencer);
    settleFor(300);
    if (LeftPanelHost* host = v.findChild<LeftPanelHost*>()) host->settle();
    return v.findChild<InfluencerView*>();
}

void scrollTo(InfluencerView* studio, const char* section) {
    auto* scroll = studio->findChild<QScrollArea*>(QStringLiteral("influencerScroll"));
    QWidget* target = studio->findChild<QWidget*>(QLatin1String(section));
    if (!scroll || !target) return;
    scroll->verticalScrollBar()->setValue(target->mapTo(scroll->widget(), QPoint()).y() - 8);
    settleFor(100);
}

QWidget* board(const std::function<void(InfluencerView*)>& setUp, QSize size = windowSize) {
    return windowShot(
        [setUp](ContentView& v) {
            if (InfluencerView* studio = openStudio(v)) setUp(studio);
            settleFor(200);
        },
        size);
}

}  // namespace

QList<Board> characterBoards(const QString&) {
    return {
        {u"character-studio"_qs, [] { return board([](InfluencerView*) {}); }},
        {u"character-custom-caption"_qs,
         [] {
             return board([](InfluencerView* s) {
                 InfluencerState& st = s->state();
                 st.chooseCategory(InfluencerRules::customCategory);
                 st.setCustomScene(u"on a rooftop garden at golden hour"_qs);
                 st.setOutfit(u"linen summer dress"_qs);
                 st.generateCaption();
                 st.setRunError(
                     u"This persona's model isn't installed — download it in Models, "
                     "then retry."_qs);
                 scrollTo(s, "generateButton");
             });
         }},
        {u"character-quality-publish"_qs,
         [] {
             return board([](InfluencerView* s) {
                 InfluencerState& st = s->state();
                 st.setSeedLocked(true);
                 st.setQuality(u"4k"_qs);
                 st.setVariations(3);
                 st.setStepsOverride(28);
                 st.setCfgOverride(4.5);
                 st.setWatermark(u"@mia.daily"_qs);
                 st.toggleFavorite(st.scene());
                 scrollTo(s, "consistencySection");
             });
         }},
        {u"character-small-window"_qs,
         [] { return board([](InfluencerView*) {}, QSize(1080, 720)); }},
        {u"character-editor"_qs,
         [] {
             return board([](InfluencerView* s) {
                 s->state().setEditing(s->state().selectedPersona());
                 settleFor(200);
             });
         }},
        {u"character-delete"_qs,
         [] {
             return board([](InfluencerView* s) {
                 InfluencerState& st = s->state();
                 st.duplicate(st.store().personas().first());
                 st.setPersonaToDelete(st.selectedPersona());
                 settleFor(200);
             });
         }},
    };
}

}  // namespace kelmora::gallery
