/*
 * Implements the composer's controls. Each button works out its size from fixed paddings, glyph
 * boxes (glyphBox) and text widths (textWidth), then its paintEvent walks the same layout left to
 * right from its current width and elides the caption into whatever room is left, so size hints
 * and drawing agree. The prompt field measures one line once, then refits its height to the
 * laid-out document between one and four lines whenever content or width changes. Return in the
 * field is turned into the submitted signal; the buttons only report clicks through
 * QAbstractButton.
 */
#include "HomeComposerParts.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QTextDocument>
#include <cmath>

#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/LiftEffect.h"
#include "app/design/RowBands.h"
#include "app/design/Shape.h"
#include "app/design/Typography.h"

namespace kelmora {

namespace {

// The whole-pixel box a symbol of that size takes, rounded up from Icons::glyphPixels so layouts
// never give the glyph less room than it draws in.
int glyphBox(qreal size) {
    return int(std::ceil(Icons::glyphPixels(size)));
}

int textWidth(const QFont& font, const QString& text) {
    // Whole pixels above the text's own width, so it is never cut by rounding.
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + 2;
}

// The height of `text` set on one line in `font`, as the field lays it out.
qreal lineHeightOf(const QFont& font, const QString& text) {
    // A throwaway document with no margin, like the field's own, so the measured height is what
    // one laid-out line takes there.
    QTextDocument doc;
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    doc.setPlainText(text);
    return doc.documentLayout()->documentSize().height();
}

}  // namespace

// ---- prompt field ------------------------------------------------------------------------------

const QString HomeComposerField::placeholder =
    QStringLiteral("Describe an image… a serene mountain lake at golden hour, photorealistic");

HomeComposerField::HomeComposerField(QWidget* parent) : QTextEdit(parent) {
    setObjectName(QStringLiteral("homeComposerField"));
    setAccessibleName(QStringLiteral("Prompt"));
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    // No border and no fill: the composer's card is the field's background.
    setStyleSheet(
        QStringLiteral("QTextEdit { background: transparent; border: none; padding: 0px; }"));
    setFont(Typography::system(15));
    setAccessibleDescription(placeholder);
    document()->setDocumentMargin(0);
    // Measured on a sample with both a capital and a descender, rounded up; this is the
    // single-line height and, times maxLines, the tallest the field gets.
    m_lineHeight = int(std::ceil(lineHeightOf(font(), QStringLiteral("Xg"))));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    // Tab moves focus on to the buttons rather than typing a tab into the prompt.
    setTabChangesFocus(true);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QPalette p = palette();
    p.setColor(QPalette::Text, DT::text);
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
    // Any change in the laid-out content height, from typing or rewrapping, refits the field's
    // height.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &HomeComposerField::fitHeight);
    // The field starts at exactly one line.
    setFixedHeight(lineHeight());
}

QString HomeComposerField::shownPlaceholder() const {
    const QFontMetricsF fm(font());
    const qreal room = viewport()->width();
    // The whole hint when it fits the viewport width.
    if (fm.horizontalAdvance(placeholder) <= room) return placeholder;
    // Cut after a whole word where one fits, so the hint never ends in half a word.
    QStringList words = placeholder.split(QLatin1Char(' '));
    // Drops one word at a time from the end, stopping while at least one word is left.
    while (words.size() > 1) {
        words.removeLast();
        QString text = words.join(QLatin1Char(' '));
        while (text.endsWith(QLatin1Char(',')) || text.endsWith(QChar(0x2026))) text.chop(1);
        text += QChar(0x2026);
        if (fm.horizontalAdvance(text) <= room) return text;
    }
    // Even the first word with an ellipsis was too wide, so fall back to cutting by character.
    return fm.elidedText(placeholder, Qt::ElideRight, room);
}

void HomeComposerField::fitHeight() {
    const qreal content = document()->documentLayout()->documentSize().height();
    // Clamped to one to four lines: with a 20 px line, content of 41.2 px gives 42 and content of
    // 130 px gives 80, beyond which the text scrolls inside the field.
    const int h = std::clamp(int(std::ceil(content)), lineHeight(), maxHeight());
    // Height is set only when it changes, avoiding needless relayout from the size signal.
    if (h != height()) setFixedHeight(h);
}

void HomeComposerField::keyPressEvent(QKeyEvent* event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn) {
        // The keypad flag is masked so keypad Enter acts exactly like Return.
        const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::ShiftModifier) {
            // Shift+Return inserts the newline itself instead of passing the key to QTextEdit.
            textCursor().insertText(QStringLiteral("\n"));
            ensureCursorVisible();
            return;
        }
        if (mods == Qt::NoModifier) {
            // Emitted whatever the text; deciding what a blank prompt does is left to the
            // listener.
            emit submitted();
            return;
        }
        // Ctrl+Return and the like belong to the window's commands, never to the text.
        event->ignore();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void HomeComposerField::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    // A width change rewraps the text, so the height is refitted after the base class has resized.
    fitHeight();
}

