#include "HomeView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QShowEvent>
#include <QVariantAnimation>
#include <QWindow>
#include <functional>

#include "EngineBanner.h"
#include "EngineWatch.h"
#include "EnlargedPosterOverlay.h"
#include "GeneratingPill.h"
#include "HomeHero.h"
#include "HomeNavigation.h"
#include "HomeRecents.h"
#include "HomeStarter.h"
#include "HomeState.h"
#include "PosterDeck.h"
#include "ProjectFilterButton.h"
#include "StarterModelBanner.h"
#include "app/design/BandedScrollBar.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Shape.h"
#include "app/design/Spring.h"
#include "app/window/AfterWindowPaint.h"
#include "app/window/WindowContext.h"
#include "engine/core/EngineClient.h"
#include "kit/StudioModel.h"

namespace kelmora {

namespace {

constexpr int homeCardRadius = 22;
constexpr QMargins pageMargins{10, 12, 10, 12};
constexpr QMargins columnPadding{44, 70, 44, 52};
constexpr int sectionSpacing = 36;
constexpr int pillTop = 22;
constexpr int pillRight = 26;

// The card the page lives on; tells the page when its size changes so the layers follow.
class HomeCard : public QWidget {
public:
    explicit HomeCard(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("homeCard"));
    }
    std::function<void()> resized;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (resized) resized();
    }
};

// The card's edge, drawn above everything on it: the window's background outside the rounded
// corners (so scrolled content and the dimmed overlay keep to the card's shape) and the white
// 8 % hairline inside the edge.
class CardEdge : public QWidget {
public:
    explicit CardEdge(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect());
        const Shape shape = Shape::rounded(homeCardRadius);
        QPainterPath outside;
        outside.addRect(r);
        p.fillPath(outside.subtracted(shape.path(r)), DT::bg);
        Glass::paintInnerBorder(p, r, shape, DT::white(0.08), 1);
    }
};

// The pill while it slides and fades: a picture of it drawn at the fade's opacity (the pill's
// own press effect cannot be combined with a fade effect).
class PillGhost : public QWidget {
public:
    explicit PillGhost(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QPixmap picture;
    qreal opacity = 1;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setOpacity(opacity);
        p.drawPixmap(0, 0, picture);
    }
};

// The page coming in: the window's background laid over it, fading away.
class PageVeil : public QWidget {
public:
    explicit PageVeil(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }
    qreal opacity = 0;

    void setOpacity(qreal value) {
        opacity = value;
        // While it hides the page entirely, the page under it is not painted at all.
        setAttribute(Qt::WA_OpaquePaintEvent, opacity >= 1);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), DT::alpha(DT::bg, opacity));
    }
};

// The scrolled content: the column centred, at most maxColumnWidth wide.
class ColumnHost : public QWidget {
public:
    explicit ColumnHost(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("homeContent"));
        setAutoFillBackground(false);
    }
};

}  // namespace

