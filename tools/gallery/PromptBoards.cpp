// The prompt bar, the aspect capsule and the generation settings panel, each in the whole
// window as the studio shows them: the bar across the bottom of the photo workspace, the
// settings in the left column on each of its tabs. The LoRA rows and the bar's menus get
// boards of their own (the window's engine is unreachable here, so it lists no LoRAs).
#include <QBoxLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include "Boards.h"
#include "WindowShot.h"
#include "app/canvas/CanvasArea.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/generate/GenerateControl.h"
#include "app/generate/GenerationState.h"
#include "app/generate/LoraRow.h"
#include "app/generate/PromptBar.h"
#include "app/generate/RatioControl.h"
#include "app/generate/SectionCard.h"
#include "app/root/ContentView.h"
#include "app/window/LeftModule.h"
#include "app/window/LeftPanelHost.h"
#include "app/window/WorkspaceArea.h"

namespace kelmora::gallery {

namespace {

// One prompt shared by the bars, the settings boards and the history menu. The flux board adds a
// second line to it, and the history board also lists it as a favorite, so all these boards show
// the same text.
const QString kPrompt = QStringLiteral(
    "a red fox curled up in fresh snow at dawn, soft rim light, shallow depth of field");

// The photo workspace (not the home page) with the settings column open.
void studio(ContentView& v, SettingsTab tab = SettingsTab::basic) {
    // Leaves the home page, opens the settings column on the chosen tab, and turns the photoreal
    // boost off. Boards that want the chip on must set it after this call, because calling this
    // afterwards would switch it off again.
    WorkspaceState& workspace = v.state().workspace();
    workspace.setShowHome(false);
    workspace.setLeftPanel(LeftPanel::config);
    workspace.setShowLeftPanel(true);
    v.state().generation().setSettingsTab(tab);
    v.state().settings().setPhotorealBoost(false);
}

// The prompt bar and the aspect capsule where the canvas area lays them: across the bottom of
// the workspace, the capsule above the bar's left end. The canvas area's own are the ones shown;
// only a workspace without them gets a bar and capsule of the board's own.
void placeBar(ContentView& v) {
    // The column has finished opening, so the stage has its final width.
    for (auto* host : v.findChildren<LeftPanelHost*>()) host->settle();
    // Three passes, so that layout requests posted while an earlier one is handled are also
    // processed before the canvas area's bar and the area's width are read.
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // When the canvas area is a CanvasArea that already has its own prompt bar, that bar is the
    // one the board shows, and nothing more is built.
    if (auto* canvas = qobject_cast<CanvasArea*>(v.workspaceArea()->canvasArea());
        canvas && canvas->promptBar())
        return;
    // With no canvas area at all, the workspace area itself becomes the parent. The bar and the
    // capsule are owned by that parent and go away with the window.
    QWidget* area =
        v.workspaceArea()->canvasArea() ? v.workspaceArea()->canvasArea() : v.workspaceArea();
    auto* bar = new PromptBar(v.windowContext(), area);
    auto* aspect = new RatioControl(v.windowContext(), area);
    // The width is read once, before the loop, so every placing pass uses the same width even if
    // the area relayouts meanwhile.
    const int width = area->width();
    // Placed at its height for the width, then again once its fields know their lines there.
    const auto place = [bar, area, width] {
        // The layout is activated before the size hint is read, so the hint reflects the fields as
        // laid out at this width rather than a stale layout.
        bar->layout()->activate();
        const int h = bar->sizeHint().height();
        // Bottom-aligned across the full width. For example, an area 600 high with a hint of 120
        // puts the bar's top at 480.
        bar->setGeometry(0, area->height() - h, width, h);
    };
    // The height of 10 is only a starting value; the first pass replaces it with the size hint.
    bar->resize(width, 10);
    bar->show();
    bar->raise();
    // Each pass can change how many lines the bar's fields wrap to. That posts new layout requests
    // and changes the hint, so placing and flushing repeat three times until the height stops
    // moving.
    for (int i = 0; i < 3; ++i) {
        place();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    // The capsule sits 8 pixels above the bar, wherever the bar's top is.
    aspect->adjustSize();
    // Worked example: the bar's top is at 480 and the capsule is 32 high, so the capsule goes to y
    // = 480 − 8 − 32 = 440. Its x is PromptBar::outerMargin, so it lines up with the bar's inset
    // left edge.
    aspect->move(PromptBar::outerMargin, bar->geometry().top() - 8 - aspect->height());
    aspect->show();
    aspect->raise();
}

// Brings every left panel host to its settled state, so the picture shows the column at rest
// rather than mid-motion.
void settle(ContentView& v) {
    for (auto* host : v.findChildren<LeftPanelHost*>()) host->settle();
}

// Uses windowShot's default size, runs the board's setup, and then settles the column. Boards that
// need a specific window size call windowShot directly and call settle themselves.
QWidget* shot(const std::function<void(ContentView&)>& setUp) {
    return windowShot([setUp](ContentView& v) {
        setUp(v);
        settle(v);
    });
}

// A menu as it pops up, on the window's background.
QWidget* menuBoard(const QString& title, const std::function<QMenu*(ContentView&)>& open) {
    // The studio is set up first so the menu is built from that state. If the callback returns no
    // menu, the board shows only the window.
    return windowShot([open, title](ContentView& v) {
        studio(v);
        settle(v);
        QMenu* menu = open(v);
        if (!menu) return;
        menu->adjustSize();
        // grab renders the menu into a pixmap without popping it up. The copy is placed as a label
        // at (420, 120), with the heading 36 pixels above it.
        const QPixmap picture = menu->grab();
        auto* shown = new QLabel(&v);
        shown->setPixmap(picture);
        shown->adjustSize();
        shown->move(420, 120);
        shown->show();
        auto* heading = new QLabel(title, &v);
        heading->setFont(Typography::font(TextStyle::title3, QFont::DemiBold));
        Theme::setTextColor(heading, DT::text);
        heading->adjustSize();
        heading->move(420, 84);
        heading->show();
    });
}

// The LoRA section with rows in every state, on the panel's glass.
class LoraBoard : public QWidget {
public:
    // Three rows share one content widget: one switched on at 0.85 with a mismatch note, one
    // switched off, and one built with the second argument true and switched on. The content is
    // then handed to a SectionCard, and a stretch keeps the card at the top.
    LoraBoard() {
        setFixedSize(340, 260);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(14, 14, 14, 14);
        auto* content = new QWidget;
        auto* rows = new QVBoxLayout(content);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(8);
        auto* on = new LoraRow({u"film_grain_v2.safetensors"_qs, 144, u"SDXL"_qs}, false, content);
        on->setOn(true, 0.85);
        on->setMismatch(u"This LoRA is for SDXL; the selected model is FLUX.1"_qs);
        rows->addWidget(on);
        auto* off =
            new LoraRow({u"watercolor_style.safetensors"_qs, 72, u"FLUX.1"_qs}, false, content);
        off->setOn(false, 1.0);
        rows->addWidget(off);
        // This row's third field is empty and its second constructor argument is true, unlike the
        // two rows above.
        auto* marked = new LoraRow({u"boudoir_light.safetensors"_qs, 228, {}}, true, content);
        marked->setOn(true, 1.0);
        rows->addWidget(marked);
        auto* card = new SectionCard(u"LoRA"_qs, this);
        card->setInfo(u"Low-rank adapter; added on top of a base model."_qs);
        // An add action that does nothing when pressed.
        card->setAddAction([] {});
        card->setContent(content);
        column->addWidget(card);
        column->addStretch(1);
    }

protected:
    // The window background is filled first and the glass painted over it, so the glass has the
    // same colour beneath it as in the studio.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), DT::bg);
        Glass::paintFill(p, rect());
    }
};

}  // namespace

// Each entry pairs a board name with a factory, and every call to a factory builds a fresh window.
QList<Board> promptBoards() {
    return {
        {u"prompt-bar-empty"_qs,
         [] {
             return shot([](ContentView& v) {
                 studio(v);
                 // The model, and in later boards the prompt and size, are set before placeBar, so
                 // the bar is measured with the content it will show.
                 v.model().setSelectedModelID(u"z-image-turbo"_qs);
                 placeBar(v);
             });
         }},
        {u"prompt-bar-ready"_qs,
         [] {
             return shot([](ContentView& v) {
                 studio(v);
                 v.model().setSelectedModelID(u"z-image-turbo"_qs);
                 v.model().setPrompt(kPrompt);
                 v.model().setNegativePrompt(u"blurry, low quality"_qs);
                 v.model().setWidth(1024);
                 v.model().setHeight(576);
                 v.state().generation().setBatch(3);
                 // Set after studio(), which turns the boost off.
                 v.state().settings().setPhotorealBoost(true);
                 placeBar(v);
             });
         }},
        {u"prompt-bar-photoreal-1080x720"_qs,
         [] {
             // The smallest window with both columns open: the Generate control is compact, and
             // the photoreal chip that is on stays on it.
             return windowShot(
                 [](ContentView& v) {
                     studio(v);
                     // The right column is opened too, so at 1080×720 both side columns take width
                     // from the bar.
                     v.state().workspace().setShowRightPanel(true);
                     v.model().setSelectedModelID(u"z-image-turbo"_qs);
                     v.model().setPrompt(kPrompt);
                     v.state().settings().setPhotorealBoost(true);
                     placeBar(v);
                     // This board does not go through shot(), so it settles the column itself.
                     settle(v);
                 },
                 QSize(1080, 720));
         }},
        {u"prompt-bar-offline-1080x720"_qs,
         [] {
             // The smallest window with both columns open and the longest reason beside
             // Generate: a local model with no engine set up.
             return windowShot(
                 [](ContentView& v) {
                     studio(v);
                     v.state().workspace().setShowRightPanel(true);
                     // The same setup as the photoreal board but with the boost left off, as
                     // studio() leaves it.
                     v.model().setSelectedModelID(u"z-image-turbo"_qs);
                     v.model().setPrompt(kPrompt);
                     placeBar(v);
                     settle(v);
                 },
                 QSize(1080, 720));
         }},
        {u"prompt-bar-cloud-key-1080x720"_qs,
         [] {
             return windowShot(
                 [](ContentView& v) {
                     studio(v);
                     v.state().workspace().setShowRightPanel(true);
                     v.model().setSelectedModelID(u"flux-2-pro"_qs);
                     v.model().setPrompt(kPrompt);
                     placeBar(v);
                     settle(v);
                 },
                 QSize(1080, 720));
         }},
        {u"prompt-bar-flux"_qs,
         [] {
             return shot([](ContentView& v) {
                 studio(v);
                 v.model().setSelectedModelID(u"schnell"_qs);
                 v.model().setPrompt(kPrompt + u"\nwide shot, pine forest behind, light fog"_qs);
                 v.model().setWidth(1000);
                 v.model().setHeight(1200);
                 // An error message is set alongside a two-line prompt and a 1000×1200 size.
                 v.model().setLastError(
                     u"The engine is busy with another generation — try again in a moment."_qs);
                 placeBar(v);
             });
         }},
        {u"prompt-bar-generating"_qs,
         [] {
             return shot([](ContentView& v) {
                 studio(v);
                 v.model().setSelectedModelID(u"flux_2_klein_4b_q6p.ckpt"_qs);
                 v.model().setPrompt(kPrompt);
                 // Marks the model as generating before the bar is placed.
                 v.model().setIsGenerating(true);
                 placeBar(v);
             });
         }},
        {u"prompt-bar-cloud-key"_qs,
         [] {
             return shot([](ContentView& v) {
                 studio(v, SettingsTab::advanced);
                 v.model().setSelectedModelID(u"flux-2-pro"_qs);
                 v.model().setPrompt(kPrompt);
                 placeBar(v);
             });
         }},
        {u"prompt-menu-more"_qs,
         [] {
             return menuBoard(u"More"_qs, [](ContentView& v) -> QMenu* {
                 // The bar is created hidden and used only to build its menus. It is parented to
                 // the workspace area so it is deleted with the window.
                 auto* bar = new PromptBar(v.windowContext(), v.workspaceArea());
                 bar->hide();
                 bar->rebuildMoreMenu();
                 return bar->moreMenu();
             });
         }},
        {u"prompt-menu-presets"_qs,
         [] {
             return menuBoard(u"Style & quality presets"_qs, [](ContentView& v) -> QMenu* {
                 v.model().setSelectedModelID(u"z-image-turbo"_qs);
                 auto* bar = new PromptBar(v.windowContext(), v.workspaceArea());
                 bar->hide();
                 bar->rebuildMoreMenu();
                 // The presets submenu is found by object name under the More menu. If no child
                 // has that name, the result is null and menuBoard shows only the window.
                 return bar->moreMenu()->findChild<QMenu*>(u"presetsMenu"_qs);
             });
         }},
        {u"prompt-menu-history"_qs,
         [] {
             return menuBoard(u"Prompt history & favorites"_qs, [](ContentView& v) -> QMenu* {
                 v.model().setPrompt(kPrompt);
                 v.state().generation().setFavoritePrompts({kPrompt, u"neon city at night"_qs});
                 v.state().generation().setRecentPrompts(
                     {u"a lighthouse in a storm"_qs, u"portrait of an old sailor"_qs});
                 auto* bar = new PromptBar(v.windowContext(), v.workspaceArea());
                 bar->hide();
                 bar->rebuildMoreMenu();
                 return bar->moreMenu()->findChild<QMenu*>(u"historyMenu"_qs);
             });
         }},
        {u"prompt-menu-aspect"_qs,
         [] {
             return menuBoard(u"Aspect ratio"_qs, [](ContentView& v) -> QMenu* {
                 // 1024×672 is set before the aspect menu is rebuilt, so the menu is built from
                 // that size.
                 v.model().setWidth(1024);
                 v.model().setHeight(672);
                 auto* bar = new PromptBar(v.windowContext(), v.workspaceArea());
                 bar->hide();
                 bar->rebuildAspectMenu();
                 return bar->aspectMenu();
             });
         }},
        {u"prompt-menu-fast"_qs,
         [] {
             return menuBoard(u"Fast mode (not an SDXL model)"_qs, [](ContentView& v) -> QMenu* {
                 auto* bar = new PromptBar(v.windowContext(), v.workspaceArea());
                 bar->hide();
                 // The fast menu belongs to the bar's Generate control, not to the bar itself.
                 bar->generateControl()->rebuildFastMenu();
                 return bar->generateControl()->fastMenu();
             });
         }},
        {u"settings-basic"_qs,
         [] {
             return shot([](ContentView& v) {
                 studio(v, SettingsTab::basic);
                 v.model().setSelectedModelID(u"z-image-turbo"_qs);
                 v.model().setPrompt(kPrompt);
                 placeBar(v);
             });
         }},
        {u"settings-advanced"_qs,
         [] {
             return shot([](ContentView& v) {
                 studio(v, SettingsTab::advanced);
                 v.model().setSelectedModelID(u"dev"_qs);
                 v.model().setSeedText(u"42"_qs);
                 v.model().setScheduler(u"flow_match_euler_discrete"_qs);
                 v.state().generation().setBatch(4);
                 placeBar(v);
             });
         }},
        {u"settings-all"_qs,
         [] {
             return shot([](ContentView& v) {
                 studio(v, SettingsTab::all);
                 v.model().setSelectedModelID(u"flux_2_klein_4b_q6p.ckpt"_qs);
                 v.model().setSteps(28);
                 v.model().setGuidance(6.5);
                 v.model().setWidth(1216);
                 v.model().setHeight(832);
                 v.state().generation().setBatch(2);
                 placeBar(v);
             });
         }},
        {u"settings-all-scrolled"_qs,
         [] {
             return shot([](ContentView& v) {
                 studio(v, SettingsTab::all);
                 v.model().setSelectedModelID(u"flux_2_klein_4b_q6p.ckpt"_qs);
                 v.model().setSteps(28);
                 v.model().setGuidance(6.5);
                 v.state().generation().setBatch(2);
                 placeBar(v);
                 // Settling first gives the scroll area its final height, so the scroll maximum it
                 // reports is the final one. Every area named settingsScroll is then scrolled to
                 // its end.
                 settle(v);
                 for (auto* scroll : v.findChildren<QAbstractScrollArea*>(u"settingsScroll"_qs))
                     scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
             });
         }},
        {u"settings-cloud"_qs,
         [] {
             return shot([](ContentView& v) {
                 studio(v, SettingsTab::all);
                 // A cloud model on the All tab, with no other settings changed.
                 v.model().setSelectedModelID(u"gemini-2.5-flash-image"_qs);
                 placeBar(v);
             });
         }},
        {u"settings-lora-rows"_qs, [] { return new LoraBoard; }},
    };
}

}  // namespace kelmora::gallery
