/*
 * Paints a family of small buttons that derive from one pressable base. The base scales the
 * painter about the centre while the button is down, then calls each subclass's paintButton, which
 * draws the fill, the label and, when focused, the shared focus ring. The capsule and action
 * buttons share paintLabel and fix their size once from font metrics in their constructors. The
 * colour well opens a non-modal QColorDialog created on demand and reports choices through
 * colorPicked.
 */
#include "SketchButtons.h"

#include <QColorDialog>
#include <QEvent>
#include <QPainter>
#include <QtMath>
#include <utility>

#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Icons.h"
#include "app/design/Shape.h"
#include "app/design/Typography.h"

namespace kelmora {

namespace {

// Symbol and text side by side, centred in `box`.
void paintLabel(QPainter& p, const QRectF& box, const QString& symbol, const QString& text,
                const QFont& font, qreal iconSize, const QColor& color, qreal gap) {
    // Measures symbol, gap and text as one block and centres that block, so the symbol moves left
    // as the text grows. For a 16 px glyph, a 5 px gap and 60 px of text, the block is 81 wide and
    // starts 40.5 left of the centre.
    const QFontMetricsF fm(font);
    const qreal icon = Icons::glyphPixels(iconSize);
    const qreal textWidth = fm.horizontalAdvance(text);
    const qreal width = icon + gap + textWidth;
    const qreal left = box.center().x() - width / 2;
    Icons::paint(p, QRectF(left, box.center().y() - icon / 2, icon, icon), symbol, color, iconSize);
    p.setFont(font);
    p.setPen(color);
    // The text rect is 2 px wider than the measured advance, so fractional widths are not cut at
    // the rect's right edge.
    p.drawText(QRectF(left + icon + gap, box.top(), textWidth + 2, box.height()),
               Qt::AlignLeft | Qt::AlignVCenter, text);
}

}  // namespace

// ---- pressable ---------------------------------------------------------------------------------

void SketchPressButton::paintFocus(QPainter& p, const QRectF& box, const Shape& shape) {
    // save and restore keep the focus pen and the empty brush from carrying into later painting.
    p.save();
    p.setPen(QPen(DT::alpha(DT::accent, 0.8), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape.insetPath(box, 0.6));
    p.restore();
}

SketchPressButton::SketchPressButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    // Tab focus only, so a mouse click does not leave a focus ring. WA_Hover makes the widget
    // repaint as the mouse enters and leaves, which the underMouse fills depend on.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

void SketchPressButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF box = rect();
    if (isDown()) {
        const QPointF c = box.center();
        // Translating to the centre, scaling and translating back shrinks the drawing about its
        // centre. A 100 px wide button draws 94 px wide, 3 px in from each side, while box stays
        // the unscaled rect.
        p.translate(c);
        p.scale(pressScale, pressScale);
        p.translate(-c);
    }
    paintButton(p, box);
}

// ---- tool button -------------------------------------------------------------------------------

SketchToolButton::SketchToolButton(const QString& symbol, const QString& help, QWidget* parent)
    : SketchPressButton(parent), m_symbol(symbol) {
    setToolTip(help);
    setAccessibleName(help);
    setFixedSize(side, side);
}

void SketchToolButton::setSymbol(const QString& symbol) {
    if (symbol == m_symbol) return;
    m_symbol = symbol;
    update();
}

void SketchToolButton::setActive(bool active) {
    if (active == m_active) return;
    m_active = active;
    update();
}

void SketchToolButton::paintButton(QPainter& p, const QRectF& box) {
    const Shape shape = Shape::rounded(9);
    p.setPen(Qt::NoPen);
    // Active wins over hover: an active tool is accent whatever the mouse does. Otherwise, hover
    // raises the white wash from 0.06 to 0.1, but not while the button is disabled.
    QColor fill = m_active ? DT::accent : DT::white(underMouse() && isEnabled() ? 0.1 : 0.06);
    p.setBrush(fill);
    p.drawPath(shape.path(box));
    QColor icon = m_active ? QColor(Qt::white) : DT::text;
    if (!isEnabled()) icon = DT::alpha(icon, 0.3);
    Icons::paint(p, box, m_symbol, icon, 15);
    if (hasFocus()) paintFocus(p, box, shape);
}

// ---- capsule button ----------------------------------------------------------------------------

SketchCapsuleButton::SketchCapsuleButton(const QString& symbol, const QString& text, qreal fontSize,
                                         QWidget* parent)
    : SketchPressButton(parent), m_symbol(symbol), m_fontSize(fontSize) {
    setText(text);
    setAccessibleName(text);
    // Fixed to the hint once, so a later setText would not resize the button.
    setFixedSize(sizeHint());
}

QSize SketchCapsuleButton::sizeHint() const {
    const QFontMetricsF fm(Typography::system(m_fontSize, QFont::Medium));
    // 12 px of padding at each side plus the same 5 px gap paintLabel is given. For the height, 7
    // px go above and 7 px below the font's line height.
    const qreal width = 12 + Icons::glyphPixels(m_fontSize) + 5 + fm.horizontalAdvance(text()) + 12;
    return {qCeil(width), qCeil(fm.height() + 14)};
}

void SketchCapsuleButton::paintButton(QPainter& p, const QRectF& box) {
    const Shape capsule = Shape::capsule();
    Glass::paintBG(p, box, capsule);
    if (underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(DT::white(0.05));
        p.drawPath(capsule.path(box));
    }
    Glass::paintInnerBorder(p, box, capsule, DT::stroke, 1);
    paintLabel(p, box, m_symbol, text(), Typography::system(m_fontSize, QFont::Medium), m_fontSize,
               DT::text, 5);
    if (hasFocus()) paintFocus(p, box, capsule);
}

// ---- action button -----------------------------------------------------------------------------

SketchActionButton::SketchActionButton(Look look, QWidget* parent)
    : SketchPressButton(parent), m_look(std::move(look)) {
    setText(m_look.text);
    setAccessibleName(m_look.text);
    setFixedSize(sizeHint());
}

void SketchActionButton::setBusy(bool busy) {
    if (busy == m_busy) return;
    m_busy = busy;
    setText(busy ? m_look.busyText : m_look.text);
    update();
}

QSize SketchActionButton::sizeHint() const {
    const QFontMetricsF fm(Typography::system(m_look.fontSize, QFont::DemiBold));
    // For the refine look this is 18 px padding on each side, the glyph, the 6 px gap passed to
    // paintLabel, and the wider of "Refine" and "Refining…".
    const qreal text =
        qMax(fm.horizontalAdvance(m_look.text), fm.horizontalAdvance(m_look.busyText));
    const qreal width =
        m_look.sidePadding + Icons::glyphPixels(m_look.fontSize) + 6 + text + m_look.sidePadding;
    return {qCeil(width), qCeil(fm.height() + 20)};
}

void SketchActionButton::changeEvent(QEvent* event) {
    // The enabled state changes the painted opacity, so a repaint is requested before the base
    // class handles the event.
    if (event->type() == QEvent::EnabledChange) update();
    SketchPressButton::changeEvent(event);
}

void SketchActionButton::paintButton(QPainter& p, const QRectF& box) {
    const Shape capsule = Shape::capsule();
    // Fill, sheen and label all draw at this opacity. It is set back to 1 before the focus ring,
    // so the ring is not dimmed.
    p.setOpacity(isEnabled() ? 1.0 : 0.4);
    const QPainterPath path = capsule.path(box);
    p.setPen(Qt::NoPen);
    p.setBrush(m_look.fill);
    p.drawPath(path);
    // A vertical gradient: the top edge gets a white wash that fades to nothing 60 % of the way
    // down, leaving the lower part as the plain fill. Hover strengthens the wash from 0.16 to
    // 0.24.
    QLinearGradient sheen(box.topLeft(), box.bottomLeft());
    sheen.setColorAt(0, DT::white(underMouse() && isEnabled() ? 0.24 : 0.16));
    sheen.setColorAt(0.6, DT::white(0));
    p.setBrush(sheen);
    p.drawPath(path);
    paintLabel(p, box, m_look.symbol, text(), Typography::system(m_look.fontSize, QFont::DemiBold),
               m_look.fontSize, Qt::white, 6);
    p.setOpacity(1.0);
    if (hasFocus()) paintFocus(p, box, capsule);
}

// ---- refine button -----------------------------------------------------------------------------

SketchRefineButton::SketchRefineButton(QWidget* parent)
    : SketchActionButton({QStringLiteral("sparkles"), refineText, refiningText, DT::accent, 14, 18},
                         parent) {}

// ---- colour well -------------------------------------------------------------------------------

SketchColorWell::SketchColorWell(QWidget* parent) : SketchPressButton(parent) {
    setFixedSize(side, side);
    setToolTip(QStringLiteral("Brush color"));
    setAccessibleName(QStringLiteral("Brush color"));
    connect(this, &QAbstractButton::clicked, this, &SketchColorWell::openPicker);
}

void SketchColorWell::setColor(const QColor& color) {
    if (color == m_color) return;
    m_color = color;
    update();
}

QColorDialog* SketchColorWell::picker() const {
    return m_picker;
}

void SketchColorWell::openPicker() {
    // Created on first use and reused while it exists. WA_DeleteOnClose deletes the dialog when it
    // is closed or finishes; the QPointer then reads null, so the next click builds a new dialog
    // with new connections.
    if (!m_picker) {
        m_picker = new QColorDialog(m_color, this);
        m_picker->setWindowTitle(QStringLiteral("Brush color"));
        m_picker->setAttribute(Qt::WA_DeleteOnClose);
        // Like a colour well: the brush follows the picker as it changes.
        connect(m_picker, &QColorDialog::currentColorChanged, this, [this](const QColor& c) {
            if (!c.isValid()) return;
            // The well holds only opaque colours: any alpha chosen in the picker is dropped before
            // the colour is stored and sent.
            QColor opaque = c;
            opaque.setAlphaF(1.0);
            setColor(opaque);
            emit colorPicked(opaque);
        });
        // Cancel puts back the colour the picker opened with.
        connect(m_picker, &QDialog::rejected, this, [this] {
            setColor(m_opened);
            emit colorPicked(m_opened);
        });
    }
    // Recorded on every open, not just the first, so Cancel returns to the colour the well had
    // when this showing of the picker began.
    m_opened = m_color;
    m_picker->setCurrentColor(m_color);
    // Not modal: the window goes on answering while the picker is open.
    m_picker->show();
    m_picker->raise();
}

void SketchColorWell::paintButton(QPainter& p, const QRectF& box) {
    const Shape outer = Shape::rounded(8);
    p.setPen(Qt::NoPen);
    p.setBrush(DT::white(0.06));
    p.drawPath(outer.path(box));
    Glass::paintInnerBorder(p, box, outer, DT::white(underMouse() ? 0.22 : 0.12), 1);
    // A 5 px inset turns the 30 × 30 well into a 20 × 20 swatch with a smaller corner radius of 5.
    const QRectF swatch = box.adjusted(5, 5, -5, -5);
    p.setBrush(m_color);
    p.drawPath(Shape::rounded(5).path(swatch));
    Glass::paintInnerBorder(p, swatch, Shape::rounded(5), DT::white(0.18), 1);
    if (hasFocus()) paintFocus(p, box, outer);
}

}  // namespace kelmora