void HomeComposerField::paintEvent(QPaintEvent* event) {
    QTextEdit::paintEvent(event);
    // The hint shows only on an empty document, drawn after the base paint so it lies over the
    // empty viewport.
    if (!document()->isEmpty()) return;
    QPainter p(viewport());
    p.setFont(font());
    p.setPen(DT::textDim);
    // Drawn in the first line's height, so the card keeps its height when typing begins.
    p.drawText(QRectF(0, 0, viewport()->width(), lineHeight()), Qt::AlignLeft | Qt::AlignVCenter,
               shownPlaceholder());
}

// ---- symbol button -----------------------------------------------------------------------------

HomeComposerSymbolButton::HomeComposerSymbolButton(const QString& symbol, qreal size, QSize frame,
                                                   QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_size(size), m_frame(frame), m_tint(DT::textDim) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void HomeComposerSymbolButton::setSymbol(const QString& symbol) {
    // Setting the same symbol or tint again skips the repaint.
    if (m_symbol == symbol) return;
    m_symbol = symbol;
    update();
}

void HomeComposerSymbolButton::setTint(const QColor& tint) {
    if (m_tint == tint) return;
    m_tint = tint;
    update();
}

void HomeComposerSymbolButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (hasFocus()) {
        p.setPen(QPen(DT::alpha(DT::accent, 0.6), 1));
        // Focus ring for keyboard users, inset half a pixel so the 1 px line stays inside the
        // widget.
        p.drawPath(Shape::rounded(7).insetPath(QRectF(rect()), 0.5));
    }
    // The symbol fills the frame's centre; while pressed its tint drops to 70 %.
    Icons::paint(p, QRectF(rect()), m_symbol, isDown() ? DT::alpha(m_tint, 0.7) : m_tint, m_size);
}

// ---- cases label -------------------------------------------------------------------------------

namespace {

constexpr int casesSpacing = 4;
const qreal casesIcon = 13;
const qreal casesChevron = 7;
// The least of the caption that stays when the row is short of room.
constexpr int casesMinCaption = 34;

}  // namespace

