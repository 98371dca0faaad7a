/*
 * Builds the palette's dimmed layer, card, query field and scrolling list, and keeps them
 * following WorkspaceState. The field's edits go to the workspace's palette query. Every query
 * change, engine online change and inpaint or timeline overlay change rebuilds the rows from
 * palette::paletteActions. The showPalette flag drives sync, which refills and shows the layer or
 * hides it. Rows run their action through palette::runAction, and Return runs palette::runFirst.
 * place sizes the list to its rows up to listMaxHeight and centres the card near the top, again on
 * each resize.
 */
#include "CommandPalette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "PaletteActions.h"
#include "WindowContext.h"
#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"

namespace kelmora {

namespace {

// One command: its icon in the accent colour and its title; the whole width takes clicks.
class PaletteRow : public QWidget {
public:
    PaletteRow(const PaletteAction& action, std::function<void()> onClick, QWidget* parent)
        : QWidget(parent), m_onClick(std::move(onClick)) {
        setObjectName(QStringLiteral("paletteRow"));
        setCursor(Qt::PointingHandCursor);
        // The title is kept as the accessible name, which is what rowTitles reads back.
        setAccessibleName(action.title);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(10);
        auto* icon = new QLabel(this);
        icon->setFixedWidth(20);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(Icons::pixmap(action.icon, 14, DT::accent));
        row->addWidget(icon);
        auto* title = new QLabel(action.title, this);
        // Plain text, so a title is shown as written and never read as rich text.
        title->setTextFormat(Qt::PlainText);
        title->setFont(Typography::font(TextStyle::body));
        Theme::setTextColor(title, DT::text);
        row->addWidget(title, 1);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A click counts only when the button is released inside the row; pressing and dragging
        // off cancels it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onClick();
    }
    // Accepting the press makes this row the mouse grabber, so the release comes here; an ignored
    // press would go on to the parents and the backdrop instead.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

private:
    std::function<void()> m_onClick;
};

}  // namespace

CommandPalette::CommandPalette(WindowContext& context, QWidget* parent)
    : DimmedLayer(0.35, parent), m_context(context) {
    setObjectName(QStringLiteral("commandPalette"));
    // A click on the dim area only clears showPalette; sync then does the hiding.
    setOnBackdrop([this] { m_context.state.workspace().setShowPalette(false); });
    m_card = new OverlayCard({}, this);
    auto* card = new QVBoxLayout(m_card);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(0);

    auto* queryRow = new QHBoxLayout;
    queryRow->setContentsMargins(14, 14, 14, 14);
    queryRow->setSpacing(8);
    auto* command = new QLabel(m_card);
    command->setPixmap(Icons::pixmap(QStringLiteral("command"), 15, DT::textDim));
    queryRow->addWidget(command);
    m_query = new QLineEdit(m_card);
    m_query->setObjectName(QStringLiteral("paletteQuery"));
    m_query->setPlaceholderText(QStringLiteral("Type a command…"));
    m_query->setFrame(false);
    m_query->setFont(Typography::font(TextStyle::title3));
    m_query->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    queryRow->addWidget(m_query, 1);
    card->addLayout(queryRow);

    auto* divider = new QFrame(m_card);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(DT::stroke.name(QColor::HexArgb)));
    card->addWidget(divider);

