/*
 * Builds the chrome shared by the full-window editors: a header row, glass painting for the tool
 * column and bottom bar, a thin divider, and a work area that places a tool column and two panes
 * by hand. header returns both the row and its Exit button, so the caller can connect the button's
 * clicks. WorkArea takes ownership of the three widgets it is given by reparenting them. It
 * positions them only in resizeEvent, so its children are placed each time it gets a size.
 */
#include "EditorFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "SketchButtons.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Shape.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"

namespace kelmora::EditorFrame {

QLabel* caption(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(Typography::system(11, QFont::DemiBold));
    Theme::setTextColor(l, DT::textDim);
    return l;
}

Header header(const QString& title, const QString& exitName, QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(18, 14, 18, 6);
    row->setSpacing(12);
    auto* exit =
        new SketchCapsuleButton(QStringLiteral("chevron.left"), QStringLiteral("Exit"), 13, header);
    exit->setObjectName(exitName);
    row->addWidget(exit);
    row->addStretch(1);
    auto* heading = new QLabel(title, header);
    heading->setFont(Typography::font(TextStyle::headline));
    Theme::setTextColor(heading, DT::text);
    row->addWidget(heading);
    row->addStretch(1);
    // As wide as the Exit button, so the title sits in the middle of the window.
    row->addSpacing(exit->width());
    return {header, exit};
}

void ToolColumn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Glass::paintFill takes only the rect, so the clip path is what gives the fill its rounded
    // corners. Clipping is switched off before the border, which is handed the shape itself.
    const Shape shape = Shape::rounded(16);
    p.setClipPath(shape.path(rect()));
    Glass::paintFill(p, rect());
    p.setClipping(false);
    Glass::paintInnerBorder(p, rect(), shape, DT::stroke, 1);
}

Divider::Divider(QWidget* parent) : QWidget(parent) {
    setFixedSize(26, 1);
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), DT::stroke);
}

WorkArea::WorkArea(QWidget* tools, QWidget* left, QWidget* right, QWidget* parent)
    : QWidget(parent), m_tools(tools), m_left(left), m_right(right) {
    for (QWidget* w : {tools, left, right}) w->setParent(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void WorkArea::resizeEvent(QResizeEvent*) {
    // For an area 1000 px wide, the box is 964 wide starting at x 18, and rest = 964 − 56 − 28 =
    // 880. Each pane is then 440, the left pane sits at x 88 and the right at 542, and the right
    // pane ends at 982, 18 px from the edge. An odd rest leaves one pixel unused. qMax keeps the
    // panes at zero width when the area is narrower than the column.
    const QRect box = rect().adjusted(18, 4, -18, -14);
    const int spacing = 14;
    m_tools->setGeometry(box.left(), box.top(), toolColumnWidth, box.height());
    const int rest = box.width() - toolColumnWidth - 2 * spacing;
    const int pane = qMax(0, rest / 2);
    const int x = box.left() + toolColumnWidth + spacing;
    m_left->setGeometry(x, box.top(), pane, box.height());
    m_right->setGeometry(x + pane + spacing, box.top(), pane, box.height());
}

void BarSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Shape shape = Shape::rounded(18);
    Glass::paintBG(p, rect(), shape);
    Glass::paintInnerBorder(p, rect(), shape, DT::stroke, 1);
}

}  // namespace kelmora::EditorFrame
