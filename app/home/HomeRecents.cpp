/*
 * Shows the home page's recent creations for one project filter: a header with a filter button,
 * then either a grid of tiles or an empty state. Data flows one way. reload refreshes the studio
 * model, queries RecentsLoader and stores the result in HomeState, whose homeItemsChanged signal
 * makes syncItems rebuild the tiles. HomeState::showProjectMenu drives the project menu; choosing
 * a project sets the filter, closes the menu and reloads. A load counter and a guarded self
 * pointer let each await drop its result when a newer load started or the view is gone.
 */
#include "HomeRecents.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "HomeNavigation.h"
#include "HomeState.h"
#include "ProjectFilterButton.h"
#include "ProjectMenuList.h"
#include "RecentTile.h"
#include "RecentsGrid.h"
#include "RecentsLoader.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Popover.h"
#include "app/design/Shape.h"
#include "app/design/SymbolView.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/window/WindowContext.h"
#include "kit/StudioModel.h"

namespace kelmora {

namespace {

// "No creations yet": shown while nothing is loaded for the filter.
class RecentsEmptyState : public QWidget {
public:
    explicit RecentsEmptyState(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("recentsEmpty"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 48, 16, 48);
        column->setSpacing(9);
        column->addWidget(new SymbolView(QStringLiteral("photo.stack"), 28, DT::textDim, this), 0,
                          Qt::AlignHCenter);
        auto* title = new QLabel(QStringLiteral("No creations yet"), this);
        title->setFont(Typography::system(14, QFont::Medium));
        Theme::setTextColor(title, DT::text);
        auto* hint = new QLabel(QStringLiteral("Type a prompt above and press Generate."), this);
        hint->setFont(Typography::system(12));
        Theme::setTextColor(hint, DT::textDim);
        for (QLabel* label : {title, hint}) {
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignHCenter);
            column->addWidget(label);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect());
        // Draws a half-transparent rounded card with a faint inner border behind the column.
        Glass::fillShape(p, r, Shape::rounded(16), DT::alpha(DT::card, 0.5));
        Glass::paintInnerBorder(p, r, Shape::rounded(16), DT::white(0.06), 1);
    }
};

}  // namespace

