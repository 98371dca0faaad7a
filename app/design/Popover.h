#pragma once
// The studio's popover: a glass card with a small arrow pointing at the control that opened it,
// drawn inside the window above everything else. A click anywhere outside it or Escape closes
// it; so does its owner, by calling dismiss(). Every menu-like panel of the studio (workspace
// menu, model picker, project menu, cases) is one of these with its own content. It takes the
// keys while open; closing it gives them back to the control that had them before it opened
// (its anchor when none had).
//
// A picker turns on menu keys, so its rows work from the keyboard as a menu's items do:
//
//     pop->setMenuKeys(currentRow);   // the row that has the focus as it opens
//
//     auto* pop = new Popover(window);
//     pop->setContent(list);
//     pop->showFor(button, Popover::Edge::right);
//     connect(pop, &Popover::dismissed, this, [] { state.setShowModeMenu(false); });

#include <QPointer>
#include <QWidget>
#include <optional>

namespace kelmora {

class Popover : public QWidget {
    Q_OBJECT
public:
    // The side of the anchor the popover opens on; the arrow points back at the anchor.
    enum class Edge { below, above, right, left };

    static constexpr int arrowSize = 8;
    static constexpr int cornerRadius = 14;

    // `host` is the widget it floats in (normally the window's root); the popover stays inside
    // it.
    explicit Popover(QWidget* host);
    // The window's root above `from` (the content view, where menus float above everything
    // else), or its window when it is not inside one.
    static QWidget* hostFor(QWidget* from);
    ~Popover() override;

    // The content, laid out inside the card (ownership passes to the popover).
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    // The content's width, or 0 to use its size hint.
    void setContentWidth(int width) { m_contentWidth = width; }

    // Shows the popover beside `anchor`, clamped to the host, and raises it.
    void showFor(QWidget* anchor, Edge edge);
    // Closes it (if shown) and says so through dismissed().
    void dismiss();

    // Lets the keyboard work the content as a menu: Up and Down (Tab and Shift+Tab too) move
    // the focus over its rows, wrapping round at the ends, and Return or Enter clicks the row
    // that has it, as a click on it does. Rows are the content's buttons that take the focus by
    // Tab (headings, hidden and disabled rows are passed over), in the order they are shown.
    // `current` (null: the first row) has the focus when the popover opens; a popover that
    // gets a new content is told again.
    void setMenuKeys(QWidget* current);
    // The rows menu keys move over.
    QList<QWidget*> menuRows() const;
    Edge edge() const { return m_edge; }

signals:
    void dismissed();

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    // A content shrunk to fit a smaller room gets its own heights back.
    void restoreNaturalHeight();
    // The arrow's side gets the room for it.
    void setArrowMargins();
    // The host less what the popover must leave in sight.
    QRect room() const;
    // The other side of the anchor, when the popover is too tall for its own and the other
    // has more room.
    std::optional<Edge> roomierEdge() const;
    bool menuKey(QObject* watched, QKeyEvent* key);
    void focusRow(QWidget* row, Qt::FocusReason reason);
    void giveFocusBack();

    QPointer<QWidget> m_anchor;
    // What had the focus before it opened, to have it back as it closes.
    QPointer<QWidget> m_focusBefore;
    bool m_menuKeys = false;
    QPointer<QWidget> m_currentRow;
    QWidget* m_content = nullptr;
    Edge m_edge = Edge::below;
    int m_contentWidth = 0;
    // Where along its edge the arrow sits, in the popover's coordinates.
    int m_arrowAt = 0;
};

}  // namespace kelmora
