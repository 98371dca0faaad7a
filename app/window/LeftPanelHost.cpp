#include "LeftPanelHost.h"

#include <QEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "EventRounds.h"
#include "ScreenPicture.h"
#include "WindowContext.h"
#include "app/design/DT.h"
#include "app/design/GlassSurface.h"

namespace kelmora {

// The old panel's picture, drawn over the new panel at a falling opacity. Over a panel shown for
// the first time in a workspace switch, the panel under the picture is not painted while it is
// drawn whole and opaque (the cross-fade's first frame), as under the studio's fade.
class LeftPanelFade : public QWidget {
public:
    explicit LeftPanelFade(LeftPanelHost* host, QWidget* parent) : QWidget(parent), m_host(host) {
        setObjectName(QStringLiteral("leftPanelCrossFade"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    void syncOpaque() {
        setAttribute(
            Qt::WA_OpaquePaintEvent,
            m_host->m_fadeHides &&
                screenpicture::coversWhole(m_host->m_fadePicture, size(), m_host->m_fadeOpacity));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setOpacity(m_host->m_fadeOpacity);
        p.drawPixmap(0, 0, m_host->m_fadePicture);
    }
    void resizeEvent(QResizeEvent*) override { syncOpaque(); }

private:
    LeftPanelHost* m_host;
};

namespace {

// Looks again once the events of the moment are done; shows undone by then are left out.
class LastingShowWatch : public QObject {
public:
    LastingShowWatch(QWidget* panel, std::function<void()> shown)
        : QObject(panel), m_panel(panel), m_shown(std::move(shown)) {
        panel->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show && !m_looking) {
            m_looking = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_looking = false;
                    if (m_panel->isVisible()) m_shown();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget* m_panel;
    std::function<void()> m_shown;
    bool m_looking = false;
};

}  // namespace

void onLastingShow(QWidget* panel, std::function<void()> shown) {
    new LastingShowWatch(panel, std::move(shown));
}

LeftPanelHost::LeftPanelHost(WindowContext& context, const ViewRegistry& registry, QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_registry(registry),
      m_width(new QVariantAnimation(this)),
      m_crossFade(new QVariantAnimation(this)),
      m_areaPictures(std::make_unique<screenpicture::PictureMemory>()) {
    setObjectName(QStringLiteral("leftPanelHost"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setFixedWidth(0);
    hide();

    m_area = new QWidget(this);
    m_area->setObjectName(QStringLiteral("leftPanelArea"));
    m_stack = new QStackedLayout(m_area);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // The column never grows for a panel: a wider panel is clipped at its edges.
    m_stack->setSizeConstraint(QLayout::SetNoConstraint);
    m_empty = new QWidget(m_area);
    m_stack->addWidget(m_empty);
    m_fade = new LeftPanelFade(this, m_area);

    m_crossFade->setObjectName(QStringLiteral("leftPanelCrossFade"));
    for (auto* a : {m_width, m_crossFade}) {
        a->setDuration(animationMs);
        a->setEasingCurve(QEasingCurve::InOutQuad);
    }
    connect(m_width, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        setFixedWidth(v.toInt());
        update();
    });
    connect(m_width, &QVariantAnimation::finished, this, [this] {
        m_slidePicture = QPixmap();
        m_area->show();
        if (!m_open) hide();
    });
    connect(m_crossFade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_fadeOpacity = v.toReal();
        m_fade->syncOpaque();
        m_fade->update();
    });
    connect(m_crossFade, &QVariantAnimation::finished, this, [this] {
        m_fade->hide();
        m_fadePicture = QPixmap();
    });

    WorkspaceState& workspace = m_context.state.workspace();
    for (auto signal : {&WorkspaceState::leftPanelChanged, &WorkspaceState::showLeftPanelChanged,
                        &WorkspaceState::showHomeChanged})
        connect(&workspace, signal, this, [this] { sync(); });
    connect(&workspace, &WorkspaceState::appModeChanged, this, [this] { sync(true); });
    sync();
}

LeftPanelHost::~LeftPanelHost() = default;

QWidget* LeftPanelHost::currentPanel() const {
    return m_panelOfSlot.value(m_stack->currentWidget());
}

bool LeftPanelHost::hasPanel() const {
    const WorkspaceState& workspace = m_context.state.workspace();
    return m_registry.hasLeftPanel(workspace.leftPanel(), workspace.appMode());
}

QWidget* LeftPanelHost::crossFade() const {
    return m_fade;
}

bool LeftPanelHost::isAnimating() const {
    return m_width->state() == QAbstractAnimation::Running ||
           m_crossFade->state() == QAbstractAnimation::Running;
}

bool LeftPanelHost::animate() const {
    // Nothing to watch while the column's place is not on screen (the window, or its content
    // while it is being made): changes land at once.
    return parentWidget() && parentWidget()->isVisible();
}

QWidget* LeftPanelHost::slotFor(const ViewRegistry::ViewFactory* make, LeftPanelView view) {
    const bool glass = LeftPanelTable::onGlass(view);
    QWidget*& slot = m_slots[{make, glass}];
    if (slot) return slot;
    QWidget* panel = nullptr;
    if (glass) {
        auto* surface = new GlassSurface(Shape::rect(), m_area);
        auto* column = new QVBoxLayout(surface);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->setSizeConstraint(QLayout::SetNoConstraint);
        panel = (*make)(m_context, surface);
        column->addWidget(panel);
        slot = surface;
    } else {
        panel = (*make)(m_context, m_area);
        slot = panel;
    }
    slot->setObjectName(slot->objectName().isEmpty() ? LeftPanelTable::viewName(view)
                                                     : slot->objectName());
    m_panelOfSlot.insert(slot, panel);
    m_stack->addWidget(slot);
    return slot;
}

void LeftPanelHost::sync(bool workspaceSwitch) {
    const WorkspaceState& workspace = m_context.state.workspace();
    const LeftPanel choice = workspace.leftPanel();
    const AppMode mode = workspace.appMode();
    const bool open = LeftPanelTable::columnShown(workspace) && hasPanel();
    m_pendingSlot = nullptr;
    m_switchPanel = SwitchPanel::none;
    const quint64 syncNumber = ++m_syncs;
    if (const ViewRegistry::ViewFactory* make = m_registry.leftPanel(choice, mode)) {
        const LeftPanelView view = LeftPanelTable::view(choice, mode);
        const bool made = m_slots.contains({make, LeftPanelTable::onGlass(view)});
        if (!made && open && workspaceSwitch && crossFades(nullptr)) {
            // The studio is being made in this switch: the panel comes in a stretch of its own,
            // and on screen with the studio.
            m_switchPanel = SwitchPanel::toMake;
            m_switchMake = make;
            m_switchView = view;
            afterNextRound(this, [this, syncNumber] { makeSwitchPanel(syncNumber); });
            setOpen(open);
            return;
        }
        // A panel is made the first time its column shows: a window that opens on the home
        // page builds none.
        if (open || made) {
            QWidget* slot = slotFor(make, view);
            // In a workspace switch, a panel shown for the first time comes on screen with the
            // studio, a round of events after the switch, as the studio does (WorkspaceArea).
            if (workspaceSwitch && !m_shownSlots.contains(slot) && crossFades(slot)) {
                m_pendingSlot = slot;
                afterNextRound(this, [this] {
                    if (QWidget* pending = std::exchange(m_pendingSlot, nullptr))
                        showPanel(pending, true);
                });
            } else {
                showPanel(slot);
            }
        }
    } else {
        showPanel(m_empty);
    }
    setOpen(open);
}

void LeftPanelHost::makeSwitchPanel(quint64 syncNumber) {
    if (syncNumber != m_syncs || m_switchPanel != SwitchPanel::toMake) return;
    QWidget* slot = slotFor(m_switchMake, m_switchView);
    m_switchPanel = SwitchPanel::made;
    m_pendingSlot = slot;
    // The round between makes what the panel's first paint would make once, at its size, as
    // for the studio (WorkspaceArea).
    QMetaObject::invokeMethod(
        this,
        [this, syncNumber] {
            if (syncNumber != m_syncs || !m_pendingSlot) return;
            m_pendingSlot->setGeometry(m_area->rect());
            screenpicture::prepareFirstPaint(m_pendingSlot);
        },
        Qt::QueuedConnection);
    afterNextRound(this, [this, syncNumber] {
        if (syncNumber != m_syncs) return;
        m_switchPanel = SwitchPanel::none;
        if (QWidget* pending = std::exchange(m_pendingSlot, nullptr)) showPanel(pending, true);
    });
}

bool LeftPanelHost::crossFades(QWidget* slot) const {
    QWidget* old = m_stack->currentWidget();
    return old != slot && m_open && isVisible() && animate() && old != m_empty && width() > 0;
}

void LeftPanelHost::showPanel(QWidget* slot, bool inSwitch) {
    QWidget* old = m_stack->currentWidget();
    if (old == slot) return;
    m_shownSlots.insert(slot);
    // The old panel fades out over the new one; only a column on screen shows the fade.
    if (crossFades(slot)) {
        m_fadeHides = inSwitch && screenpicture::isShownOpaque(m_area);
        m_fadePicture = m_areaPictures->pictureOf(m_area);
        m_fadeOpacity = 1;
        m_fade->setGeometry(m_area->rect());
        m_fade->syncOpaque();
        m_fade->show();
        m_fade->raise();
        m_crossFade->stop();
        m_crossFade->setStartValue(1.0);
        m_crossFade->setEndValue(0.0);
        m_crossFade->start();
    }
    m_stack->setCurrentWidget(slot);
    m_fade->raise();
    emit currentPanelChanged();
}

void LeftPanelHost::setOpen(bool open) {
    if (open == m_open) return;
    m_open = open;
    m_width->stop();
    if (!animate()) {
        m_slidePicture = QPixmap();
        m_area->show();
        setFixedWidth(open ? columnWidth : 0);
        setVisible(open);
        emit openChanged();
        return;
    }
    if (open) show();
    // While the column moves it draws a picture of the panel, fading with the width: an opacity
    // effect over the panel would nest the effects of its controls, which Qt cannot paint.
    if (m_slidePicture.isNull()) {
        m_slidePicture = m_area->grab();
        if (m_crossFade->state() == QAbstractAnimation::Running) {
            m_crossFade->stop();
            m_fade->hide();
            m_fadePicture = QPixmap();
        }
    }
    m_area->hide();
    m_width->setStartValue(width());
    m_width->setEndValue(open ? columnWidth : 0);
    m_width->start();
    emit openChanged();
}

void LeftPanelHost::settle() {
    if (m_switchPanel == SwitchPanel::toMake) makeSwitchPanel(m_syncs);
    m_switchPanel = SwitchPanel::none;
    if (QWidget* pending = std::exchange(m_pendingSlot, nullptr)) showPanel(pending);
    if (m_crossFade->state() == QAbstractAnimation::Running) {
        m_crossFade->setCurrentTime(m_crossFade->duration());
        m_crossFade->stop();
        m_fade->hide();
        m_fadePicture = QPixmap();
    }
    if (m_width->state() == QAbstractAnimation::Running) {
        m_width->stop();
        m_slidePicture = QPixmap();
        m_area->show();
        setFixedWidth(m_open ? columnWidth : 0);
        setVisible(m_open);
    }
}

void LeftPanelHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The panel keeps its full width while the column grows or shrinks around it.
    m_area->setGeometry(dividerWidth, 0, panelWidth, height());
    m_fade->setGeometry(m_area->rect());
    m_areaPictures->prepareSoon(m_area);
}

void LeftPanelHost::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRect(0, 0, dividerWidth, height()), DT::stroke);
    if (!m_slidePicture.isNull()) {
        p.setOpacity(qreal(width()) / columnWidth);
        p.drawPixmap(dividerWidth, 0, m_slidePicture);
    }
}

}  // namespace kelmora
