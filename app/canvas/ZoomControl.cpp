/*
 * Builds the zoom capsule from a fit button, a divider, a magnifier symbol and a read-out label.
 * The fit button calls CanvasState::requestFit. The read-out follows canvasZoomChanged through
 * refresh(), which formats the value with CanvasRules::zoomText. The capsule's glass is painted
 * through m_layer.
 */
#include "ZoomControl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "CanvasRules.h"
#include "TopIcon.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/SymbolView.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/window/CanvasState.h"

namespace kelmora {

namespace {

// A thin vertical rule between the button and the read-out.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedSize(1, 12); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), DT::stroke); }
};

}  // namespace

ZoomControl::ZoomControl(CanvasState& canvas, QWidget* parent) : QWidget(parent), m_canvas(canvas) {
    setObjectName(QStringLiteral("zoomControl"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(6);
    // The fixed size constraint makes the capsule exactly as large as its contents.
    row->setSizeConstraint(QLayout::SetFixedSize);
    m_fit = new TopIcon(QStringLiteral("arrow.up.left.and.arrow.down.right"), 11,
                        QStringLiteral("Fit to Generation Area"), this);
    // The 18 × 18 size overrides TopIcon's own sizeHint, which is derived from the glyph.
    m_fit->setFixedSize(18, 18);
    connect(m_fit, &QAbstractButton::clicked, this, [this] { m_canvas.requestFit(); });
    row->addWidget(m_fit);
    row->addWidget(new Divider(this));
    row->addWidget(new SymbolView(QStringLiteral("magnifyingglass"), 10, DT::textDim, this));
    m_readout = new QLabel(this);
    m_readout->setObjectName(QStringLiteral("zoomReadout"));
    m_readout->setFont(Typography::font(TextStyle::caption2));
    // Room for "%800", so the capsule keeps its width while zooming.
    m_readout->setMinimumWidth(34);
    Theme::setTextColor(m_readout, DT::text);
    row->addWidget(m_readout);
    connect(&canvas, &CanvasState::canvasZoomChanged, this, &ZoomControl::refresh);
    // Called once here so the read-out has text before the first zoom change.
    refresh();
}

void ZoomControl::refresh() {
    m_readout->setText(CanvasRules::zoomText(m_canvas.canvasZoom()));
}

void ZoomControl::paintEvent(QPaintEvent* event) {
    // The layer receives the glass drawing for the whole control rect, whatever part of it the
    // event asks to repaint.
    m_layer.paintOn(*this, event->rect(), {}, [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        Glass::paintBG(p, rect(), Shape::capsule());
        Glass::paintInnerBorder(p, rect(), Shape::capsule(), DT::stroke, 1);
    });
}

}  // namespace kelmora
