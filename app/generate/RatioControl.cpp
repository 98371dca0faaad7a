/*
 * Builds the bottom-left capsule as a row of symbol, name label, divider, size label and two icon
 * buttons, and keeps the two labels in step with the studio model's width and height. The buttons
 * write nothing of their own: they bump counters on the canvas state. Whenever the size changes,
 * refresh rewrites both labels from SizeRules and resizes the capsule to the new text. The
 * capsule's glass background is painted through a PaintedLayer.
 */
#include "RatioControl.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

#include "IconButton.h"
#include "ModelWatch.h"
#include "SizeRules.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/SymbolView.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/window/WindowContext.h"

namespace kelmora {

namespace {

// A 1 × 12 line in the stroke colour, placed between the name and the size.
class VerticalDivider : public QWidget {
public:
    explicit VerticalDivider(QWidget* parent) : QWidget(parent) { setFixedSize(1, 12); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), DT::stroke); }
};

}  // namespace

RatioControl::RatioControl(WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("aspectControl"));
    // Translucent, so only the painted capsule shows and not a rectangular widget background.
    setAttribute(Qt::WA_TranslucentBackground);
    // Fixed policy: the capsule is exactly as wide as its current text, as set by adjustSize in
    // refresh.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(7);
    row->addWidget(new SymbolView(QStringLiteral("sparkles"), 10, DT::accent, this));
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("aspectName"));
    m_name->setFont(Typography::font(TextStyle::caption2, QFont::Bold));
    Theme::setTextColor(m_name, DT::text);
    row->addWidget(m_name);
    row->addWidget(new VerticalDivider(this));
    m_size = new QLabel(this);
    m_size->setObjectName(QStringLiteral("aspectSize"));
    m_size->setFont(Typography::font(TextStyle::caption2));
    Theme::setTextColor(m_size, DT::textDim);
    row->addWidget(m_size);
    m_center = new IconButton(QStringLiteral("scope"), 10, DT::textDim, this);
    m_center->setObjectName(QStringLiteral("centerArea"));
    m_center->setToolTip(QStringLiteral("Center the Generation Area"));
    m_center->setAccessibleName(QStringLiteral("Center the Generation Area"));
    row->addWidget(m_center);
    m_fit = new IconButton(QStringLiteral("viewfinder"), 10, DT::textDim, this);
    m_fit->setObjectName(QStringLiteral("fitArea"));
    m_fit->setToolTip(QStringLiteral("Fit to Generation Area"));
    m_fit->setAccessibleName(QStringLiteral("Fit to Generation Area"));
    row->addWidget(m_fit);

    CanvasState& canvas = context.state.canvas();
    connect(m_center, &QAbstractButton::clicked, this,
            [&canvas] { canvas.setCenterToken(canvas.centerToken() + 1); });
    connect(m_fit, &QAbstractButton::clicked, this,
            [&canvas] { canvas.setFitToken(canvas.fitToken() + 1); });
    // Width and height change through separate signals, and either one refreshes both labels.
    ModelWatch::connect(context.app, this,
                        {&StudioModel::widthChanged, &StudioModel::heightChanged},
                        [this] { refresh(); });
    // Fills the labels once for the size the model holds at construction, since the watch fires
    // only on later changes.
    refresh();
}

void RatioControl::refresh() {
    const StudioModel& model = m_context.model();
    m_name->setText(SizeRules::aspectLabel(model.width(), model.height()));
    m_size->setText(SizeRules::sizeText(model.width(), model.height()));
    // The text width changes with the size (for example "1:1" becoming "Custom"), so the capsule
    // is resized to fit.
    adjustSize();
}

void RatioControl::paintEvent(QPaintEvent* event) {
    m_layer.paintOn(*this, event->rect(), {}, [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        // A glass fill, then a 1-pixel border, both capsule-shaped over the whole widget.
        Glass::paintBG(p, r, Shape::capsule());
        Glass::paintInnerBorder(p, r, Shape::capsule(), DT::stroke, 1);
    });
}

}  // namespace kelmora
