// The character studio in the whole window: as it opens, with a custom scene, a caption and an
// error line, scrolled to its quality and publish sections in 4K with a locked seed, at the
// smallest window size, with the persona editor and the delete confirmation over it, with
// a long model name and a long LoRA line at 1080×720 and 1920×1080 (every card whole), and
// with a persona of a long name and a long emoji at those sizes (its card, its folder row).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>

#include "Boards.h"
#include "CannedEngine.h"
#include "WindowShot.h"
#include "app/character/CharacterArea.h"
#include "app/character/InfluencerRules.h"
#include "app/character/InfluencerState.h"
#include "app/character/InfluencerView.h"
#include "app/design/CoachBanner.h"
#include "app/root/ContentView.h"
#include "app/window/LeftPanelHost.h"
#include "app/window/WorkspaceState.h"
#include "engine/core/EngineClient.h"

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

// The studio on an engine with a realistic model of a long name, the current persona on
// another model with a long LoRA file name; scrolled so `section` is at the top.
QWidget* longNamesBoard(QSize size, const char* section) {
    CannedEngine engine({
        {u"/api/dt/models"_qs,
         R"json([{"ckpt":"z_image_turbo_portrait.ckpt","label":"Z-Image Turbo photoreal )json"
         R"json(portrait edition with a very long name v2.1 (bf16, 8 steps)",)json"
         R"json("family":"Z-Image","downloaded":true},{"ckpt":"sd_v1.5_f16.ckpt",)json"
         R"json("label":"SD 1.5","family":"SD1.5","downloaded":true}])json"},
        {u"/api/dt/loras"_qs, R"([])"},
    });
    return windowShot(
        [section](ContentView& v) {
            QSettings().remove(CoachBanner::settingsKey(CoachBanner::personaTip().flagKey));
            v.engine().refreshDTModels();
            settleFor(300);
            InfluencerView* studio = openStudio(v);
            if (!studio) return;
            Persona p = InfluencerRules::blankPersona(u"sd_v1.5_f16.ckpt"_qs);
            p.name = u"Wide"_qs;
            p.loraFile =
                u"persona_wide_character_lora_trained_on_forty_portraits_rank16_final_v3.safetensors"_qs;
            studio->state().saveFromEditor(p);
            settleFor(200);
            scrollTo(studio, section);
        },
        size, engine.baseUrl());
}

// The studio with a persona of a long name (letters of several scripts, emoji, quotes, dots
// and slashes) and more emoji than its avatar holds, current; scrolled so `section` is at the
// top.
QWidget* longPersonaBoard(QSize size, const char* section) {
    return board(
        [section](InfluencerView* studio) {
            Persona p = studio->state().store().personas().first();
            p.id = QUuid::createUuid();
            p.builtin = false;
            p.name = QStringLiteral(
                "  Café ñ é́ 🐉🌋👩‍🚀 שלום עולם مرحبا \"q\" … ../x  "
                "ZZ");
            p.emoji = QStringLiteral("🐉éx🌋");
            studio->state().saveFromEditor(p);
            studio->state().setWatermark(QStringLiteral("@cafe.dragon.daily.adventures.official"));
            settleFor(200);
            scrollTo(studio, section);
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
        {u"character-long-names-1080x720"_qs,
         [] { return longNamesBoard(QSize(1080, 720), "personaSection"); }},
        {u"character-long-names-consistency-1080x720"_qs,
         [] { return longNamesBoard(QSize(1080, 720), "styleSection"); }},
        {u"character-long-names-1920x1080"_qs,
         [] { return longNamesBoard(QSize(1920, 1080), "personaSection"); }},
        {u"character-long-persona-1080x720"_qs,
         [] { return longPersonaBoard(QSize(1080, 720), "personaSection"); }},
        {u"character-long-persona-publish-1080x720"_qs,
         [] { return longPersonaBoard(QSize(1080, 720), "publishSection"); }},
        {u"character-long-persona-publish-1920x1080"_qs,
         [] { return longPersonaBoard(QSize(1920, 1080), "publishSection"); }},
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
