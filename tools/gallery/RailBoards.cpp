// The rail, the workspace menu, the update pill and the left module in their named states,
// each photographed inside a small stand-in of the window (the left module beside an empty,
// softly lit workspace) so the glass reads as it does in the studio.
#include <QEnterEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "Boards.h"
#include "app/design/DT.h"
#include "app/design/Spring.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/rail/ModeMenu.h"
#include "app/rail/RailChip.h"
#include "app/rail/RailColumn.h"
#include "app/rail/RailGlassSelection.h"
#include "app/rail/UpdatePill.h"
#include "app/rail/WorkspaceButton.h"
#include "app/shell/AppContext.h"
#include "app/shell/KelmoraApp.h"
#include "app/window/HoverHighlight.h"
#include "app/window/HoverTag.h"
#include "app/window/LeftModule.h"
#include "app/window/LeftPanelHost.h"
#include "app/window/WindowContext.h"
#include "engine/installer/EngineProcess.h"

namespace kelmora::gallery {
namespace {

// Nothing listens here: the boards never talk to an engine.
const QUrl kNoEngine(QStringLiteral("http://127.0.0.1:9"));

// A sample panel: a heading and a few quiet lines, as the real panels start.
QWidget* samplePanel(const QString& title, const QStringList& lines, QWidget* parent) {
    // A demibold title3 heading, then one dim callout label per line. The stretch keeps them at
    // the top, and an empty list gives a heading alone.
    auto* panel = new QWidget(parent);
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(18, 22, 18, 18);
    v->setSpacing(10);
    auto* heading = new QLabel(title, panel);
    heading->setFont(Typography::font(TextStyle::title3, QFont::DemiBold));
    Theme::setTextColor(heading, DT::text);
    v->addWidget(heading);
    for (const QString& line : lines) {
        auto* l = new QLabel(line, panel);
        l->setFont(Typography::font(TextStyle::callout));
        Theme::setTextColor(l, DT::textDim);
        v->addWidget(l);
    }
    v->addStretch(1);
    return panel;
}

// Title and lines are captured by value, because the factory runs later, when the module builds
// the panel.
ViewRegistry::ViewFactory sample(const QString& title, const QStringList& lines) {
    return [title, lines](WindowContext&, QWidget* parent) {
        return samplePanel(title, lines, parent);
    };
}

// The lit, empty workspace right of the module.
class Backdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Each blob's gradient fades to the same colour at alpha 0, so filling the whole rect only
    // tints the area around its centre. Centres scale with the widget's size, while the radii stay
    // fixed in pixels.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        auto blob = [&](QPointF c, qreal r, QColor col) {
            QRadialGradient g(c, r);
            g.setColorAt(0, col);
            col.setAlpha(0);
            g.setColorAt(1, col);
            p.fillRect(rect(), g);
        };
        blob(QPointF(width() * 0.45, height() * 0.35), 320, DT::alpha(DT::accent, 0.22));
        blob(QPointF(width() * 0.8, height() * 0.75), 300, DT::alpha(DT::blue, 0.18));
    }
};

// The window's pieces, enough to build the left module as the studio does.
class RailStage : public QWidget {
public:
    // The context is built from references to the app, the state, the process and m_actions, so
    // those must exist before it. The registry is filled before the LeftModule is built from it.
    RailStage(QSize size, const std::function<void(ViewRegistry&)>& more = {}) {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, DT::bg);
        setPalette(pal);
        resize(size);

        auto clock = Clock::system();
        // The engine client and the app context share one system clock, and the window state gets
        // the same clock below.
        m_app = std::make_unique<AppContext>(std::make_unique<EngineClient>(kNoEngine, clock),
                                             KelmoraApp::buildModel(kNoEngine), clock);
        m_state = std::make_unique<WindowState>(clock);
        EngineInstaller::Config config;
        config.supportDir = QStringLiteral("/nonexistent/kelmora-gallery");
        m_process = std::make_unique<EngineProcess>(m_app->engine(), config);
        m_context =
            std::make_unique<WindowContext>(WindowContext{*m_app, *m_state, *m_process, m_actions});

