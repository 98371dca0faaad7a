/*
 * Builds the bar along the top of the canvas in one row: the project button, the image count, a
 * stretch, the featured image's action group, the cost label and the tools button. refresh
 * re-reads the model and the window state, and caches the featured item that the reveal, export
 * and image-menu handlers act on. Clicking the project button toggles a Popover that
 * openProjectMenu builds anew each time. It lists "New project…" followed by the visible projects,
 * and each row's click dismisses the menu before acting. The bar's glass is painted into a
 * PaintedLayer ahead of time on resize and show, and paintEvent draws it from that layer.
 */
#include "CanvasTopBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>

#include "CanvasRules.h"
#include "FileReveal.h"
#include "TopIcon.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Icons.h"
#include "app/design/Popover.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/window/Featured.h"
#include "app/window/WindowContext.h"

namespace kelmora {

namespace {

// Room either side of the project menu's label for its focus ring.
constexpr int kRingRoom = 4;

// One row of the project menu: an optional symbol and a title, lit under the pointer and
// ringed while it has the keys (the popover's menu keys move them over the rows).
class MenuRow : public QAbstractButton {
public:
    // The title serves as the row's text, object name and accessible name. Tab focus lets the
    // popover's menu keys move over the rows.
    MenuRow(const QString& symbol, const QString& title, bool current, QWidget* parent)
        : QAbstractButton(parent), m_symbol(symbol), m_current(current) {
        setText(title);
        setObjectName(title);
        setAccessibleName(title);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    QSize sizeHint() const override {
        const QFontMetrics fm(Typography::font(TextStyle::callout));
        // The extra 44 covers the 30-pixel symbol column before the text and the margin after it.
        // The height is fixed at 28, which the scroll height in openProjectMenu counts on.
        return {fm.horizontalAdvance(text()) + 44, 28};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_hovered) {
            p.setPen(Qt::NoPen);
            // A row under the pointer is filled with the accent, and its text and symbol turn
            // white.
            p.setBrush(DT::alpha(DT::accent, 0.85));
            p.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        if (hasFocus()) {
            // White on the lit row, where an accent ring would vanish.
            p.setPen(QPen(m_hovered ? DT::white(0.8) : DT::alpha(DT::accent, 0.8), 1.2));
            p.setBrush(Qt::NoBrush);
            // The ring is inset by half its pen width so the 1.2 stroke stays inside the row.
            p.drawRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), 6, 6);
        }
        const QColor colour = m_hovered ? QColor(Qt::white) : DT::text;
        // The symbol fills an 18-wide column from x = 6; rows without one leave that column blank.
        if (!m_symbol.isEmpty()) Icons::paint(p, QRectF(6, 0, 18, height()), m_symbol, colour, 11);
        // Only the selected project's row is drawn DemiBold; the others keep the default weight.
        p.setFont(Typography::font(TextStyle::callout,
                                   m_current ? std::optional(QFont::DemiBold) : std::nullopt));
        p.setPen(colour);
        // Middle elision keeps both the start and the end of a long project name.
        p.drawText(QRectF(30, 0, width() - 36, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(text(), Qt::ElideMiddle, width() - 36));
    }
    void enterEvent(QEnterEvent* e) override {
        m_hovered = true;
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        m_hovered = false;
        update();
        QAbstractButton::leaveEvent(e);
    }

private:
    QString m_symbol;
    bool m_current;
    bool m_hovered = false;
};

class MenuDivider : public QWidget {
public:
    // The divider is 9 high, with a 1-pixel line at y = 4 inset 6 from each side.
    explicit MenuDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(9); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRectF(6, 4, width() - 12, 1), DT::stroke);
    }
};

// Makes a caption2 label in the dim text colour, named for lookup by its object name.
QLabel* smallLabel(const QString& name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFont(Typography::font(TextStyle::caption2));
    Theme::setTextColor(l, DT::textDim);
    return l;
}

}  // namespace

// ---- project menu label -------------------------------------------------------------------------

ProjectMenuButton::ProjectMenuButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("projectMenu"));
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab, it opens the menu with Space like any button.
    setFocusPolicy(Qt::TabFocus);
    // With a fixed size policy the button's width follows sizeHint, so a new project name needs
    // updateGeometry, as refresh does.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ProjectMenuButton::sizeHint() const {
    const QFontMetricsF fm(Typography::font(TextStyle::callout, QFont::Bold));
    // The width adds up the stack glyph, a gap of 5, the text rounded up plus 1, a gap of 5, the
    // chevron, and kRingRoom on both sides. The height is at least 18.
    const int w = int(Icons::glyphPixels(11)) + 5 + qCeil(fm.horizontalAdvance(text())) + 1 + 5 +
                  int(Icons::glyphPixels(8)) + 2 * kRingRoom;
    return {w, std::max(qCeil(fm.height()), 18)};
}

void ProjectMenuButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The label is drawn at 92 percent alpha unless it is under the pointer or pressed.
    const QColor colour = m_hovered || isDown() ? DT::text : DT::alpha(DT::text, 0.92);
    const qreal stack = Icons::glyphPixels(11), chevron = Icons::glyphPixels(8);
    const qreal left = kRingRoom, right = width() - kRingRoom;
    Icons::paint(p, QRectF(left, 0, stack, height()), QStringLiteral("photo.stack"), colour, 11);
    const QFont font = Typography::font(TextStyle::callout, QFont::Bold);
    p.setFont(font);
    p.setPen(colour);
    // The 10 subtracted here is the two gaps of 5 around the text, so a long name is cut off
    // before the chevron.
    const qreal textWidth = right - left - stack - chevron - 10;
    p.drawText(QRectF(left + stack + 5, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(font).elidedText(text(), Qt::ElideRight, textWidth));
    Icons::paint(p, QRectF(right - chevron, 0, chevron, height()), QStringLiteral("chevron.down"),
                 DT::textDim, 8);
    if (hasFocus()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(DT::alpha(DT::accent, 0.8), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), 6, 6);
    }
}

void ProjectMenuButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ProjectMenuButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// ---- the bar ------------------------------------------------------------------------------------

CanvasTopBar::CanvasTopBar(WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("canvasTopBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 9, 14, 9);
    row->setSpacing(8);

    m_project = new ProjectMenuButton(this);
    // A click while the menu is open closes it, and any other click opens a new one. m_menu is a
    // QPointer, so it is null once the old menu has been deleted.
    connect(m_project, &QAbstractButton::clicked, this, [this] {
        if (m_menu && m_menu->isVisible())
            m_menu->dismiss();
        else
            openProjectMenu();
    });
    row->addWidget(m_project);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("imageCount"));
    m_count->setFont(Typography::font(TextStyle::caption2));
    m_count->setAlignment(Qt::AlignCenter);
    m_count->setStyleSheet(QStringLiteral("QLabel { background: rgba(255,255,255,20); "
                                          "border-radius: 8px; padding: 2px 6px; color: %1; }")
                               .arg(DT::textDim.name(QColor::HexArgb)));
    row->addWidget(m_count);
    row->addStretch(1);

    m_imageActions = new QWidget(this);
    m_imageActions->setObjectName(QStringLiteral("featuredImageActions"));
    auto* actions = new QHBoxLayout(m_imageActions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(row->spacing());
    m_reveal = new TopIcon(QStringLiteral("folder"), 12, QStringLiteral("Show in file manager"),
                           m_imageActions);
    connect(m_reveal, &QAbstractButton::clicked, this, [this] {
        // m_featured is cached by refresh; when nothing is featured the click does nothing.
        if (!m_featured) return;
        // Only a plain file name of the manifest is joined to the project folder.
        if (const auto path = m_context.model().imageURL(*m_featured))
            FileReveal::showOrSay(*path, this,
                                  [this](const QString& text) { m_context.showToast(text); });
    });
    actions->addWidget(m_reveal);

    m_export = new TopIcon(QStringLiteral("square.and.arrow.down"), 12, QStringLiteral("Export"),
                           m_imageActions);
    connect(m_export, &QAbstractButton::clicked, this, [this] {
        if (m_featured) WindowActions::call(m_context.actions.exportImage, *m_featured);
    });
    actions->addWidget(m_export);

    m_imageMenu = new QToolButton(m_imageActions);
    m_imageMenu->setObjectName(QStringLiteral("imageActions"));
    m_imageMenu->setToolTip(QStringLiteral("Image actions"));
    m_imageMenu->setAccessibleName(QStringLiteral("Image actions"));
    m_imageMenu->setIcon(Icons::icon(QStringLiteral("ellipsis.circle"), 12, DT::textDim, DT::text));
    m_imageMenu->setIconSize(QSize(16, 16));
    m_imageMenu->setCursor(Qt::PointingHandCursor);
    // With no focus, Tab skips this button. InstantPopup opens the menu on a single click, and the
    // stylesheet hides the arrow indicator.
    m_imageMenu->setFocusPolicy(Qt::NoFocus);
    m_imageMenu->setPopupMode(QToolButton::InstantPopup);
    m_imageMenu->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; padding: 2px; }"
                       "QToolButton::menu-indicator { image: none; width: 0px; }"));
    auto* menu = new QMenu(m_imageMenu);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // The menu is rebuilt each time it opens, from the featured item at that moment; with none
        // featured it stays empty.
        menu->clear();
        if (m_featured) WindowActions::call(m_context.actions.imageMenu, *menu, *m_featured);
    });
    m_imageMenu->setMenu(menu);
    actions->addWidget(m_imageMenu);

    row->addWidget(m_imageActions);

    m_cost = smallLabel(QStringLiteral("costText"), this);
    row->addWidget(m_cost);

    m_showTools =
        new TopIcon(QStringLiteral("sidebar.right"), 12, QStringLiteral("Show Tools panel"), this);
    connect(m_showTools, &QAbstractButton::clicked, this,
            [this] { m_context.state.workspace().setShowRightPanel(true); });
    row->addWidget(m_showTools);
    // refresh runs only after every widget exists, because it writes to all of them.
    refresh();
}

