#include "WorkspaceArea.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStackedLayout>
#include <QVariantAnimation>

#include "EventRounds.h"
#include "LeftPanelHost.h"
#include "RightModule.h"
#include "ScreenPicture.h"
#include "WindowContext.h"

namespace kelmora {

// The view being left, as a picture over the new one, fading out; it hides when the fade ends.
// While the picture is drawn whole and opaque (the fade's first frame), the views under it are
// not painted: the new view's first paint after the switch, its costliest, comes with the fade's
// next frame.
class WorkspaceFade : public QWidget {
public:
    explicit WorkspaceFade(QWidget* parent)
        : QWidget(parent), m_animation(new QVariantAnimation(this)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_animation->setObjectName(QStringLiteral("workspaceFade"));
        m_animation->setEasingCurve(QEasingCurve::InOutQuad);
        m_animation->setStartValue(1.0);
        m_animation->setEndValue(0.0);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_opacity = v.toReal();
            syncOpaque();
            update();
        });
        connect(m_animation, &QVariantAnimation::finished, this, &WorkspaceFade::stop);
        hide();
    }
    // `hides`: as for hold.
    void start(QPixmap picture, bool hides, int ms) {
        hold(std::move(picture), hides);
        fadeOut(ms);
    }
    // Keeps the picture for fadeOut; the view it shows is still on screen meanwhile. `hides`:
    // the picture is opaque in every pixel, and the views under it go unpainted while it is
    // drawn whole.
    void hold(QPixmap picture, bool hides) {
        m_picture = std::move(picture);
        m_hides = hides;
        m_opacity = 1;
        syncOpaque();
        m_animation->stop();
        m_holding = true;
    }
    void fadeOut(int ms) {
        m_holding = false;
        m_animation->stop();
        m_animation->setDuration(ms);
        m_animation->start();
        show();
        raise();
    }
    void stop() {
        m_animation->stop();
        m_holding = false;
        m_picture = QPixmap();
        syncOpaque();
        hide();
    }
    bool running() const {
        return m_holding || m_animation->state() == QAbstractAnimation::Running;
    }
    const QPixmap& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setOpacity(m_opacity);
        p.drawPixmap(0, 0, m_picture);
    }
    void resizeEvent(QResizeEvent*) override { syncOpaque(); }

private:
    void syncOpaque() {
        setAttribute(Qt::WA_OpaquePaintEvent,
                     m_hides && screenpicture::coversWhole(m_picture, size(), m_opacity));
    }

    QVariantAnimation* m_animation;
    QPixmap m_picture;
    bool m_hides = false;
    qreal m_opacity = 1;
    bool m_holding = false;
};

