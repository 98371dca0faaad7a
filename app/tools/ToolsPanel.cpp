#include "ToolsPanel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "InterrogatorCard.h"
#include "app/design/BandedScrollBar.h"
#include "app/design/DT.h"
#include "app/design/GlassTabs.h"
#include "app/design/PanelSection.h"
#include "app/design/ScrollColumn.h"
#include "app/design/SymbolButton.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/history/ImageInfoSection.h"
#include "app/history/ThumbnailGrid.h"
#include "app/history/VersionGrid.h"
#include "app/window/CanvasState.h"
#include "app/window/WindowContext.h"

namespace kelmora {

namespace {

// A hairline across the panel.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), DT::stroke); }
};

}  // namespace

ToolsPanel::ToolsPanel(WindowContext& context, ToolsServices services, QWidget* parent)
    : QWidget(parent), m_context(context), m_services(services) {
    setObjectName(QStringLiteral("toolsPanel"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(14, 12, 14, 8);
    header->setSpacing(6);
    auto* title = new QLabel(QStringLiteral("Tools"), this);
    title->setFont(Typography::font(TextStyle::headline));
    Theme::setTextColor(title, DT::text);
    header->addWidget(title);
    header->addStretch(1);
    m_hide = new SymbolButton(QStringLiteral("sidebar.right"), 13, DT::textDim, this);
    m_hide->setObjectName(QStringLiteral("hidePanel"));
    m_hide->setToolTip(QStringLiteral("Hide panel"));
    m_hide->setAccessibleName(QStringLiteral("Hide panel"));
    connect(m_hide, &QAbstractButton::clicked, this,
            [this] { m_context.state.workspace().setShowRightPanel(false); });
    header->addWidget(m_hide);
    stack->addLayout(header);

    auto* tabsRow = new QHBoxLayout;
    tabsRow->setContentsMargins(12, 0, 12, 8);
    m_tabs = new GlassTabs(
        GlassTabs::itemsOf<int>({{0, QStringLiteral("Tools")}, {1, QStringLiteral("Info")}}),
        QVariant::fromValue(0), this);
    m_tabs->setObjectName(QStringLiteral("toolsTabs"));
    tabsRow->addWidget(m_tabs);
    stack->addLayout(tabsRow);
    connect(m_tabs, &GlassTabs::selectionChanged, this,
            [this] { m_context.state.tools().setToolsTab(m_tabs->selection().toInt()); });

    stack->addWidget(new Divider(this));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("toolsScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A long history's handle is tall: painted in bands, it never waits for Qt's pool.
    m_scroll->setVerticalScrollBar(new BandedScrollBar(Qt::Vertical, m_scroll));
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget(m_scroll);
    body->setObjectName(QStringLiteral("toolsBody"));
    body->setAutoFillBackground(false);
    auto* column = new ScrollColumn(body);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);

    for (const ToolCard& tool : toolCards()) {
        auto* card = new PanelSection(tool.title, body);
        card->setInfo(tool.info);
        QWidget* content = tool.make(m_context, m_services, card);
        card->addContent(content);
        column->addWidget(card);
        m_cards.insert(int(tool.slot), card);
        m_contents.insert(int(tool.slot), content);
    }
    m_info = new ImageInfoSection(m_context, body);
    column->addWidget(m_info);
    column->addStretch(1);
    m_scroll->setWidget(body);
    // The glass of the module shows through (setWidget turns the fill on).
    body->setAutoFillBackground(false);
    stack->addWidget(m_scroll, 1);

    connect(&context.state.tools(), &ToolsState::toolsTabChanged, this, &ToolsPanel::syncTab);
    // After the grid has laid out the new state.
    connect(&context.state.canvas(), &CanvasState::featuredIDChanged, this, [this] {
        m_featuredChanged.start();
        QTimer::singleShot(0, this, &ToolsPanel::revealFeatured);
    });
    if (PanelSection* history = m_cards.value(int(ToolCardSlot::versionHistory)))
        history->installEventFilter(this);
    syncTab();
}

void ToolsPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window's paints, watched for the scroll area's pending layout (see eventFilter).
    if (m_watchedWindow != window()) {
        if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
}

bool ToolsPanel::eventFilter(QObject* watched, QEvent* event) {
    // Just before the window paints: a body that has just outgrown the scroll area (a long
    // history shown in an event of its own, after the frame was asked for) gets its scroll bar
    // now, so the column is painted once, at its final width, rather than a frame at the width
    // without the bar and, a moment later, everything in it again, narrower.
    if (event->type() == QEvent::UpdateRequest) {
        if (watched == window() && isVisible()) {
            QCoreApplication::sendPostedEvents(m_scroll->widget(), QEvent::LayoutRequest);
            QCoreApplication::sendPostedEvents(m_scroll->viewport(), QEvent::LayoutRequest);
        }
        return false;
    }
    // A card above the history that settles to another height right after a new featured image
    // moves the tile out of view again: it is brought back.
    if (event->type() == QEvent::Move &&
        watched == m_cards.value(int(ToolCardSlot::versionHistory)) &&
        m_featuredChanged.isValid() && m_featuredChanged.elapsed() < revealHoldMs)
        QTimer::singleShot(0, this, &ToolsPanel::revealFeatured);
    return QWidget::eventFilter(watched, event);
}

void ToolsPanel::revealFeatured() {
    VersionGrid* grid = versionGrid();
    if (!grid || !grid->isVisible()) return;
    ThumbnailGrid* thumbs = grid->thumbnails();
    const std::optional<QString> id = thumbs->featuredID();
    if (!id) return;
    const QRect cell = thumbs->cellRect(*id);
    if (cell.isEmpty()) return;
    QWidget* body = m_scroll->widget();
    const QPoint centre = thumbs->mapTo(body, cell.center());
    m_scroll->ensureVisible(centre.x(), centre.y(), cell.width() / 2 + 12, cell.height() / 2 + 12);
}

InterrogatorCard* ToolsPanel::interrogator() const {
    return qobject_cast<InterrogatorCard*>(m_contents.value(int(ToolCardSlot::interrogator)));
}

VersionGrid* ToolsPanel::versionGrid() const {
    return qobject_cast<VersionGrid*>(m_contents.value(int(ToolCardSlot::versionHistory)));
}

void ToolsPanel::syncTab() {
    // 0 is the Tools tab; any other value shows the information.
    const bool tools = m_context.state.tools().toolsTab() == 0;
    m_tabs->setSelection(QVariant::fromValue(tools ? 0 : 1));
    for (PanelSection* card : std::as_const(m_cards)) card->setVisible(tools);
    m_info->setVisible(!tools);
}

void ToolsPanel::settle() {
    m_tabs->settle();
    if (VersionGrid* grid = versionGrid()) grid->settle();
}

}  // namespace kelmora
