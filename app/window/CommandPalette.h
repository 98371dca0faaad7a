#pragma once
// The command palette: a query field over the window's commands, near the top of a dimmed
// window. Return runs the first command shown; a click runs its row; Escape, a click beside the
// card or running a command closes it. Shown while WorkspaceState::showPalette is true.

#include "OverlayCard.h"

class QLineEdit;
class QVBoxLayout;

namespace kelmora {

struct WindowContext;

class CommandPalette : public DimmedLayer {
    Q_OBJECT
public:
    static constexpr int cardWidth = 480;
    static constexpr int topGap = 120;
    static constexpr int listMaxHeight = 340;

    CommandPalette(WindowContext& context, QWidget* parent);

    QLineEdit* queryField() const { return m_query; }
    // The rows shown now, by title (tests).
    QStringList rowTitles() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();
    void rebuildRows();
    void place();

    WindowContext& m_context;
    OverlayCard* m_card;
    QLineEdit* m_query;
    QWidget* m_listBody;
    QVBoxLayout* m_rows;
};

}  // namespace kelmora