HomeComposerCasesButton::HomeComposerCasesButton(QWidget* parent)
    : QAbstractButton(parent), m_tint(DT::textDim) {
    setObjectName(QStringLiteral("homeComposerCases"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFont(Typography::system(12, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void HomeComposerCasesButton::setCaption(const QString& caption) {
    // Same caption is a no-op; otherwise updateGeometry is needed because sizeHint depends on the
    // text.
    if (text() == caption) return;
    setText(caption);
    setAccessibleName(caption);
    updateGeometry();
    update();
}

void HomeComposerCasesButton::setTint(const QColor& tint) {
    if (m_tint == tint) return;
    m_tint = tint;
    update();
}

QSize HomeComposerCasesButton::sizeHint() const {
    // Icon box, two gaps and chevron box plus the caption's width, capped at maxWidth: a caption
    // measuring 300 px still gives a 220 px button.
    const int fixed = glyphBox(casesIcon) + casesSpacing + casesSpacing + glyphBox(casesChevron);
    const int h = std::max(fontMetrics().height(), glyphBox(casesIcon)) + 4;
    return {std::min(fixed + textWidth(font(), text()), maxWidth), h};
}

QSize HomeComposerCasesButton::minimumSizeHint() const {
    const int fixed = glyphBox(casesIcon) + casesSpacing + casesSpacing + glyphBox(casesChevron);
    // The minimum keeps at most 34 px of caption; a shorter caption keeps its whole width, so a
    // layout short of room squeezes this label down to a stub.
    return {fixed + std::min(textWidth(font(), text()), casesMinCaption), sizeHint().height()};
}

QString HomeComposerCasesButton::shownCaption() const {
    // Room is the same width the paint leaves between suitcase and chevron, clamped to zero on a
    // tiny button.
    const int room =
        width() - glyphBox(casesIcon) - casesSpacing - casesSpacing - glyphBox(casesChevron);
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, room));
}

void HomeComposerCasesButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = isDown() ? DT::alpha(m_tint, 0.7) : m_tint;
    const QRectF r = QRectF(rect());
    if (hasFocus()) {
        p.setPen(QPen(DT::alpha(DT::accent, 0.6), 1));
        p.drawPath(Shape::rounded(6).insetPath(r, 0.5));
    }
    qreal x = 0;
    const int icon = glyphBox(casesIcon);
    Icons::paint(p, QRectF(x, 0, icon, r.height()), QStringLiteral("suitcase"), ink, casesIcon);
    x += icon + casesSpacing;
    const int chevron = glyphBox(casesChevron);
    // The chevron sits flush right and the caption fills what lies between it and the suitcase.
    const qreal textRight = r.width() - chevron - casesSpacing;
    p.setFont(font());
    p.setPen(ink);
    p.drawText(QRectF(x, 0, std::max<qreal>(0, textRight - x), r.height()),
               Qt::AlignVCenter | Qt::AlignLeft, shownCaption());
    Icons::paint(p, QRectF(r.width() - chevron, 0, chevron, r.height()),
                 QStringLiteral("chevron.down"), ink, casesChevron);
}

// ---- model button ------------------------------------------------------------------------------

namespace {

constexpr QMargins modelPadding{10, 7, 10, 7};
constexpr int modelSpacing = 5;
const qreal modelIcon = 10;
const qreal modelChevron = 8;
constexpr int modelMinCaption = 40;

// Shared by the size hints and the elision so the caption's room is computed the same way
// everywhere.
int modelFixedWidth() {
    return modelPadding.left() + glyphBox(modelIcon) + modelSpacing + modelSpacing +
           glyphBox(modelChevron) + modelPadding.right();
}

}  // namespace

HomeComposerModelButton::HomeComposerModelButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("homeModelPicker"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setFont(Typography::system(12, QFont::Medium));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void HomeComposerModelButton::setCaption(const QString& caption) {
    if (text() == caption) return;
    setText(caption);
    setAccessibleName(caption);
    updateGeometry();
    update();
}

QSize HomeComposerModelButton::sizeHint() const {
    const int h = std::max(fontMetrics().height(), glyphBox(modelIcon)) + modelPadding.top() +
                  modelPadding.bottom();
    // Long names are capped at 200 px of caption; shownCaption cuts the rest.
    return {modelFixedWidth() + std::min(textWidth(font(), text()), maxCaptionWidth), h};
}

QSize HomeComposerModelButton::minimumSizeHint() const {
    return {modelFixedWidth() + std::min(textWidth(font(), text()), modelMinCaption),
            sizeHint().height()};
}

QString HomeComposerModelButton::shownCaption() const {
    // Caption room is the width left after padding, cpu mark, gaps and chevron, never negative.
    return fontMetrics().elidedText(text(), Qt::ElideRight,
                                    std::max(0, width() - modelFixedWidth()));
}

void HomeComposerModelButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    const Shape shape = Shape::capsule();
    // In bands of rows: whole, the capsule's fill and outline are each handed to Qt's shared
    // pool (see RowBands.h).
    const QPainterPath fill = shape.path(r), outline = shape.insetPath(r, 0.5);
    // Focus swaps the hairline for the accent colour.
    const QPen pen(hasFocus() ? DT::alpha(DT::accent, 0.6) : DT::stroke, 1);
    inRowBands(p, r, [&] {
        // The fill brightens from 6 % to 10 % white when hovered or pressed; the hover attribute
        // set in the constructor triggers the repaint.
        p.fillPath(fill, DT::white(underMouse() || isDown() ? 0.1 : 0.06));
        p.strokePath(outline, pen);
    });
    const QRectF inner = r.marginsRemoved(QMarginsF(modelPadding));
    qreal x = inner.left();
    const int icon = glyphBox(modelIcon);
    Icons::paint(p, QRectF(x, inner.top(), icon, inner.height()), QStringLiteral("cpu"),
                 DT::textDim, modelIcon);
    x += icon + modelSpacing;
    const int chevron = glyphBox(modelChevron);
    const qreal textRight = inner.right() - chevron - modelSpacing;
    p.setFont(font());
    p.setPen(DT::textDim);
    p.drawText(QRectF(x, inner.top(), std::max<qreal>(0, textRight - x), inner.height()),
               Qt::AlignVCenter | Qt::AlignLeft, shownCaption());
    Icons::paint(p, QRectF(inner.right() - chevron, inner.top(), chevron, inner.height()),
                 QStringLiteral("chevron.down"), DT::textDim, modelChevron);
}

// ---- Generate ----------------------------------------------------------------------------------

namespace {

constexpr QMargins generatePadding{18, 10, 18, 10};
constexpr int generateSpacing = 6;
const qreal generateIcon = 14;

}  // namespace

HomeComposerGenerateButton::HomeComposerGenerateButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("homeComposerGenerate"));
    setText(QStringLiteral("Generate"));
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setFont(Typography::system(14, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    PressableStyle(0.94).apply(this);
}

QSize HomeComposerGenerateButton::sizeHint() const {
    const int w = generatePadding.left() + glyphBox(generateIcon) + generateSpacing +
                  textWidth(font(), text()) + generatePadding.right();
    const int h = std::max(fontMetrics().height(), glyphBox(generateIcon)) + generatePadding.top() +
                  generatePadding.bottom();
    return {w, h};
}

QColor HomeComposerGenerateButton::fill() const {
    // A disabled button keeps the accent at 40 % opacity.
    return isEnabled() ? DT::accent : DT::alpha(DT::accent, 0.4);
}

void HomeComposerGenerateButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    const Shape shape = Shape::capsule();
    const QPainterPath capsule = shape.path(r);
    // In bands of rows, as the model button (see RowBands.h).
    inRowBands(p, r, [&] {
        p.fillPath(capsule, fill());
        // A faint light while the pointer rests on it, as the studio's other filled buttons do.
        if (isEnabled() && underMouse()) p.fillPath(capsule, DT::white(0.08));
        // The focus ring is inset a full pixel so it sits inside the capsule's edge.
        if (hasFocus()) p.strokePath(shape.insetPath(r, 1), QPen(DT::white(0.5), 1));
    });
    const QRectF inner = r.marginsRemoved(QMarginsF(generatePadding));
    const int icon = glyphBox(generateIcon);
    const qreal contentWidth = icon + generateSpacing + textWidth(font(), text());
    // Icon and text are centred together in the padded area: inner width 100 with content 80
    // starts them 10 px in.
    qreal x = inner.left() + (inner.width() - contentWidth) / 2;
    Icons::paint(p, QRectF(x, inner.top(), icon, inner.height()), QStringLiteral("arrow.right"),
                 Qt::white, generateIcon);
    x += icon + generateSpacing;
    p.setFont(font());
    p.setPen(Qt::white);
    p.drawText(QRectF(x, inner.top(), inner.right() - x, inner.height()),
               Qt::AlignVCenter | Qt::AlignLeft, text());
}

void HomeComposerGenerateButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // The fill depends on isEnabled, so an enable change must repaint.
    if (event->type() == QEvent::EnabledChange) update();
}

}  // namespace kelmora