    auto* scroll = new QScrollArea(m_card);
    scroll->setObjectName(QStringLiteral("paletteList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // The card's glass shows through the list.
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_listBody = new QWidget(scroll);
    m_listBody->setObjectName(QStringLiteral("paletteRows"));
    m_listBody->setStyleSheet(QStringLiteral("QWidget#paletteRows { background: transparent; }"));
    m_rows = new QVBoxLayout(m_listBody);
    m_rows->setContentsMargins(6, 6, 6, 6);
    m_rows->setSpacing(2);
    scroll->setWidget(m_listBody);
    card->addWidget(scroll);

    WorkspaceState& workspace = m_context.state.workspace();
    // textEdited fires for user edits only, so the setText calls in sync and below do not feed
    // back into the workspace.
    connect(m_query, &QLineEdit::textEdited, &workspace, &WorkspaceState::setPaletteQuery);
    connect(m_query, &QLineEdit::returnPressed, this, [this] { palette::runFirst(m_context); });
    connect(&workspace, &WorkspaceState::paletteQueryChanged, this, [this] {
        // Comparing first keeps the cursor where it is when the query changed because of this
        // field's own edit.
        if (m_query->text() != m_context.state.workspace().paletteQuery())
            m_query->setText(m_context.state.workspace().paletteQuery());
        rebuildRows();
    });
    connect(&workspace, &WorkspaceState::showPaletteChanged, this, &CommandPalette::sync);
    // The list follows the engine and what the window shows (panels, workspaces).
    connect(&m_context.engine(), &EngineClient::onlineChanged, this, &CommandPalette::rebuildRows);
    // and the editors covering the window, which decide the rows that lead elsewhere.
    OverlayState& overlays = m_context.state.overlays();
    // Both overlay signals lead to the same rebuild.
    for (auto signal : {&OverlayState::showInpaintChanged, &OverlayState::showTimelineChanged})
        connect(&overlays, signal, this, &CommandPalette::rebuildRows);
    sync();
}

QStringList CommandPalette::rowTitles() const {
    QStringList out;
    // Rows are found by object name, and retired rows have lost theirs, so a row waiting for
    // deletion is never counted.
    for (const QWidget* row : m_listBody->findChildren<QWidget*>(QStringLiteral("paletteRow")))
        out.append(row->accessibleName());
    return out;
}

void CommandPalette::sync() {
    const bool shown = m_context.state.workspace().showPalette();
    if (shown) {
        m_query->setText(m_context.state.workspace().paletteQuery());
        rebuildRows();
        // The layer covers its parent so the dim and the backdrop clicks reach across the whole
        // window.
        setGeometry(parentWidget() ? parentWidget()->rect() : rect());
        // The window keeps the layers in their order; showing one never lifts it.
        show();
        // Focus goes to the query after show, since a hidden field cannot take focus.
        m_query->setFocus(Qt::OtherFocusReason);
    } else {
        hide();
    }
}

void CommandPalette::rebuildRows() {
    // takeAt(0) until it returns null empties the layout, including the stretch added by the
    // previous rebuild.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        // A row may be running its command right now: retire it, delete it later.
        if (QWidget* w = item->widget()) {
            // Clearing the name drops the row from rowTitles at once, before deleteLater removes
            // it.
            w->setObjectName(QString());
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const QList<PaletteAction> actions = palette::paletteActions(m_context);
    for (const PaletteAction& action : actions) {
        // Each row's callback keeps its own copy of the action, because the list it came from ends
        // with this function.
        PaletteAction copy = action;
        auto* row = new PaletteRow(
            action, [this, copy] { palette::runAction(m_context, copy); }, m_listBody);
        m_rows->addWidget(row);
        // Shown now, not on the layout's next turn: the list is sized from its visible rows,
        // and rows made while the palette is open would otherwise count for nothing.
        row->show();
    }
    // The stretch keeps the rows at the top when the list is taller than they are.
    m_rows->addStretch(1);
    // The list height depends on the new rows, so the card is placed again.
    place();
}

void CommandPalette::place() {
    // For example, rows asking for 520 pixels give a 340-pixel list that scrolls, while rows
    // asking for 120 give a 120-pixel list.
    const int rowsHeight = qMin(listMaxHeight, m_listBody->sizeHint().height());
    if (auto* scroll = m_card->findChild<QScrollArea*>(QStringLiteral("paletteList")))
        scroll->setFixedHeight(rowsHeight);
    const int m = OverlayCard::shadowMargin;
    // The card's widget includes its shadow on both sides, so it is cardWidth plus twice the
    // margin.
    m_card->setFixedWidth(cardWidth + 2 * m);
    m_card->adjustSize();
    // The card is centred across the layer, and lifted by the shadow margin so its visible edge
    // sits topGap (120) below the top.
    m_card->move((width() - m_card->width()) / 2, topGap - m);
}

void CommandPalette::resizeEvent(QResizeEvent* event) {
    DimmedLayer::resizeEvent(event);
    // The card is re-centred on each resize, since place uses this layer's width.
    place();
}

}  // namespace kelmora