        registerRail(m_registry);
        m_registry.setHome(sample(u"Home"_qs, {}));
        // The sketch overlay is an empty widget kept hidden.
        m_registry.addOverlay(OverlayLevel::sketch, [](WindowContext&, QWidget* parent) {
            auto* layer = new QWidget(parent);
            layer->hide();
            return layer;
        });
        m_registry.addLeftPanel(
            LeftPanel::config,
            sample(u"Settings"_qs, {u"Model · FLUX.1 schnell"_qs, u"Size · 1024 × 1024"_qs,
                                    u"Steps · 4"_qs, u"Guidance · 3.5"_qs}));
        m_registry.addLeftPanel(
            LeftPanel::projects,
            sample(u"Projects"_qs, {u"default · 42 images"_qs, u"Lighthouse series · 18 images"_qs,
                                    u"Product shots · 7 images"_qs}));
        m_registry.addLeftPanel(LeftPanel::models,
                                sample(u"Model library"_qs, {u"12 models installed"_qs}));
        // Models is registered a second time for AppMode::audio, showing Voices. audioBoard shows
        // this one.
        m_registry.addLeftPanel(LeftPanel::models, sample(u"Voices"_qs, {u"Piper · 3 voices"_qs}),
                                AppMode::audio);
        // The remaining panels get only a heading named by leftPanelName, with no lines.
        for (LeftPanel p :
             {LeftPanel::civitai, LeftPanel::influencer, LeftPanel::training, LeftPanel::privacy,
              LeftPanel::keys, LeftPanel::storage, LeftPanel::prefs})
            m_registry.addLeftPanel(p, sample(leftPanelName(p), {}));
        // The caller's registrations run after all the defaults above.
        if (more) more(m_registry);

        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        m_module = new LeftModule(*m_context, m_registry, this);
        row->addWidget(m_module);
        row->addWidget(new Backdrop(this), 1);
    }

    // Members are destroyed after this body, and QWidget deletes its children only after that, so
    // without this the views would outlive the state they refer to.
    ~RailStage() override {
        // The views hold references into the state: they go first.
        qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    }

    WorkspaceState& workspace() { return m_state->workspace(); }
    WindowState& state() { return *m_state; }
    UpdaterState& updater() { return m_app->updater(); }
    RailColumn* rail() { return qobject_cast<RailColumn*>(m_module->rail()); }
    LeftModule* module() { return m_module; }

    // Runs once the board is on screen and laid out: popovers need their anchor's place.
    void onShown(std::function<void(RailStage&)> step) {
        // A zero-delay timer runs the step once control returns to the event loop after the board
        // is shown. Everything is settled first, then the step runs with this stage.
        QTimer::singleShot(0, this, [this, step = std::move(step)] {
            settleAll();
            step(*this);
        });
    }
    void settleAll() {
        rail()->settle();
        m_module->panelHost()->settle();
    }

private:
    std::unique_ptr<AppContext> m_app;
    std::unique_ptr<WindowState> m_state;
    std::unique_ptr<EngineProcess> m_process;
    WindowActions m_actions;
    std::unique_ptr<WindowContext> m_context;
    ViewRegistry m_registry;
    LeftModule* m_module = nullptr;
};

void hover(QWidget* w) {
    // A synthetic enter event at local point (5, 5) is sent straight to the widget, so its hover
    // handling runs without a real pointer.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(w, &enter);
}

QWidget* homeBoard() {
    auto* stage = new RailStage({420, 900});
    // The photo workspace on its home page: the rail alone, Home marked.
    stage->onShown([](RailStage& s) { s.settleAll(); });
    return stage;
}

QWidget* panelBoard() {
    auto* stage = new RailStage({720, 940});
    stage->workspace().setShowHome(false);
    stage->workspace().setLeftPanel(LeftPanel::projects);
    // Gives the updater a pending version, so this board shows the rail with an update waiting.
    stage->updater().setPendingVersion(u"2.4.0"_qs);
    stage->onShown([](RailStage& s) {
        hover(s.rail()->chip(LeftPanel::models));
        s.settleAll();
    });
    return stage;
}

