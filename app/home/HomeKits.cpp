/*
 * Builds the home page's cases section and keeps it in step with the gallery, the saved-case
 * store, the featured feed, the settings and the privacy state. The constructor puts one card per
 * built-in case, then Featured, then My Cases, into a CaseCardGrid. It then connects each source's
 * change signal to a sync method: syncCards for enabled state, visibility and count lines;
 * syncStatus for spinner or picture; syncBadge for the applied-case label; syncPopover for the
 * popover. HomeState::expandedCase is the single switch for the popover. Card clicks, dismissal
 * and hiding all change it, and syncPopover rebuilds the content from it.
 */
#include "HomeKits.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

#include "CaseCard.h"
#include "CaseRow.h"
#include "CasesGallery.h"
#include "CasesPopovers.h"
#include "CustomCaseStore.h"
#include "HomeState.h"
#include "RemoteCasesFeed.h"
#include "StudioCases.h"
#include "app/design/DT.h"
#include "app/design/Popover.h"
#include "app/design/Shape.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/design/WrapLabel.h"
#include "app/window/WindowContext.h"
#include "engine/core/EngineClient.h"
#include "engine/installer/EngineProcess.h"

namespace kelmora {

namespace {

constexpr int kitSectionSpacing = 12;

// The label of the last applied case: bold caption in the accent colour on an accent capsule.
class CaseBadge : public QLabel {
public:
    explicit CaseBadge(QWidget* parent) : QLabel(parent) {
        setObjectName(QStringLiteral("activeCaseBadge"));
        setTextFormat(Qt::PlainText);
        setFont(Typography::font(TextStyle::caption2, QFont::Bold));
        // The margins leave room for the text inside the capsule painted behind it.
        setContentsMargins(8, 3, 8, 3);
        Theme::setTextColor(this, DT::accent);
        // Maximum width keeps the badge as narrow as its text, so the header's stretch takes the
        // rest of the row.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF r = QRectF(rect());
            p.fillPath(kelmora::Shape::capsule().path(r), DT::alpha(DT::accent, 0.14));
            p.setPen(QPen(DT::alpha(DT::accent, 0.35), 1));
            // Inset by half the pen width, so the 1 px border lies wholly inside the widget's
            // rect.
            p.drawPath(kelmora::Shape::capsule().insetPath(r, 0.5));
        }
        QLabel::paintEvent(event);
    }
};

}  // namespace

// ---- the grid --------------------------------------------------------------------------------

CaseCardGrid::CaseCardGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("caseCardGrid"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The row count depends on the width, so layouts must ask heightForWidth how tall the grid is
    // at a given width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CaseCardGrid::addCard(CaseCard* card) {
    card->setParent(this);
    m_cards.append(card);
    relayout();
}

QList<CaseCard*> CaseCardGrid::visibleCards() const {
    QList<CaseCard*> out;
    for (CaseCard* card : m_cards)
        if (!card->isHidden()) out.append(card);
    return out;
}

int CaseCardGrid::columnsFor(int width) {
    // Adding one spacing to the width lets n cards fit with only n−1 gaps. For example, with
    // spacing 14 and minimum width W, a width of 3W+28 gives (3W+42)/(W+14) = 3 columns.
    return std::max(1, (width + spacing) / (CaseCard::minimumWidth + spacing));
}

int CaseCardGrid::heightForWidth(int width) const {
    const auto count = int(visibleCards().size());
    if (count == 0) return 0;
    const int columns = columnsFor(width);
    // Rounds up: 5 cards in 4 columns need 2 rows, so the height is two card heights plus one
    // spacing.
    const int rows = (count + columns - 1) / columns;
    return rows * CaseCard::minimumHeight + (rows - 1) * spacing;
}

QSize CaseCardGrid::sizeHint() const {
    // The preferred width holds four cards with three gaps.
    const int width = 4 * CaseCard::minimumWidth + 3 * spacing;
    return {width, heightForWidth(width)};
}

QSize CaseCardGrid::minimumSizeHint() const {
    return {CaseCard::minimumWidth, heightForWidth(CaseCard::minimumWidth)};
}

