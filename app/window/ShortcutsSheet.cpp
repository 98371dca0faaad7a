/*
 * Builds the keyboard shortcuts sheet: a centred card over a dimmed layer, with a header (keyboard
 * icon, title, close button) and one row per entry of shortcutList, each row followed by a divider
 * except the Esc row. The sheet never hides or shows itself directly on a click: the backdrop and
 * the close button only clear WorkspaceState::showShortcuts, and sync, connected to its change
 * signal, shows or hides the layer. Every time it shows, and on every resize, place re-centres the
 * card.
 */
#include "ShortcutsSheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "WindowContext.h"
#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"

namespace kelmora {

const QList<std::pair<QString, QString>>& ShortcutsSheet::shortcutList() {
    // Built once, on the first call, and returned by reference. Its order is the sheet's row
    // order; the key texts are only shown, never parsed as key sequences.
    static const QList<std::pair<QString, QString>> list = {
        {QStringLiteral("Ctrl+K"), QStringLiteral("Command palette")},
        {QStringLiteral("Ctrl+↩"), QStringLiteral("Generate")},
        {QStringLiteral("Ctrl+S"), QStringLiteral("Export image")},
        {QStringLiteral("Shift+Ctrl+C"), QStringLiteral("Copy image")},
        {QStringLiteral("Ctrl+⌫"), QStringLiteral("Delete image")},
        {QStringLiteral("Ctrl+0"), QStringLiteral("Fit to Generation Area")},
        {QStringLiteral("Ctrl+] / Ctrl+["), QStringLiteral("Next / previous in history")},
        {QStringLiteral("Ctrl+,"), QStringLiteral("Preferences")},
        {QStringLiteral("Esc"), QStringLiteral("Close overlays")},
    };
    return list;
}

ShortcutsSheet::ShortcutsSheet(WindowContext& context, QWidget* parent)
    : DimmedLayer(0.4, parent), m_context(context) {
    setObjectName(QStringLiteral("shortcutsSheet"));
    // Clears the flag instead of hiding the layer: the hide arrives through showShortcutsChanged
    // and sync, so the state and the screen cannot disagree.
    setOnBackdrop([this] { m_context.state.workspace().setShowShortcuts(false); });
    m_card = new OverlayCard({}, this);
    auto* card = new QVBoxLayout(m_card);
    card->setContentsMargins(20, 20, 20, 20);
    card->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 12);
    header->setSpacing(6);
    auto* icon = new QLabel(m_card);
    icon->setPixmap(Icons::pixmap(QStringLiteral("keyboard"), 14, DT::text));
    header->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("Keyboard shortcuts"), m_card);
    title->setFont(Typography::font(TextStyle::headline));
    Theme::setTextColor(title, DT::text);
    header->addWidget(title);
    header->addStretch(1);
    auto* close = new QPushButton(m_card);
    close->setObjectName(QStringLiteral("closeShortcuts"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setFlat(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setIcon(Icons::icon(QStringLiteral("xmark"), 12, DT::textDim));
    close->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    // Same path as a backdrop click: only the flag changes, and sync does the hiding.
    connect(close, &QPushButton::clicked, this,
            [this] { m_context.state.workspace().setShowShortcuts(false); });
    header->addWidget(close);
    card->addLayout(header);

    const auto& list = shortcutList();
    for (const auto& [key, description] : list) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 5, 0, 5);
        auto* what = new QLabel(description, m_card);
        what->setFont(Typography::system(12));
        Theme::setTextColor(what, DT::text);
        row->addWidget(what);
        row->addStretch(1);
        auto* keys = new QLabel(key, m_card);
        keys->setObjectName(QStringLiteral("shortcutKey"));
        QFont mono = Typography::system(11, QFont::DemiBold);
        mono.setStyleHint(QFont::Monospace);
        keys->setFont(mono);
        keys->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px;"
                                           " padding: 3px 8px; }")
                                .arg(DT::accent.name(QColor::HexArgb),
                                     DT::alpha(DT::accent, 0.12).name(QColor::HexArgb)));
        row->addWidget(keys);
        card->addLayout(row);
        // The test is on the key text, not on the row's position. Esc is last now, so the last row
        // has no line under it; moving Esc elsewhere in the list moves the missing divider with
        // it.
        if (key != QStringLiteral("Esc")) {
            auto* divider = new QFrame(m_card);
            divider->setFixedHeight(1);
            divider->setStyleSheet(
                QStringLiteral("background: %1;").arg(DT::white(0.3 * 0.1).name(QColor::HexArgb)));
            card->addWidget(divider);
        }
    }
    // Connected before the first sync so no later change is missed; that sync applies whatever the
    // flag holds when the sheet is made.
    connect(&m_context.state.workspace(), &WorkspaceState::showShortcutsChanged, this,
            &ShortcutsSheet::sync);
    sync();
}

void ShortcutsSheet::sync() {
    if (m_context.state.workspace().showShortcuts()) {
        // Covers the parent's whole area so the dimming and the backdrop clicks reach every edge;
        // with no parent the geometry stays as it is.
        setGeometry(parentWidget() ? parentWidget()->rect() : rect());
        place();
        // The window keeps the layers in their order; showing one never lifts it.
        show();
    } else {
        hide();
    }
}

void ShortcutsSheet::place() {
    // The card's width includes room for its shadow on both sides. adjustSize then lets its height
    // follow the rows. The move centres it with integer division: for example, a 1000-wide sheet
    // and a 400-wide card put the card at x = 300.
    m_card->setFixedWidth(cardWidth + 2 * OverlayCard::shadowMargin);
    m_card->adjustSize();
    m_card->move((width() - m_card->width()) / 2, (height() - m_card->height()) / 2);
}

void ShortcutsSheet::resizeEvent(QResizeEvent* event) {
    // Re-centres the card whenever the sheet is resized with the window.
    DimmedLayer::resizeEvent(event);
    place();
}

}  // namespace kelmora
