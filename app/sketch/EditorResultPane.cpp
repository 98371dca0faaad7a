/*
 * Builds the result card from four stacked children: an image, a placeholder, a dimming busy layer
 * and the Open button. It shows or hides them from two pieces of state, the busy flag and the
 * optional result path. setBusy and setResultURL return early when nothing changes; otherwise both
 * go through sync, which sets visibility and stacking order and then calls place to lay every
 * child over the card. Layout is by hand: place runs after each sync and each resize.
 */
#include "EditorResultPane.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "SketchButtons.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/LocalImage.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/design/Shape.h"
#include "app/design/SymbolView.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"

namespace kelmora {

namespace {

// The dimming behind the spinner, in the pane's rounded shape.
class BusyLayer : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(DT::black(0.45));
        // Filled in the card's own rounded shape, so the dimming stays within the card's corners.
        p.drawPath(Shape::rounded(EditorResultPane::cornerRadius).path(rect()));
    }
};

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    l->setAlignment(Qt::AlignCenter);
    Theme::setTextColor(l, color);
    return l;
}

}  // namespace

EditorResultPane::EditorResultPane(const Texts& texts, QWidget* parent) : QWidget(parent) {
    setObjectName(texts.objectName);

    m_image = new LocalImage(this);
    m_image->setAspectMode(Qt::KeepAspectRatio);
    // The radius is 6 less than the card's because place insets the image 6 px on every side. With
    // the card at 16, the image's corners use 10 and follow the card's curve.
    m_image->setCornerRadius(cornerRadius - 6);

    m_placeholder = new QWidget(this);
    auto* column = new QVBoxLayout(m_placeholder);
    column->setSpacing(8);
    column->addStretch();
    auto* symbol = new SymbolView(texts.placeholderSymbol, 28, DT::textDim, m_placeholder);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    column->addWidget(
        label(texts.placeholder, Typography::font(TextStyle::callout), DT::textDim, m_placeholder));
    column->addStretch();

    m_busyLayer = new BusyLayer(this);
    auto* busy = new QVBoxLayout(m_busyLayer);
    busy->setSpacing(8);
    busy->addStretch();
    busy->addWidget(new PhyllotaxisSpinner(36, m_busyLayer), 0, Qt::AlignHCenter);
    busy->addWidget(label(texts.busyTitle, Typography::font(TextStyle::body, QFont::Medium),
                          Qt::white, m_busyLayer));
    if (texts.busyDetail)
        busy->addWidget(label(*texts.busyDetail, Typography::font(TextStyle::caption2),
                              DT::white(0.6), m_busyLayer));
    busy->addStretch();

    m_open = new SketchCapsuleButton(QStringLiteral("arrow.up.forward.square"), openText, 12, this);
    m_open->setObjectName(QStringLiteral("openInStudio"));
    // Applies the initial state, no result and not busy, so only the placeholder shows at first.
    sync();
}

void EditorResultPane::setBusy(bool busy) {
    if (busy == m_busy) return;
    m_busy = busy;
    sync();
}

void EditorResultPane::setResultURL(const std::optional<QString>& url) {
    if (url == m_result) return;
    m_result = url;
    // A nullopt result keeps the image's last path; sync only hides the image.
    if (m_result) m_image->setPath(*m_result);
    sync();
}

void EditorResultPane::sync() {
    m_image->setVisible(m_result.has_value());
    // The busy layer's texts take the placeholder's place rather than sit over it.
    m_placeholder->setVisible(!m_result && !m_busy);
    m_busyLayer->setVisible(m_busy);
    m_open->setVisible(m_result && !m_busy);
    // Raised after each visibility change, so the dimming lies over the image and the button stays
    // above everything.
    m_busyLayer->raise();
    m_open->raise();
    place();
}

void EditorResultPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void EditorResultPane::place() {
    const QRect box = rect();
    m_image->setGeometry(box.adjusted(6, 6, -6, -6));
    m_placeholder->setGeometry(box);
    m_busyLayer->setGeometry(box);
    const QSize b = m_open->size();
    // QRect::right is left + width − 1, hence the + 1. For a 400 px wide pane and a 120 px button,
    // x = 399 + 1 − 12 − 120 = 268, which leaves 12 px to the right edge.
    m_open->move(box.right() + 1 - 12 - b.width(), box.bottom() + 1 - 12 - b.height());
}

void EditorResultPane::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    const Shape shape = Shape::rounded(cornerRadius);
    p.setPen(Qt::NoPen);
    p.setBrush(DT::card);
    p.drawPath(shape.path(box));
    Glass::paintInnerBorder(p, box, shape, DT::white(0.1), 1);
}

}  // namespace kelmora
