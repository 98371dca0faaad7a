#pragma once
// The keyboard shortcuts sheet: the window's keys and what they do, on a card over the dimmed
// window. Shown while WorkspaceState::showShortcuts is true; closed by Escape, a click beside
// the card or its close button.

#include <QList>
#include <QString>
#include <utility>

#include "OverlayCard.h"

namespace kelmora {

struct WindowContext;

class ShortcutsSheet : public DimmedLayer {
    Q_OBJECT
public:
    static constexpr int cardWidth = 340;

    // The sheet's rows, in order: key text and what it does.
    static const QList<std::pair<QString, QString>>& shortcutList();

    ShortcutsSheet(WindowContext& context, QWidget* parent);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();
    void place();

    WindowContext& m_context;
    OverlayCard* m_card;
};

}  // namespace kelmora