HomeRecents::HomeRecents(WindowContext& context, HomeState& home, QWidget* parent)
    : QWidget(parent), m_context(context), m_home(home) {
    setObjectName(QStringLiteral("homeRecents"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(13);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("Recent creations"), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(Typography::system(15, QFont::DemiBold));
    Theme::setTextColor(title, DT::text);
    header->addWidget(title);
    header->addStretch(1);
    m_filter = new ProjectFilterButton(this);
    header->addWidget(m_filter);
    column->addLayout(header);

    m_grid = new RecentsGrid(this);
    m_empty = new RecentsEmptyState(this);
    column->addWidget(m_grid);
    column->addWidget(m_empty);

    connect(m_filter, &QAbstractButton::clicked, this,
            [&home] { home.setShowProjectMenu(!home.showProjectMenu()); });
    connect(&home, &HomeState::homeItemsChanged, this, &HomeRecents::syncItems);
    connect(&home, &HomeState::homeProjectChanged, this,
            [this, &home] { m_filter->setProject(home.homeProject()); });
    connect(&home, &HomeState::showProjectMenuChanged, this, &HomeRecents::syncMenu);
    // Locking or unlocking the private projects shows or hides their images at once.
    PrivacyState& privacy = context.state.privacy();
    connect(&privacy, &PrivacyState::unlockedChanged, this, [this] { reload(); });
    connect(&privacy, &PrivacyState::privateProjectsChanged, this, [this] { reload(); });
    connect(&context.state.settings(), &WindowSettings::passHashChanged, this,
            [this] { reload(); });
    // Another output folder is another set of projects: the loaded tiles point at the old one.
    connect(&context.app, &AppContext::modelChanged, this, [this] { reload(); });
    m_filter->setProject(home.homeProject());
    // Shows whatever items HomeState already holds; the constructor starts no load of its own.
    syncItems();
}

QStringList HomeRecents::hiddenProjects() const {
    // Private projects count as hidden only while locked; otherwise nothing is filtered out.
    return m_context.state.privateLocked() ? m_context.state.privacy().privateProjects()
                                           : QStringList();
}

QStringList HomeRecents::visibleProjects() const {
    QStringList projects = m_context.model().projects();
    const QStringList hidden = hiddenProjects();
    // The model's project list without the hidden projects, in their original order.
    projects.removeIf([&](const QString& name) { return hidden.contains(name); });
    return projects;
}

QCoro::Task<> HomeRecents::reload() {
    // Each call takes the next number, and a load whose number is no longer the latest drops its
    // result. For example, if load 3 is still waiting when load 4 starts, load 3 returns without
    // setting items.
    const quint64 load = ++m_loads;
    const QPointer<HomeRecents> self(this);
    // The model may be replaced (a new output folder) while the refresh reads: keep this one.
    const std::shared_ptr<StudioModel> model = m_context.app.model();
    co_await model->refresh();
    // Checked right after the refresh too, so a stale load stops before running the query.
    if (!self || load != m_loads) co_return;
    RecentsQuery query{model->service().store(), model->projects(), m_home.homeProject(),
                       hiddenProjects(), HomeState::recentsLoaded};
    const QList<StoredGeneration> items = co_await RecentsLoader::load(std::move(query));
    // A view gone, or a newer load started meanwhile: this answer is stale.
    if (!self || load != m_loads) co_return;
    m_home.setHomeItems(items);
}

QCoro::Task<> HomeRecents::choose(std::optional<QString> project) {
    HomeState& home = m_home;
    home.setHomeProject(project);
    // The menu closes before the reload starts, so closing does not wait for the loading.
    home.setShowProjectMenu(false);
    co_await reload();
}

QCoro::Task<> HomeRecents::open(StoredGeneration item) {
    const QPointer<HomeRecents> self(this);
    const std::shared_ptr<StudioModel> model = m_context.app.model();
    // The selected project is changed only when it differs from the image's project.
    if (model->selectedProject() != item.project) model->setSelectedProject(item.project);
    // The history of the image's project is read before the canvas is asked to show the image.
    co_await model->refresh();
    // The view may have been destroyed during the await, in which case nothing is touched.
    if (!self) co_return;
    m_context.state.canvas().setFeaturedID(item.id);
    // The canvas is told which image to show before home is left, so it appears when the canvas
    // takes the page's place.
    leaveHome(m_context);
}

void HomeRecents::syncItems() {
    const QList<StoredGeneration>& items = m_home.homeItems();
    QList<RecentTile*> tiles;
    StudioModel& model = m_context.model();
    // Only the first HomeState::recentsShown items become tiles, even when more were loaded.
    for (qsizetype i = 0; i < items.size() && i < HomeState::recentsShown; ++i) {
        const StoredGeneration& item = items.at(i);
        // An item whose image has no URL gets an empty path.
        auto* tile = new RecentTile(item, model.imageURL(item).value_or(QString()), m_grid);
        // The item is captured by value, so each tile opens its own generation.
        connect(tile, &QAbstractButton::clicked, this, [this, item] { open(item); });
        tiles.append(tile);
    }
    m_grid->setTiles(tiles);
    // The grid and the empty state take turns: exactly one of them is visible.
    m_grid->setVisible(!items.isEmpty());
    m_empty->setVisible(items.isEmpty());
}

Popover* HomeRecents::projectMenu() const {
    return m_popover;
}

ProjectMenuList* HomeRecents::projectMenuList() const {
    // Null while no menu has been created, or when its content is not a project list.
    return m_popover ? qobject_cast<ProjectMenuList*>(m_popover->content()) : nullptr;
}

void HomeRecents::syncMenu() {
    HomeState& home = m_home;
    m_filter->setOpen(home.showProjectMenu());
    if (!home.showProjectMenu()) {
        if (m_popover) m_popover->dismiss();
        return;
    }
    if (!m_popover) {
        m_popover = new Popover(Popover::hostFor(this));
        m_popover->setObjectName(QStringLiteral("projectMenu"));
        // However the popover gets dismissed, the flag is cleared, so HomeState stays in step with
        // what is on screen.
        connect(m_popover, &Popover::dismissed, this, [&home] { home.setShowProjectMenu(false); });
    }
    // A new list on each opening, built from the projects that are not hidden and marked with the
    // current filter.
    auto* list = new ProjectMenuList(visibleProjects(), home.homeProject());
    connect(list, &ProjectMenuList::chosen, this,
            [this](const std::optional<QString>& project) { choose(project); });
    m_popover->setContent(list);
    m_popover->setContentWidth(ProjectMenuList::width);
    // Keyboard navigation starts on the row of the current filter.
    m_popover->setMenuKeys(list->currentRow());
    m_popover->showFor(m_filter, Popover::Edge::below);
}

}  // namespace kelmora