HomeView::HomeView(WindowContext& context, HomeState& home, HomeStarter& starter, QWidget* parent)
    : QWidget(parent), m_context(context), m_home(home), m_starter(starter) {
    setObjectName(QStringLiteral("homeView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(pageMargins);
    auto* card = new HomeCard(this);
    m_card = card;
    outer->addWidget(card);
    {
        QPalette palette = card->palette();
        palette.setColor(QPalette::Window, DT::bg);
        card->setPalette(palette);
        card->setAutoFillBackground(true);
    }

    m_scroll = new QScrollArea(card);
    m_scroll->setObjectName(QStringLiteral("homeScroll"));
    // Its handle is a tall rounded fill: drawn in bands, the window's thread never waits for
    // Qt's shared pool to draw it.
    m_scroll->setVerticalScrollBar(new BandedScrollBar(Qt::Vertical, m_scroll));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* host = new ColumnHost(m_scroll);
    auto* centring = new QHBoxLayout(host);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->setSpacing(0);
    m_column = new QWidget(host);
    m_column->setObjectName(QStringLiteral("homeColumn"));
    m_column->setMaximumWidth(maxColumnWidth);
    m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    centring->addStretch(0);
    centring->addWidget(m_column, 1);
    centring->addStretch(0);
    m_sectionsLayout = new QVBoxLayout(m_column);
    m_sectionsLayout->setContentsMargins(columnPadding);
    m_sectionsLayout->setSpacing(sectionSpacing);
    m_sectionsLayout->setAlignment(Qt::AlignTop);
    m_scroll->setWidget(host);
    host->setAutoFillBackground(false);

    m_engineBanner = new EngineBanner(context, m_column);
    m_starterBanner = new StarterModelBanner(home, starter, m_column);
    m_hero = new HomeHero(home, host, m_column);
    m_recents = new HomeRecents(context, home, m_column);
    setSection(HomeSection::engineBanner, m_engineBanner);
    setSection(HomeSection::starterBanner, m_starterBanner);
    setSection(HomeSection::hero, m_hero);
    setSection(HomeSection::recents, m_recents);

    // The pill slides in from above the card's top edge while it fades in. It is made when a
    // run first starts: until then nothing of it shows.
    m_pillHost = new QWidget(card);
    m_pillHost->setObjectName(QStringLiteral("generatingPillHost"));
    m_pillHost->hide();
    m_pillGhost = new PillGhost(m_pillHost);
    m_pillSlide = new SpringAnimation(0.5, 1.0, this);
    m_pillSlide->jumpTo({0});
    connect(m_pillSlide, &SpringAnimation::frame, this, &HomeView::placeOverlays);
    connect(m_pillSlide, &SpringAnimation::finished, this, &HomeView::placeOverlays);

    m_overlay = new EnlargedPosterOverlay(home, card);
    m_frame = new CardEdge(card);
    card->resized = [this] { placeOverlays(); };

    // Each appearance fades in (0.24 s, easing in and out), as every way onto the page does.
    m_veil = new PageVeil(this);
    m_fadeIn = new QVariantAnimation(this);
    m_fadeIn->setDuration(240);
    m_fadeIn->setEasingCurve(QEasingCurve::InOutQuad);
    m_fadeIn->setStartValue(1.0);
    m_fadeIn->setEndValue(0.0);
    connect(m_fadeIn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        static_cast<PageVeil*>(m_veil)->setOpacity(value.toReal());
    });
    connect(m_fadeIn, &QVariantAnimation::finished, m_veil, &QWidget::hide);

    EngineClient& engine = context.engine();
    m_engineWatch = new EngineWatch(engine, this);
    connect(&engine, &EngineClient::onlineChanged, this, [this, &engine] {
        syncBanners();
        // The engine coming back while the page is up: ask again whether a model is needed.
        if (engine.online() && isVisible()) m_starter.checkStarterModel();
    });
    connect(&engine, &EngineClient::dtModelsChanged, this, [this, &engine] {
        qsizetype downloaded = 0;
        for (const DTModel& m : engine.dtModels()) downloaded += m.downloaded ? 1 : 0;
        const bool more = downloaded > m_downloadedCheckpoints;
        m_downloadedCheckpoints = downloaded;
        // Only while the offer is up: a download that ends elsewhere must not leave it standing.
        if (more && engine.online() && m_home.starterNeeded()) m_starter.checkStarterModel();
    });
    connect(&home, &HomeState::starterNeededChanged, this, &HomeView::syncBanners);
    connect(&context.state.generation(), &GenerationState::inpaintingChanged, this,
            &HomeView::syncPill);
    connect(&context.app, &AppContext::modelChanged, this, &HomeView::bindModel);
    bindModel();
    syncBanners();
    m_pillSlide->jumpTo(
        {m_context.model().isGenerating() || m_context.state.generation().inpainting() ? 1.0
                                                                                       : 0.0});
    placeOverlays();
}

void HomeView::setSection(HomeSection section, QWidget* view) {
    const int key = int(section);
    if (QWidget* old = m_sections.take(key)) {
        m_sectionsLayout->removeWidget(old);
        old->deleteLater();
    }
    if (!view) return;
    int index = 0;
    for (auto it = m_sections.cbegin(); it != m_sections.cend(); ++it)
        if (it.key() < key) ++index;
    view->setParent(m_column);
    m_sectionsLayout->insertWidget(index, view);
    m_sections.insert(key, view);
}

void HomeView::bindModel() {
    for (const auto& c : m_modelConnections) disconnect(c);
    m_modelConnections.clear();
    StudioModel* model = m_context.app.model().get();
    m_modelConnections.append(
        connect(model, &StudioModel::isGeneratingChanged, this, &HomeView::syncPill));
    m_modelConnections.append(
        connect(model, &StudioModel::isQueuedChanged, this, &HomeView::syncPill));
    m_modelConnections.append(
        connect(model, &StudioModel::promptChanged, this, &HomeView::syncPill));
    syncPill();
}

void HomeView::syncBanners() {
    const auto banner = homebanners::bannerFor(m_context.engine().online(), m_home.starterNeeded());
    m_engineBanner->setVisible(banner == homebanners::Banner::engine);
    m_starterBanner->setVisible(banner == homebanners::Banner::starter);
}

GeneratingPill* HomeView::pill() {
    return ensurePill();
}

GeneratingPill* HomeView::ensurePill() {
    if (m_pill) return m_pill;
    m_pill = new GeneratingPill(m_pillHost);
    m_pill->stackUnder(m_pillGhost);
    connect(m_pill, &QAbstractButton::clicked, this, [this] { leaveHome(m_context); });
    const StudioModel& model = m_context.model();
    m_pill->setQueued(model.isQueued());
    m_pill->setPrompt(model.prompt());
    m_pillPictureStale = true;
    placeOverlays();
    return m_pill;
}

void HomeView::syncPill() {
    const StudioModel& model = m_context.model();
    const bool running = model.isGenerating() || m_context.state.generation().inpainting();
    if (running || m_pill) {
        ensurePill()->setQueued(model.isQueued());
        m_pill->setPrompt(model.prompt());
        m_pillPictureStale = true;
    }
    // Off screen (a studio shows instead) the pill just takes its place: no frames are spent
    // sliding it where nobody sees it.
    if (isVisible())
        m_pillSlide->animateTo({running ? 1.0 : 0.0});
    else
        m_pillSlide->jumpTo({running ? 1.0 : 0.0});
    placeOverlays();
}

double HomeView::pillPresence() const {
    return m_pillSlide->value(0);
}

void HomeView::placeOverlays() {
    const QRect area = m_card->rect();
    m_scroll->setGeometry(area);
    m_overlay->setGeometry(area);
    m_frame->setGeometry(area);

    if (!m_pill) {
        // No run has started: nothing of the pill shows.
        m_pillHost->hide();
        m_overlay->raise();
        m_frame->raise();
        return;
    }
    const QSize size = m_pill->sizeHint();
    const double t = pillPresence();
    const int y = int(std::lround(pillTop - (1 - t) * (pillTop + size.height())));
    m_pillHost->setGeometry(area.width() - pillRight - size.width(), y, size.width(),
                            size.height());
    m_pill->setGeometry(QRect(QPoint(0, 0), size));
    m_pillGhost->setGeometry(QRect(QPoint(0, 0), size));
    const bool running =
        m_context.model().isGenerating() || m_context.state.generation().inpainting();
    m_pillHost->setVisible(running || t > 0.001);
    // Settled in: the pill itself. Sliding: its picture, faded.
    const bool settledIn = running && t >= 0.999;
    auto* ghost = static_cast<PillGhost*>(m_pillGhost);
    // Pictured only while on screen and moving: a grab lays out the window around it.
    if (!settledIn && t > 0.001 && isVisible() && (m_pillPictureStale || ghost->picture.isNull())) {
        ghost->picture = m_pill->grab();
        m_pillPictureStale = false;
    }
    ghost->opacity = std::clamp(t, 0.0, 1.0);
    m_pill->setVisible(settledIn);
    m_pillGhost->setVisible(!settledIn);
    m_pillGhost->update();

    m_pillHost->raise();
    m_overlay->raise();
    m_frame->raise();
}

void HomeView::settle() {
    m_fadeIn->stop();
    m_veil->hide();
    m_pillSlide->jumpTo(
        {m_context.model().isGenerating() || m_context.state.generation().inpainting() ? 1.0
                                                                                       : 0.0});
    m_hero->deck()->settle();
    m_overlay->settle();
    m_recents->filterButton()->settle();
    placeOverlays();
}

void HomeView::whenFirstScreenShown(std::function<void()> done) {
    PosterDeck* deck = m_hero->deck();
    if (deck->hasPicturesOnScreen()) {
        done();
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(deck, &PosterDeck::picturesOnScreen, this, [connection, done] {
        QObject::disconnect(*connection);
        done();
    });
}

void HomeView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_veil->setGeometry(rect());
}

void HomeView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Whichever way the page comes into view, an engine that went away meanwhile shows.
    m_engineWatch->start();
    // A window coming back from the task bar is not the page appearing.
    if (!event->spontaneous()) appear();
}

void HomeView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_engineWatch->stop();
}

void HomeView::appear() {
    // The window's first screen is the page itself (the window always opens on it): it does not
    // come in over anything, so it shows unveiled, whether it is in the window's first frame or
    // follows the window's bare ground. Only a way back onto the page fades in.
    const QWindow* handle = window()->windowHandle();
    const bool first = !m_appeared;
    m_appeared = true;
    if (first || !handle || !handle->isExposed()) {
        m_fadeIn->stop();
        m_veil->hide();
    } else {
        m_veil->setGeometry(rect());
        m_veil->raise();
        // The fade starts from a page hidden entirely, from the first frame the page shows in
        // (the animation's first value only comes with its first tick).
        static_cast<PageVeil*>(m_veil)->setOpacity(m_fadeIn->startValue().toReal());
        m_veil->show();
        m_fadeIn->start();
    }
    if (first) {
        // The page's own start-up work (a request to the engine, the history's read) waits for
        // the page's first frame.
        const QPointer<HomeRecents> recents(m_recents);
        afterWindowPaint(this, [this, recents] {
            m_starter.checkStarterModel();
            if (recents) recents->reload();
        });
        return;
    }
    m_starter.checkStarterModel();
    m_recents->reload();
}

}  // namespace kelmora
