#pragma once
// The photo workspace's tools panel, the content of the right module: a header with "Tools" and
// the button that hides the panel, the Tools and Info tabs, and a scrolling body. Tools shows
// the tool cards (the interrogator and the version history, toolCards()); Info shows the
// featured image's information. When another image comes onto the canvas, the body scrolls its
// tile in the version history into view.

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include "ToolCards.h"
#include "ToolsServices.h"

class QScrollArea;

namespace kelmora {

struct WindowContext;
class GlassTabs;
class ImageInfoSection;
class InterrogatorCard;
class PanelSection;
class SymbolButton;
class VersionGrid;

class ToolsPanel : public QWidget {
    Q_OBJECT
public:
    ToolsPanel(WindowContext& context, ToolsServices services, QWidget* parent);

    GlassTabs* tabs() const { return m_tabs; }
    SymbolButton* hideButton() const { return m_hide; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The card at a place of the Tools tab (none while that tool is absent).
    PanelSection* card(ToolCardSlot slot) const { return m_cards.value(int(slot)); }
    InterrogatorCard* interrogator() const;
    VersionGrid* versionGrid() const;
    ImageInfoSection* imageInfo() const { return m_info; }

    // Ends running animations at once (tests, offscreen pictures).
    void settle();
    // Scrolls the featured image's tile into view (nothing when it is not listed).
    void revealFeatured();

    // How long after a new featured image the tile is kept in view while the cards above it
    // settle (a card that changes its height moves the history down or up).
    static constexpr int revealHoldMs = 1000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void syncTab();

    WindowContext& m_context;
    ToolsServices m_services;
    GlassTabs* m_tabs;
    SymbolButton* m_hide;
    QScrollArea* m_scroll;
    QHash<int, PanelSection*> m_cards;
    QHash<int, QWidget*> m_contents;
    ImageInfoSection* m_info;
    QElapsedTimer m_featuredChanged;
    QPointer<QWidget> m_watchedWindow;
};

}  // namespace kelmora