WorkspaceArea::WorkspaceArea(WindowContext& context, const ViewRegistry& registry, QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_registry(registry),
      m_pictures(std::make_unique<screenpicture::PictureMemory>(
          screenpicture::PictureMemory::Reach::window)) {
    setObjectName(QStringLiteral("workspaceArea"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // A workspace whose studio has not been registered is an empty region of the right size.
    m_empty = new QWidget(this);
    m_empty->setObjectName(QStringLiteral("emptyWorkspace"));
    m_stack->addWidget(m_empty);
    WorkspaceState& workspace = m_context.state.workspace();
    m_fade = new WorkspaceFade(this);
    // A workspace switch fades over 0.3 s, leaving or returning to the home page over 0.24 s.
    connect(&workspace, &WorkspaceState::appModeChanged, this, [this] { sync(switchMs); });
    connect(&workspace, &WorkspaceState::showHomeChanged, this, [this] { sync(homeMs); });
    connect(&workspace, &WorkspaceState::showRightPanelChanged, this, [this] { sync(0); });
    sync(0);
}

WorkspaceArea::~WorkspaceArea() = default;

bool WorkspaceArea::isFading() const {
    return m_fade->running();
}

void WorkspaceArea::settle() {
    showPending();
    m_fade->stop();
}

QPixmap WorkspaceArea::fadePicture() const {
    return m_fade->running() ? m_fade->picture() : QPixmap();
}

bool WorkspaceArea::isPictureMemoryReady() const {
    return m_pictures->isReadyFor(this);
}

void WorkspaceArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_fade->setGeometry(rect());
    // Every view fills the area, which is never wider or taller than the window.
    m_pictures->prepareSoon(this);
}

bool WorkspaceArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_home && event->type() == QEvent::Paint) {
        m_home->removeEventFilter(this);
        // After this paint has reached the screen.
        QMetaObject::invokeMethod(this, &WorkspaceArea::prepareCanvas, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void WorkspaceArea::prepareCanvas() {
    if (m_photoStudio) return;
    QWidget* current = m_stack->currentWidget();
    photoStudio();
    // Made behind the page on screen, which stays the current one.
    m_stack->setCurrentWidget(current);
}

QWidget* WorkspaceArea::currentView() const {
    return m_stack->currentWidget();
}

QWidget* WorkspaceArea::photoStudio() {
    if (m_photoStudio) return m_photoStudio;
    m_photoStudio = new QWidget(this);
    m_photoStudio->setObjectName(QStringLiteral("photoStudio"));
    auto* row = new QHBoxLayout(m_photoStudio);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_canvasArea = m_registry.canvasArea() ? m_registry.canvasArea()(m_context, m_photoStudio)
                                           : new QWidget(m_photoStudio);
    m_canvasArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    row->addWidget(m_canvasArea, 1);
    QWidget* tools =
        m_registry.toolsPanel() ? m_registry.toolsPanel()(m_context, m_photoStudio) : nullptr;
    m_rightModule = new RightModule(tools, m_photoStudio);
    row->addWidget(m_rightModule);
    m_stack->addWidget(m_photoStudio);
    return m_photoStudio;
}

QWidget* WorkspaceArea::viewFor(AppMode mode) {
    if (mode == AppMode::photo) {
        if (m_context.state.workspace().showHome() && m_registry.home()) {
            if (!m_home) {
                m_home = m_registry.home()(m_context, this);
                m_stack->addWidget(m_home);
                if (m_registry.homeShown()) {
                    // After that frame has reached the screen.
                    const QPointer<WorkspaceArea> self(this);
                    m_registry.homeShown()(m_home, [self] {
                        if (self)
                            QMetaObject::invokeMethod(self, &WorkspaceArea::prepareCanvas,
                                                      Qt::QueuedConnection);
                    });
                } else {
                    m_home->installEventFilter(this);
                }
            }
            return m_home;
        }
        if (m_context.state.workspace().showHome()) return m_empty;
        return photoStudio();
    }
    const ViewRegistry::ViewFactory* make = m_registry.workspace(mode);
    if (!make) return m_empty;
    QWidget*& view = m_studios[int(mode)];
    if (!view) {
        view = (*make)(m_context, this);
        m_stack->addWidget(view);
    }
    return view;
}

void WorkspaceArea::sync(int fadeMs) {
    QWidget* next = viewFor(m_context.state.workspace().appMode());
    if (m_rightModule) m_rightModule->setOpen(m_context.state.workspace().showRightPanel());
    QWidget* old = m_stack->currentWidget();
    if (m_pending) {
        // Another switch before the studio came on screen: the view shown still is the one left.
        m_pending = nullptr;
        m_fade->stop();
    }
    if (old == next) return;
    QPixmap leaving;
    bool opaque = false;
    if (fadeMs > 0 && window()->isVisible() && isVisible() && old && width() > 0) {
        opaque = screenpicture::isShownOpaque(old);
        leaving = m_pictures->pictureOf(old);
    }
    if (!leaving.isNull() && !m_shown.contains(next) && m_studios.values().contains(next)) {
        m_fade->setGeometry(rect());
        m_fade->hold(std::move(leaving), opaque);
        m_pending = next;
        m_pendingFadeMs = fadeMs;
        afterNextRound(this, [this] { showPendingWithPanel(); });
        return;
    }
    m_stack->setCurrentWidget(next);
    m_shown.insert(next);
    if (!leaving.isNull()) {
        m_fade->setGeometry(rect());
        m_fade->start(std::move(leaving), opaque, fadeMs);
    }
    emit currentViewChanged();
}

void WorkspaceArea::showPendingWithPanel() {
    if (!m_pending) return;
    // The panel is made in the round the studio would come in, and comes on screen a round
    // later: the studio comes with it.
    if (m_panelHost && m_panelHost->isMakingSwitchPanel()) {
        // The round between makes what the studio's first paint would make once (see
        // screenpicture::prepareFirstPaint), at the studio's size, so the fade's frame that
        // first paints it costs what the next ones do.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_pending) return;
                m_pending->setGeometry(rect());
                screenpicture::prepareFirstPaint(m_pending);
            },
            Qt::QueuedConnection);
        afterNextRound(this, [this] { showPending(); });
    } else {
        showPending();
    }
}

void WorkspaceArea::showPending() {
    QWidget* next = std::exchange(m_pending, nullptr);
    if (!next) return;
    m_stack->setCurrentWidget(next);
    m_shown.insert(next);
    m_fade->fadeOut(m_pendingFadeMs);
    emit currentViewChanged();
}

}  // namespace kelmora