QWidget* glideBoard() {
    auto* stage = new RailStage({720, 940});
    stage->workspace().setShowHome(false);
    stage->workspace().setLeftPanel(LeftPanel::projects);
    stage->onShown([](RailStage& s) {
        // Preferences was just chosen: the mark is on its way down from Projects.
        const QRect from = s.rail()->chip(LeftPanel::projects)->geometry();
        s.workspace().setLeftPanel(LeftPanel::prefs);
        s.settleAll();
        const QRect to = s.rail()->chip(LeftPanel::prefs)->geometry();
        // A spring snapped to the start y and aimed at the target is advanced one step of 0.09.
        // The mark is moved to that in-between y, keeping the target chip's x and size.
        Spring y(RailGlassSelection::response, 1.0);
        y.snapTo(from.y());
        y.setTarget(to.y());
        y.step(0.09);
        s.rail()->selection()->moveTo(QRect(QPoint(to.x(), int(y.value())), to.size()), false);
    });
    return stage;
}

QWidget* audioBoard() {
    auto* stage = new RailStage({720, 900});
    stage->workspace().setAppMode(AppMode::audio);
    stage->workspace().setShowHome(false);
    stage->workspace().setLeftPanel(LeftPanel::models);
    return stage;
}

QWidget* popoverBoard(AppMode mode) {
    auto* stage = new RailStage({560, 720});
    stage->workspace().setAppMode(mode);
    // The home page is shown only for photo mode; other modes leave it off.
    stage->workspace().setShowHome(mode == AppMode::photo);
    stage->onShown([](RailStage& s) {
        s.workspace().setShowModeMenu(true);
        // The menu is opened inside the step because it needs its button's place. If no menu
        // exists, only the open flag is set.
        if (ModeMenu* menu = s.rail()->workspaceButton()->menu()) {
            hover(menu->row(AppMode::video));
            for (ModeMenuRow* row : menu->rows()) row->settle();
        }
    });
    return stage;
}

QWidget* helpersBoard() {
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, DT::bg);
    page->setPalette(pal);
    page->resize(520, 300);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(28, 60, 28, 24);
    v->setSpacing(4);
    auto* button = new QPushButton(u"Generate"_qs, page);
    Theme::setAccentButton(button);
    button->setFixedSize(140, 36);
    v->addWidget(button, 0, Qt::AlignHCenter);
    v->addSpacing(18);
    QList<QPushButton*> rows;
    for (const QString& name : {u"FLUX.1 schnell"_qs, u"SDXL Lightning"_qs, u"Qwen Image"_qs}) {
        auto* row = new QPushButton(name, page);
        row->setFlat(true);
        row->setFixedHeight(34);
        row->setStyleSheet(u"text-align: left; padding-left: 12px;"_qs);
        v->addWidget(row);
        rows.append(row);
    }
    v->addStretch(1);
    // The hover tag and the highlights are attached before the page is shown. The hovers run once
    // the event loop starts, after layout, and each helper is settled so the picture catches its
    // end state.
    HoverTag* tag = HoverTag::apply(button, u"Ctrl+Return"_qs, DT::textDim);
    HoverHighlight::apply(rows[0]);
    // The second row's highlight is applied with true, unlike the first row's.
    HoverHighlight* active = HoverHighlight::apply(rows[1], true);
    QTimer::singleShot(0, page, [=] {
        hover(button);
        tag->settle();
        hover(rows[0]);
        HoverHighlight::of(rows[0])->settle();
        hover(rows[1]);
        active->settle();
    });
    return page;
}

}  // namespace

// Each board name is paired with a factory, and each call builds a new stage.
QList<Board> railBoards() {
    return {
        {u"rail-home"_qs, homeBoard},
        {u"rail-panel-update"_qs, panelBoard},
        {u"rail-glide"_qs, glideBoard},
        {u"rail-audio"_qs, audioBoard},
        {u"rail-popover"_qs, [] { return popoverBoard(AppMode::photo); }},
        {u"rail-popover-logo"_qs, [] { return popoverBoard(AppMode::logo); }},
        {u"rail-hover-helpers"_qs, helpersBoard},
    };
}

}  // namespace kelmora::gallery