void CanvasTopBar::refresh() {
    const StudioModel& model = m_context.model();
    const auto history = model.history();
    // The featured item is picked again on every refresh, so the handlers always act on the latest
    // pick.
    m_featured = featured::pick(history, m_context.state.canvas().featuredID());
    // The text is set, and the geometry updated, only when the project name really changed.
    if (m_project->text() != model.selectedProject()) {
        m_project->setText(model.selectedProject());
        m_project->updateGeometry();
    }
    // The count shows the size of the whole history list.
    m_count->setText(QString::number(history.size()));
    m_imageActions->setVisible(m_featured.has_value());
    m_cost->setText(model.estimatedCostText());
    // A blank cost estimate hides the label, so it takes no space in the row.
    m_cost->setVisible(!m_cost->text().isEmpty());
    m_showTools->setVisible(!m_context.state.workspace().showRightPanel());
}

void CanvasTopBar::openProjectMenu() {
    // Each opening builds a new menu, and the one before is scheduled for deletion.
    if (m_menu) m_menu->deleteLater();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(1);
    auto* add = new MenuRow(QStringLiteral("plus"), QStringLiteral("New project…"), false, content);
    column->addWidget(add);
    column->addWidget(new MenuDivider(content));
    StudioModel& model = m_context.model();
    const QStringList names =
        CanvasRules::visibleProjects(model.projects(), m_context.state.privacy().privateProjects(),
                                     m_context.state.privateLocked());
    QList<MenuRow*> rows;
    MenuRow* current = nullptr;
    for (const QString& name : names) {
        // A row is marked as current by name equality. If names repeat, current ends up on the
        // last match.
        auto* row = new MenuRow(QString(), name, name == model.selectedProject(), content);
        if (name == model.selectedProject()) current = row;
        column->addWidget(row);
        rows.append(row);
    }
    QWidget* shown = content;
    // A long list scrolls inside the menu.
    if (names.size() > 12) {
        auto* scroll = new QScrollArea;
        // QScrollArea::setWidget takes ownership of content.
        scroll->setWidget(content);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setFixedHeight(12 * 29 + 40);
        // The scroll area and its viewport are transparent so the popover's own background shows
        // through.
        scroll->setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget "
                           "{ background: transparent; }"));
        shown = scroll;
    }
    // The menu floats in the window's root view, above every layer of the canvas.
    QWidget* host = window();
    // The loop walks every ancestor without stopping, so the outermost ContentView wins; with
    // none, the top-level window hosts the menu.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (w->inherits("kelmora::ContentView")) host = w;
    auto* menu = new Popover(host);
    menu->setObjectName(QStringLiteral("projectMenuPopover"));
    menu->setContent(shown);
    // The menu is at least 220 wide, and wider when a row's sizeHint needs it.
    menu->setContentWidth(std::max(220, content->sizeHint().width()));
    m_menu = menu;
    // A dismissed menu deletes itself, which clears m_menu.
    connect(menu, &Popover::dismissed, menu, &QObject::deleteLater);
    connect(add, &QAbstractButton::clicked, this, [this] {
        if (m_menu) m_menu->dismiss();
        OverlayState& overlays = m_context.state.overlays();
        // The alert's project name is cleared before the alert is shown, so it opens blank.
        overlays.setAlertProjectName(QString());
        overlays.setShowNewProjectAlert(true);
    });
    for (MenuRow* row : rows) {
        const QString name = row->text();
        // The name is captured by value when the menu is built, and passed on after the dismiss.
        connect(row, &QAbstractButton::clicked, this, [this, name] {
            if (m_menu) m_menu->dismiss();
            m_context.chooseProject(name);
        });
    }
    // The keys start on the selected project (on "New project…" when it is not listed).
    menu->setMenuKeys(current);
    // The popover opens under the project button.
    menu->showFor(m_project, Popover::Edge::below);
}

void CanvasTopBar::paintGlass(QPainter& p, const QRect& rect) {
    p.setRenderHint(QPainter::Antialiasing);
    // The glass is the glass background, a 5 percent white fill and a 14 percent white inner
    // border, all on one rounded shape of radius 16.
    const Shape shape = Shape::rounded(16);
    Glass::paintBG(p, rect, shape);
    Glass::fillShape(p, rect, shape, DT::white(0.05));
    Glass::paintInnerBorder(p, rect, shape, DT::white(0.14), 1);
}

void CanvasTopBar::paintLayerAhead() {
    // The bar grows or shrinks as the image's actions come and go (another project's history
    // arriving): its glass at the new height is painted meanwhile.
    m_layer.paintAheadFor(*this, {}, [r = rect()](QPainter& p) { paintGlass(p, r); });
}

void CanvasTopBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The layer is painted again for the new size before the next frame needs it, and showEvent
    // does the same.
    paintLayerAhead();
}

void CanvasTopBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    paintLayerAhead();
}

void CanvasTopBar::paintEvent(QPaintEvent* event) {
    // paintEvent hands the layer the damaged rectangle together with the same glass painter for
    // the bar's current rect.
    m_layer.paintOn(*this, event->rect(), {}, [&](QPainter& p) { paintGlass(p, rect()); });
}

}  // namespace kelmora
