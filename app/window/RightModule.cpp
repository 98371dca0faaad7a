#include "RightModule.h"

#include <QPainter>
#include <QVBoxLayout>

#include "app/design/DT.h"
#include "app/design/Glass.h"

namespace kelmora {

namespace {
const Shape kShape = Shape::rounded(24);
}

RightModule::RightModule(QWidget* toolsPanel, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("rightModule"));
    setFixedWidth(moduleWidth + padding.left() + padding.right());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding);
    layout->setSpacing(0);
    if (toolsPanel) {
        toolsPanel->setParent(this);
        layout->addWidget(toolsPanel);
    } else {
        layout->addStretch(1);
    }
}

void RightModule::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).marginsRemoved(QMarginsF(padding));
    const QPainterPath path = kShape.path(card);
    Glass::paintShadow(p, path, DT::black(0.45), 22, QPointF(0, 10));
    p.fillPath(path, DT::white(0.04));
    Glass::paintBG(p, card, kShape);
    Glass::paintInnerBorder(p, card, kShape, DT::white(0.14), 1);
}

}  // namespace kelmora
