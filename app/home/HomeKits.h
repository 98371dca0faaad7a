#pragma once
// The home page's cases section: the header ("Cases" and the label of the last applied case as
// a badge), one line on what cases are, and the card grid — one card per built-in case, then
// "Featured" while the feed holds cases, then "My Cases". A card opens its popover below it
// (HomeState::expandedCase, so one at a time); the popovers' choices go to the window's
// CasesGallery, and the questions they raise ("Set up this mode?", "Name your case") are shown
// by the window's CasesDialogs.
//
// Each time the section comes on screen it reads the saved cases again and loads the featured
// feed. While a kit is being applied the built-in cards are disabled and the card whose case
// holds the kit shows a spinner in place of its picture.

#include <QHash>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace kelmora {

struct WindowContext;
class CaseCard;
class CasesGallery;
class Popover;

// The cards laid out in as many columns as fit, each at least CaseCard::minimumWidth wide, 14
// apart both ways; the cards of a row share its width equally.
class CaseCardGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 14;

    explicit CaseCardGrid(QWidget* parent = nullptr);

    void addCard(CaseCard* card);
    QList<CaseCard*> cards() const { return m_cards; }
    // How many columns fit in `width`.
    static int columnsFor(int width);
    // Lays the visible cards out again (after one was shown or hidden).
    void relayout();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    QList<CaseCard*> visibleCards() const;
    QList<CaseCard*> m_cards;
};

class HomeKits : public QWidget {
    Q_OBJECT
public:
    HomeKits(WindowContext& context, CasesGallery& gallery, QWidget* parent = nullptr);

    CaseCardGrid* grid() const { return m_grid; }
    // The card with this popover id (a built-in case's id, "featured", "mycases").
    CaseCard* card(const QString& popoverID) const { return m_cards.value(popoverID); }
    QLabel* badge() const { return m_badge; }
    // The popover open now (none while closed); its content is the list of the open card.
    Popover* popover() const;

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void syncCards();
    void syncStatus();
    void syncBadge();
    void syncPopover();
    void refreshPopoverMarks();
    // Marks the open popover's row whose kit is being applied.
    void markBusyRows();
    QWidget* popoverContent(const QString& popoverID);

    WindowContext& m_context;
    CasesGallery& m_gallery;
    QLabel* m_badge;
    CaseCardGrid* m_grid;
    QHash<QString, CaseCard*> m_cards;
    QPointer<Popover> m_popover;
    // The popover id whose content the popover holds now.
    QString m_popoverFor;
};

}  // namespace kelmora
