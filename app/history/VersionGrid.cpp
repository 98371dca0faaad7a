#include "VersionGrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include "GridPlaceholder.h"
#include "HistoryRules.h"
#include "HistorySearchField.h"
#include "ThumbnailGrid.h"
#include "app/design/DT.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/window/Featured.h"
#include "app/window/WindowContext.h"

namespace kelmora {

namespace {

QLabel* note(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Typography::font(TextStyle::caption));
    Theme::setTextColor(label, DT::textDim);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return label;
}

}  // namespace

VersionGrid::VersionGrid(WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("versionGrid"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    m_search = new HistorySearchField(this);
    column->addWidget(m_search);
    connect(m_search, &HistorySearchField::edited, this,
            [this](const QString& text) { m_context.state.generation().setHistorySearch(text); });

    // The tile stands in the left one of the two columns.
    m_placeholderRow = new QWidget(this);
    auto* row = new QHBoxLayout(m_placeholderRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_placeholder = new GridPlaceholder(context.app.sharedClock(), m_placeholderRow);
    row->addWidget(m_placeholder, 1);
    row->addStretch(1);
    column->addWidget(m_placeholderRow);

    m_empty = note(QStringLiteral("No creations yet"), this);
    column->addWidget(m_empty);
    m_noMatch = note(QStringLiteral("No match — try another word"), this);
    column->addWidget(m_noMatch);

    m_thumbs = new ThumbnailGrid(this);
    m_thumbs->setPathResolver([this](const StoredGeneration& entry) {
        return m_context.model().imageURL(entry).value_or(QString());
    });
    column->addWidget(m_thumbs);
    connect(m_thumbs, &ThumbnailGrid::activated, this, [this](const StoredGeneration& entry) {
        m_context.state.canvas().setFeaturedID(entry.id);
    });
    connect(m_thumbs, &ThumbnailGrid::menuRequested, this, &VersionGrid::showMenu);

    GenerationState& generation = context.state.generation();
    connect(&generation, &GenerationState::historySearchChanged, this, &VersionGrid::sync);
    connect(&generation, &GenerationState::inpaintingChanged, this, &VersionGrid::sync);
    connect(&context.state.canvas(), &CanvasState::featuredIDChanged, this,
            &VersionGrid::syncFeatured);
    connect(&context.app, &AppContext::modelChanged, this, [this] {
        bindModel();
        sync();
    });
    bindModel();
    sync();
}

void VersionGrid::bindModel() {
    for (const auto& c : m_modelConnections) disconnect(c);
    m_modelConnections.clear();
    StudioModel* model = m_context.app.model().get();
    m_modelConnections.append(
        connect(model, &StudioModel::historyChanged, this, &VersionGrid::sync));
    m_modelConnections.append(
        connect(model, &StudioModel::isGeneratingChanged, this, &VersionGrid::sync));
    // A big history's first tiles are its newest entries, unless a search picks others.
    m_modelConnections.append(
        connect(model, &StudioModel::historyAhead, this, &VersionGrid::showAhead));
}

void VersionGrid::showAhead(const QList<StoredGeneration>& newest) {
    // While a search is typed, other tiles may come first: the whole history decides them.
    if (!m_context.state.generation().historySearch().isEmpty() || newest.isEmpty()) return;
    // The first screen of the history being read shows at once, its pictures decoding, while
    // the rest is read; the whole history then keeps these tiles as they are.
    const QList<StoredGeneration> shown = newest.mid(0, HistoryRules::maxShown);
    m_empty->setVisible(false);
    m_noMatch->setVisible(false);
    // What the whole history will show above and on the tiles shows with them, so that its
    // arrival changes nothing here: the search field (the history holds at least these
    // entries) and the featured tile (the newest, or the one chosen when it is among them).
    if (HistoryRules::showsSearch(newest.size())) m_search->setVisible(true);
    m_thumbs->setContent(HistoryRules::buckets(shown, m_context.app.clock().now(), m_zone), false);
    m_thumbs->setVisible(true);
    const std::optional<QString> chosen = m_context.state.canvas().featuredID();
    const auto featured = featured::pick(newest, chosen);
    if (featured && (!chosen || featured->id == *chosen)) m_thumbs->setFeaturedID(featured->id);
    // The tiles, the search field and the tools column's scroll bar come at once: their frame
    // waits for the window's timers and input due meanwhile, rather than following straight on.
    m_frameHold.hold(this);
}

void VersionGrid::setTimeZone(const QTimeZone& zone) {
    m_zone = zone;
    sync();
}

void VersionGrid::settle() {
    m_thumbs->settle();
}

void VersionGrid::sync() {
    const StudioModel& model = m_context.model();
    const GenerationState& generation = m_context.state.generation();
    const QList<StoredGeneration> history = model.history();
    const bool searchShown = HistoryRules::showsSearch(history.size());
    m_search->setVisible(searchShown);
    m_search->setText(generation.historySearch());
    // Typed words filter only while their field shows: a history too short for it (another
    // project, a smaller one) shows whole, and the words come back with the field.
    const QString search = searchShown ? generation.historySearch() : QString();
    const bool busy = model.isGenerating() || generation.inpainting();
    m_placeholderRow->setVisible(busy);
    m_empty->setVisible(history.isEmpty() && !busy);

    const QList<StoredGeneration> filtered = HistoryRules::filtered(history, search);
    m_noMatch->setVisible(!search.isEmpty() && filtered.isEmpty() && !history.isEmpty());

    const QList<StoredGeneration> shown = filtered.mid(0, HistoryRules::maxShown);
    const auto buckets = HistoryRules::buckets(shown, m_context.app.clock().now(), m_zone);
    // Tiles come and go with a motion when images were added or removed, not while searching.
    const bool animate = m_lastCount >= 0 && history.size() != m_lastCount;
    m_lastCount = history.size();
    m_thumbs->setContent(buckets, animate);
    m_thumbs->setVisible(!buckets.isEmpty());
    syncFeatured();
}

void VersionGrid::syncFeatured() {
    const auto item =
        featured::pick(m_context.model().history(), m_context.state.canvas().featuredID());
    m_thumbs->setFeaturedID(item ? std::optional<QString>(item->id) : std::nullopt);
}

void VersionGrid::showMenu(const StoredGeneration& entry, const QPoint& globalPos) {
    if (m_menu) m_menu->close();
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("imageMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    WindowActions::call(m_context.actions.imageMenu, *menu, entry);
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    m_menu = menu;
    menu->popup(globalPos);
}

}  // namespace kelmora
