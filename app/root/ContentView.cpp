#include "ContentView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QShowEvent>
#include <algorithm>

#include "StudioAreas.h"
#include "app/design/DT.h"
#include "app/generate/GenerateReadiness.h"
#include "app/home/HomeNavigation.h"
#include "app/window/AfterWindowPaint.h"
#include "app/window/Featured.h"
#include "app/window/FileImporter.h"
#include "app/window/LeftModule.h"
#include "app/window/ToastView.h"
#include "app/window/WindowDialogs.h"
#include "app/window/WorkspaceArea.h"

namespace kelmora {

ContentView::ContentView(AppContext& context, QWidget* parent)
    : ContentView(context, registerStudioAreas, parent) {}

ContentView::ContentView(AppContext& context,
                         const std::function<void(ViewRegistry&)>& registerAreas, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("ContentView"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, DT::bg);
    setPalette(p);
    build(registerAreas);
}

ContentView::~ContentView() {
    // The views hold references into the state and the context: let them go first.
    const auto children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    qDeleteAll(children);
}

void ContentView::build(const std::function<void(ViewRegistry&)>& registerAreas) {
    m_state = std::make_unique<WindowState>(m_context.sharedClock());
    setUpEngine();
    m_windowContext = std::make_unique<WindowContext>(
        WindowContext{m_context, *m_state, *m_engineProcess, m_actions, &m_registry});
    m_actions.copyToClipboard = [this](const StoredGeneration& item) { copyToClipboard(item); };
    if (registerAreas) registerAreas(m_registry);
    for (const auto& setup : m_registry.setups()) setup(*m_windowContext, this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_leftModule = new LeftModule(*m_windowContext, m_registry, this);
    row->addWidget(m_leftModule);
    m_workspaceArea = new WorkspaceArea(*m_windowContext, m_registry, this);
    m_workspaceArea->setPanelHost(m_leftModule->panelHost());
    row->addWidget(m_workspaceArea, 1);

    // The full-window layers, lowest first; each shows and hides itself from the state. One
    // with a trigger is made the first time it is wanted, in its place in that order.
    m_layerEntries = m_registry.overlays();
    std::stable_sort(m_layerEntries.begin(), m_layerEntries.end(),
                     [](const auto& a, const auto& b) { return int(a.level) < int(b.level); });
    m_layerSlots.fill(nullptr, m_layerEntries.size());
    // Marks the top of the layers: what the window makes later (sheets, the toast) stays above
    // a layer made late.
    m_layersTop = new QWidget(this);
    m_layersTop->hide();
    for (qsizetype i = 0; i < m_layerEntries.size(); ++i) {
        const ViewRegistry::LayerTrigger& trigger = m_layerEntries[i].trigger;
        if (trigger.wanted && trigger.watch)
            trigger.watch(*m_windowContext, this, [this, i] { makeLayer(i); });
        makeLayer(i);
    }
    m_dialogs = new WindowDialogs(*m_windowContext, m_registry, this);
    m_importer = new FileImporter(*m_windowContext, this);
    m_toastView = new ToastView(m_state->toast(), this);
    m_toastView->raise();
    connect(&m_state->toast(), &ToastState::toastChanged, this, &ContentView::toastChanged);

    // A newly featured image sets the generation size to its own and re-fits the canvas.
    connect(&m_state->canvas(), &CanvasState::featuredIDChanged, this,
            [this] { featured::syncAreaToFeatured(model(), m_state->canvas()); });
    connect(&m_context, &AppContext::modelChanged, this, [this] {
        bindModel();
        updateMenuActions();
    });
    // What the menu offers follows what is in the window's place.
    WorkspaceState& workspace = m_state->workspace();
    for (auto signal : {&WorkspaceState::appModeChanged, &WorkspaceState::showHomeChanged})
        connect(&workspace, signal, this, &ContentView::updateMenuActions);
    OverlayState& overlays = m_state->overlays();
    for (auto signal : {&OverlayState::showSketchChanged, &OverlayState::showInpaintChanged,
                        &OverlayState::showTimelineChanged})
        connect(&overlays, signal, this, &ContentView::updateMenuActions);
    bindModel();
    updateMenuActions();
}

void ContentView::makeLayer(qsizetype index) {
    if (m_layerSlots[index]) return;
    const ViewRegistry::OverlayEntry& entry = m_layerEntries[index];
    if (entry.trigger.wanted && !entry.trigger.wanted(*m_windowContext)) return;
    QWidget* layer = entry.make(*m_windowContext, this);
    m_layerSlots[index] = layer;
    // Under the next layer up that is made already, else at the top of the layers.
    QWidget* above = m_layersTop;
    for (qsizetype i = index + 1; i < m_layerSlots.size(); ++i)
        if (m_layerSlots[i]) {
            above = m_layerSlots[i];
            break;
        }
    layer->stackUnder(above);
    layer->setGeometry(rect());
}

QList<QWidget*> ContentView::overlays(OverlayLevel level) const {
    QList<QWidget*> out;
    for (qsizetype i = 0; i < m_layerEntries.size(); ++i)
        if (m_layerEntries[i].level == level && m_layerSlots[i]) out.append(m_layerSlots[i]);
    return out;
}

QLabel* ContentView::toastLabel() const {
    return m_toastView->label();
}

// ---- featured image ---------------------------------------------------------------------------

std::optional<StoredGeneration> ContentView::featured() const {
    return featured::pick(model().history(), m_state->canvas().featuredID());
}

void ContentView::copyToClipboard(const StoredGeneration& item) {
    const auto path = model().imageURL(item);
    if (!path) return;
    const QImage image(*path);
    if (image.isNull()) return;
    QGuiApplication::clipboard()->setImage(image);
    showToast(QStringLiteral("Copied to clipboard"));
}

// ---- menu bar ---------------------------------------------------------------------------------

void ContentView::setMenuActions(AppMenuActions actions) {
    m_menuActions = std::move(actions);
    emit menuActionsChanged();
}

bool ContentView::photoCanvasShown() const {
    const WorkspaceState& workspace = m_state->workspace();
    const OverlayState& overlays = m_state->overlays();
    return workspace.appMode() == AppMode::photo && !workspace.showHome() &&
           !overlays.showSketch() && !overlays.showInpaint() && !overlays.showTimeline();
}

bool ContentView::imageCommandsApply() const {
    return photoCanvasShown() && featured().has_value();
}

void ContentView::updateMenuActions() {
    AppMenuActions a;
    // The image commands and Generate act on the photo studio's canvas: while another studio,
    // an editor or the home page is in its place they are off, so no key makes or deletes an
    // image the user can't see. On the photo workspace's home page Generate is the composer's
    // Return.
    const bool onHome =
        m_state->workspace().appMode() == AppMode::photo && m_state->workspace().showHome();
    if (photoCanvasShown() || onHome)
        a.generate = [this] {
            // Ctrl+Return is the Generate button's key: while the button is off (a blank
            // prompt, a missing cloud key, a run or tool in progress) it makes nothing, and
            // says why where the button would.
            std::optional<QString> refusal =
                GenerateReadiness::disabledReason(false, model().prompt(), false, QString());
            if (!refusal && m_actions.generateRefusal) refusal = m_actions.generateRefusal();
            if (refusal) {
                if (!refusal->isEmpty()) showToast(*refusal);
                return;
            }
            // On the home page it is the composer's Return: the canvas takes the page's place,
            // so the run and its image are on screen.
            if (m_state->workspace().showHome()) {
                enterStudio(*m_windowContext, std::nullopt, true);
                return;
            }
            WindowActions::call(m_actions.runGenerate);
        };
    a.exportImage = [this] {
        if (auto item = featured()) WindowActions::call(m_actions.exportImage, *item);
    };
    a.copyImage = [this] {
        if (auto item = featured()) copyToClipboard(*item);
    };
    a.deleteImage = [this] {
        if (auto item = featured()) m_state->overlays().setConfirmDelete(*item);
    };
    // The menu item opens the palette with the query it was closed with (Esc, a click beside
    // it or a command run keep it), so the user finds the list they left.
    a.commandPalette = [this] { m_state->workspace().setShowPalette(true); };
    // Ctrl+K starts from an empty query and opens or closes the palette.
    a.paletteKey = [this] {
        WorkspaceState& w = m_state->workspace();
        w.setPaletteQuery(QString());
        w.setShowPalette(!w.showPalette());
    };
    a.shortcutsSheet = [this] { m_state->workspace().setShowShortcuts(true); };
    // Fitting and stepping through the history move the canvas: only while it is on screen,
    // so no other image waits there when the user comes back to it.
    a.fitView = [this] {
        if (photoCanvasShown()) m_state->canvas().requestFit();
    };
    a.historyNext = [this] {
        if (photoCanvasShown()) WindowActions::call(m_actions.navigateHistory, 1);
    };
    a.historyPrev = [this] {
        if (photoCanvasShown()) WindowActions::call(m_actions.navigateHistory, -1);
    };
    a.preferences = [this] {
        m_state->workspace().setLeftPanel(LeftPanel::prefs);
        m_state->workspace().setShowLeftPanel(true);
    };
    a.toggleLeftPanel = [this] {
        WorkspaceState& w = m_state->workspace();
        // A full-window editor hides the panel: the item changes none it can't show.
        const OverlayState& overlays = m_state->overlays();
        if (overlays.showSketch() || overlays.showInpaint() || overlays.showTimeline()) return;
        // The photo workspace's home page has no panel beside the rail: the item leaves it with
        // the panel shown, rather than flip a flag that nothing on screen shows.
        if (w.appMode() == AppMode::photo && w.showHome()) {
            w.setShowHome(false);
            w.setShowLeftPanel(true);
            return;
        }
        w.setShowLeftPanel(!w.showLeftPanel());
    };
    a.hasImage = imageCommandsApply();
    setMenuActions(std::move(a));
}

void ContentView::bindModel() {
    for (const auto& c : m_modelConnections) disconnect(c);
    m_modelConnections.clear();
    StudioModel* m = m_context.model().get();
    // The menu's image commands follow the history.
    m_modelConnections.append(connect(m, &StudioModel::historyChanged, this, [this] {
        if (imageCommandsApply() != m_menuActions.hasImage) updateMenuActions();
    }));
}

// ---- events -----------------------------------------------------------------------------------

void ContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    layOutLayers();
    if (m_shown) return;
    m_shown = true;
    // The start-up work it starts waits for the content's first frame.
    afterWindowPaint(this, [this] { emit firstShown(); });
}

void ContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOutLayers();
}

void ContentView::layOutLayers() {
    for (QWidget* layer : std::as_const(m_layerSlots))
        if (layer) layer->setGeometry(rect());
    m_toastView->place();
}

}  // namespace kelmora
