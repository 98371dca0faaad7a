/*
 * Builds the project filter's menu: an "All projects" row, then, only when there are projects, a
 * divider and a scroll area with one row per project. Each row records its project and whether it
 * matches the home page's current filter. A click emits chosen with that row's own captured
 * project. rows() gathers rows from both the top column and the scroll body, and currentRow()
 * picks the selected one. Row widths come from the list's fixed width, so they stay in step with
 * its margins.
 */
#include "ProjectMenuList.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/Shape.h"
#include "app/design/Typography.h"
#include "app/window/HoverHighlight.h"

namespace kelmora {

namespace {

constexpr int projectMenuIconFrame = 18;
constexpr int menuSpacing = 9;
constexpr QMargins menuPadding{9, 7, 9, 7};

// A divider in the hairline colour with 3 px above and below.
class ProjectMenuDivider : public QWidget {
public:
    // Seven px tall, so the 1 px line at y 3 has 3 px clear above and below it.
    explicit ProjectMenuDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(7); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(0, 3, width(), 1), DT::stroke);
    }
};

}  // namespace

// A row is selected when its optional equals homeProject. Two empty ones match, so "All projects"
// is marked when no filter is set, while an empty optional and a named project never match.
ProjectMenuRow::ProjectMenuRow(const std::optional<QString>& project, const QString& title,
                               const QString& icon, const std::optional<QString>& homeProject,
                               QWidget* parent)
    : QAbstractButton(parent),
      m_project(project),
      m_icon(icon),
      m_selected(project == homeProject) {
    setObjectName(QStringLiteral("projectMenuRow"));
    setText(title);
    setAccessibleName(title);
    setToolTip(title);
    setCursor(Qt::PointingHandCursor);
    setFont(Typography::system(13));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    HoverHighlight::apply(this, m_selected);
}

QSize ProjectMenuRow::sizeHint() const {
    const QFontMetrics fm(font());
    // 210 px is the list's 224 px less its 7 px side margins. The height is the larger of the text
    // and the 18 px icon frame, plus 14 px of padding.
    return {ProjectMenuList::width - 14,
            std::max(fm.height(), projectMenuIconFrame) + menuPadding.top() + menuPadding.bottom()};
}

void ProjectMenuRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    const Shape shape = Shape::rounded(8);
    // The hover fill of an unselected row is the row style's (HoverHighlight).
    if (m_selected) p.fillPath(shape.path(r), DT::accent);
    const QColor ink = m_selected ? QColor(Qt::white) : DT::text;
    const QRectF inner = r.marginsRemoved(QMarginsF(menuPadding));
    Icons::paint(p, QRectF(inner.left(), inner.top(), projectMenuIconFrame, inner.height()), m_icon,
                 m_selected ? QColor(Qt::white) : DT::accent, 12);
    qreal right = inner.right();
    // The selected row reserves 14 px for the checkmark plus a 6 px gap before the title's right
    // edge; other rows keep only the gap.
    if (m_selected) {
        const qreal side = 14;
        Icons::paint(p, QRectF(right - side, inner.top(), side, inner.height()),
                     QStringLiteral("checkmark"), Qt::white, 10);
        right -= side + 6;
    } else {
        right -= 6;
    }
    // The title starts 27 px in, past the 18 px icon frame and 9 px of spacing.
    const qreal left = inner.left() + projectMenuIconFrame + menuSpacing;
    const QRectF titleRect(left, inner.top(), std::max<qreal>(0, right - left), inner.height());
    p.setFont(font());
    p.setPen(ink);
    p.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(text(), Qt::ElideMiddle, int(titleRect.width())));
    if (hasFocus()) {
        // The keyboard's row; white on the selected row's accent fill.
        p.setPen(QPen(m_selected ? DT::white(0.85) : DT::alpha(DT::accent, 0.8), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape.insetPath(r, 0.6));
    }
}

ProjectMenuList::ProjectMenuList(const QStringList& projects,
                                 const std::optional<QString>& homeProject, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("projectMenuList"));
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(7, 7, 7, 7);
    column->setSpacing(2);
    // owner lets the project rows be parented to the scroll body rather than the list. project is
    // captured by value, so each row emits its own project.
    auto add = [this](QVBoxLayout* into, QWidget* owner, const std::optional<QString>& project,
                      const QString& title, const QString& icon,
                      const std::optional<QString>& current) {
        auto* row = new ProjectMenuRow(project, title, icon, current, owner);
        connect(row, &QAbstractButton::clicked, this, [this, project] { emit chosen(project); });
        into->addWidget(row);
    };
    add(column, this, std::nullopt, QStringLiteral("All projects"),
        QStringLiteral("square.grid.2x2"), homeProject);
    // With no projects the menu holds only the "All projects" row, with no divider and no scroll
    // area.
    if (projects.isEmpty()) return;
    column->addWidget(new ProjectMenuDivider(this));
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget(scroll);
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(2);
    for (const QString& name : projects)
        add(list, body, name, name, QStringLiteral("folder"), homeProject);
    scroll->setWidget(body);
    // The rows lie on the popover's own glass (setWidget turns the filling on).
    body->setAutoFillBackground(false);
    // As tall as the rows, at most 280 px.
    scroll->setFixedHeight(std::min(body->sizeHint().height(), maxListHeight));
    // Example: twenty rows 32 px tall and 2 px apart ask for 678 px, so the area is 280 px and
    // scrolls. Three such rows ask for 100 px and fit without scrolling.
    column->addWidget(scroll);
}

QList<ProjectMenuRow*> ProjectMenuList::rows() const {
    // findChildren searches recursively, so rows inside the scroll body are included along with
    // the top row.
    return findChildren<ProjectMenuRow*>();
}

ProjectMenuRow* ProjectMenuList::currentRow() const {
    // Returns the first selected row. It returns nullptr when no row matches the filter, for
    // example when the filtered project is not in projects.
    for (ProjectMenuRow* row : rows())
        if (row->isSelected()) return row;
    return nullptr;
}

}  // namespace kelmora