void CaseCardGrid::relayout() {
    const QList<CaseCard*> cards = visibleCards();
    const int columns = columnsFor(width());
    // Leftover width is shared equally among the columns. The width never goes below the minimum,
    // so a grid narrower than one card lets its card overflow rather than shrink.
    const int cardWidth = std::max(CaseCard::minimumWidth,
                                   (width() - (columns - 1) * spacing) / std::max(1, columns));
    for (int i = 0; i < int(cards.size()); ++i) {
        const int row = i / columns;
        const int col = i % columns;
        // Cards fill each row left to right. For example, the fifth card (i=4) in 4 columns lands
        // at row 1, column 0.
        cards[i]->setGeometry(col * (cardWidth + spacing),
                              row * (CaseCard::minimumHeight + spacing), cardWidth,
                              CaseCard::minimumHeight);
    }
    // Tells the parent layout that the height may have changed, for example after a card was shown
    // or hidden.
    updateGeometry();
}

void CaseCardGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

// ---- the section -----------------------------------------------------------------------------

HomeKits::HomeKits(WindowContext& context, CasesGallery& gallery, QWidget* parent)
    : QWidget(parent), m_context(context), m_gallery(gallery) {
    setObjectName(QStringLiteral("homeKits"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kitSectionSpacing);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Cases"), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(Typography::font(TextStyle::headline));
    Theme::setTextColor(title, DT::text);
    m_badge = new CaseBadge(this);
    header->addWidget(title, 0, Qt::AlignVCenter);
    header->addWidget(m_badge, 0, Qt::AlignVCenter);
    header->addStretch(1);
    layout->addLayout(header);

    auto* intro = new WrapLabel(
        QStringLiteral("Ready-made setups — open a case, pick a mode; model, speed and realism "
                       "come pre-wired. Every setting stays editable afterwards."),
        this);
    intro->setObjectName(QStringLiteral("casesIntro"));
    intro->setFont(Typography::font(TextStyle::caption));
    Theme::setTextColor(intro, DT::textDim);
    layout->addWidget(intro);

    m_grid = new CaseCardGrid(this);
    layout->addWidget(m_grid);

    HomeState& home = gallery.home();
    // Creates a card, adds it to the grid, and files it under its id. That id is also the popover
    // id that syncPopover and card() look up.
    auto addCard = [this, &home](const QString& id, const QString& icon, bool lifts) {
        auto* card = new CaseCard(id, icon, lifts);
        // The open popover leaves a press on its card to the card: a click on the card of the
        // open case closes it, as the other menu buttons do; a click on another card replaces it.
        connect(card, &QAbstractButton::clicked, this, [this, &home, id] {
            // popover() returns null while the popover is hidden. So a click on the expanded
            // case's card with no popover showing sets that case again instead of clearing it.
            if (home.expandedCase() == id && popover())
                home.setExpandedCase(std::nullopt);
            else
                home.setExpandedCase(id);
        });
        m_grid->addCard(card);
        m_cards.insert(id, card);
        return card;
    };
    for (const StudioCase& c : studioCases()) {
        // Built-in cases come first, in studioCases order, followed by Featured and My Cases; the
        // grid keeps this order.
        CaseCard* card = addCard(c.id, c.icon, true);
        card->setTitle(c.title);
        card->setDescription(c.tagline);
        card->setCountLine(CasesGallery::modesLine(c.modes.size()));
    }
    CaseCard* featured = addCard(CasesGallery::featuredID, QStringLiteral("gift"), true);
    featured->setTitle(QStringLiteral("Featured"));
    featured->setDescription(QStringLiteral("Fresh packs from Kelmora — updated remotely"));
    CaseCard* mine =
        addCard(CasesGallery::myCasesID, QStringLiteral("star.square.on.square"), false);
    mine->setTitle(QStringLiteral("My Cases"));
    mine->setDescription(QStringLiteral("Save your own setups; share them as files"));

    connect(&gallery.store(), &CustomCaseStore::customCasesChanged, this, [this] {
        syncCards();
        // The open popover lists the saved cases as they are now (a delete keeps it open).
        if (m_popoverFor == CasesGallery::myCasesID) syncPopover();
    });
    connect(&gallery.feed(), &RemoteCasesFeed::remoteCasesChanged, this, [this] {
        syncCards();
        if (m_popoverFor == CasesGallery::featuredID) syncPopover();
    });
    // Starting or finishing a kit's apply changes which cards are enabled, which card spins and
    // which popover row is busy.
    connect(&gallery, &CasesGallery::kitBusyChanged, this, [this] {
        syncCards();
        syncStatus();
        markBusyRows();
    });
    // Every change of the expanded case, whatever its source, rebuilds or closes the popover.
    connect(&home, &HomeState::expandedCaseChanged, this, &HomeKits::syncPopover);
    connect(&context.state.settings(), &WindowSettings::activeCaseLabelChanged, this,
            &HomeKits::syncBadge);
    connect(&context.state.settings(), &WindowSettings::activeCaseIDChanged, this,
            &HomeKits::syncStatus);
    // Locking or unlocking the private projects hides or shows their pictures at once.
    connect(&context.state.privacy(), &PrivacyState::unlockedChanged, this, &HomeKits::syncStatus);
    connect(&context.state.privacy(), &PrivacyState::privateProjectsChanged, this,
            &HomeKits::syncStatus);
    connect(&context.state.settings(), &WindowSettings::passHashChanged, this,
            &HomeKits::syncStatus);
    // New models or fast tiers can change which kits are ready, so the open kit list's marks are
    // worked out again.
    connect(&context.engine(), &EngineClient::dtModelsChanged, this,
            &HomeKits::refreshPopoverMarks);
    connect(&context.engineProcess, &EngineProcess::fastTiersChanged, this,
            &HomeKits::refreshPopoverMarks);
    // Brings the cards, pictures and badge to the current state before any signal arrives.
    syncCards();
    syncStatus();
    syncBadge();
}

Popover* HomeKits::popover() const {
    // A popover that exists but is hidden counts as closed; the QPointer also reads null once the
    // popover is deleted.
    return m_popover && m_popover->isVisible() ? m_popover.data() : nullptr;
}

void HomeKits::syncCards() {
    // While any kit is being applied, every built-in card is disabled; the Featured and My Cases
    // cards are not touched here.
    const bool busy = m_gallery.kitBusy().has_value();
    for (const StudioCase& c : studioCases())
        if (CaseCard* card = m_cards.value(c.id)) card->setEnabled(!busy);
    const qsizetype featured = m_gallery.feed().remoteCases().size();
    CaseCard* featuredCard = m_cards.value(CasesGallery::featuredID);
    featuredCard->setCountLine(CasesGallery::packsLine(featured));
    // The grid is laid out again only when visibility actually flips; Featured is shown only while
    // the feed holds at least one case.
    if (featuredCard->isHidden() != (featured == 0)) {
        featuredCard->setVisible(featured > 0);
        m_grid->relayout();
    }
    m_cards.value(CasesGallery::myCasesID)
        ->setCountLine(CasesGallery::savedLine(m_gallery.store().customCases().size()));
}

void HomeKits::syncStatus() {
    const std::optional<QString> busy = m_gallery.kitBusy();
    // Private projects' pictures are held back only while they are locked; otherwise the hidden
    // list is empty.
    const QStringList hidden = m_context.state.privateLocked()
                                   ? m_context.state.privacy().privateProjects()
                                   : QStringList();
    for (const StudioCase& c : studioCases()) {
        CaseCard* card = m_cards.value(c.id);
        if (!card) continue;
        bool applying = false;
        // A card spins when the kit being applied is any mode of its case. An empty optional never
        // compares equal to a kit id.
        for (const SetupKit& kit : c.modes) applying |= busy == kit.id;
        if (applying) {
            card->showSpinner();
        } else if (const std::optional<QString> path = CasesGallery::previewPath(c, hidden)) {
            card->showPicture(*path);
        } else {
            card->clearStatus();
        }
    }
}

void HomeKits::syncBadge() {
    const QString label = m_context.state.settings().activeCaseLabel();
    m_badge->setText(label);
    m_badge->setVisible(!label.isEmpty());
}

// Builds a new list for the given popover id and connects its signals to the gallery. Returns null
// for an id that matches no case.
QWidget* HomeKits::popoverContent(const QString& popoverID) {
    CasesGallery& gallery = m_gallery;
    if (popoverID == CasesGallery::featuredID) {
        auto* list = new FeaturedCaseList(gallery.feed().remoteCases());
        connect(list, &FeaturedCaseList::chosen, &gallery, &CasesGallery::chooseFeatured);
        return list;
    }
    if (popoverID == CasesGallery::myCasesID) {
        auto* list = new MyCasesList(gallery.store().customCases());
        connect(list, &MyCasesList::chosen, &gallery, &CasesGallery::chooseMine);
        connect(list, &MyCasesList::deleteRequested, &gallery, &CasesGallery::requestDelete);
        connect(list, &MyCasesList::saveRequested, &gallery, &CasesGallery::askToSave);
        connect(list, &MyCasesList::exportRequested, &gallery, &CasesGallery::requestExport);
        connect(list, &MyCasesList::importRequested, &gallery, &CasesGallery::requestImport);
        return list;
    }
    for (const StudioCase& c : studioCases()) {
        if (c.id != popoverID) continue;
        auto* list =
            new CaseKitList(c, [&gallery](const SetupKit& kit) { return gallery.isReady(kit); });
        connect(list, &CaseKitList::chosen, &gallery,
                [&gallery, c](const SetupKit& kit) { gallery.chooseKit(c, kit); });
        return list;
    }
    return nullptr;
}

void HomeKits::syncPopover() {
    const std::optional<QString> expanded = m_gallery.home().expandedCase();
    CaseCard* anchor = expanded ? m_cards.value(*expanded) : nullptr;
    // If the anchor card is missing or hidden, or this section is off screen, the popover closes
    // and its id is forgotten.
    if (!anchor || anchor->isHidden() || !isVisible()) {
        m_popoverFor.clear();
        if (m_popover) m_popover->dismiss();
        return;
    }
    if (!m_popover) {
        // Created on first need and reused after that, in the host that Popover::hostFor picks for
        // this widget.
        m_popover = new Popover(Popover::hostFor(this));
        m_popover->setObjectName(QStringLiteral("casesPopover"));
        connect(m_popover, &Popover::dismissed, this, [this] {
            m_popoverFor.clear();
            // A click outside or Escape closes it: no card's popover is open any more.
            m_gallery.home().setExpandedCase(std::nullopt);
        });
    }
    // The content is rebuilt on every sync, so changes in the feed or the store appear in an open
    // popover right away.
    QWidget* content = popoverContent(*expanded);
    m_popoverFor = *expanded;
    m_popover->setContent(content);
    // The popover takes the content's minimum width, or zero when there is no content.
    m_popover->setContentWidth(content ? content->minimumWidth() : 0);
    // Busy marks are set before the popover is shown, so the row being applied is marked from the
    // start.
    markBusyRows();
    // The keys start on the first row; no row stands for a current choice.
    m_popover->setMenuKeys(nullptr);
    m_popover->showFor(anchor, Popover::Edge::below);
}

void HomeKits::markBusyRows() {
    if (!m_popover || !m_popover->content()) return;
    const std::optional<QString> busy = m_gallery.kitBusy();
    for (CaseRow* row : m_popover->content()->findChildren<CaseRow*>())
        row->setBusy(busy && !row->kitID().isEmpty() && row->kitID() == *busy);
}

void HomeKits::refreshPopoverMarks() {
    // Only a visible popover is refreshed, and only a case's kit list carries readiness marks; the
    // Featured and My Cases lists are left alone.
    if (!m_popover || !m_popover->isVisible()) return;
    if (auto* list = qobject_cast<CaseKitList*>(m_popover->content()))
        list->refreshMarks([this](const SetupKit& kit) { return m_gallery.isReady(kit); });
}

void HomeKits::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example on un-minimising. Only the
    // section's own showing refreshes the pictures and loads the gallery.
    if (event->spontaneous()) return;
    syncStatus();
    m_gallery.load();
}

void HomeKits::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Only non-spontaneous hides close the popover, so a window-system hide such as minimising
    // leaves it expanded.
    if (event->spontaneous()) return;
    // A popover never outlives the page it belongs to.
    m_gallery.home().setExpandedCase(std::nullopt);
}

}  // namespace kelmora
