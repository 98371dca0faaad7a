/*
 * Helper factories and three small widgets that the model tool panels share, each styled from the
 * DT design tokens. Colours reach style sheets through rgba(), which keeps their alpha. The label,
 * button and symbol helpers return widgets parented to the caller's widget, ready for a layout.
 * Card paints a rounded fill with an optional outline. ModelPanelHeader wires its refresh button
 * to a caller's callback. Stepper holds a clamped integer, and sync refreshes its label and button
 * states after every change.
 */
#include "ModelToolsWidgets.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/Shape.h"
#include "app/design/SymbolView.h"
#include "app/design/Theme.h"

namespace kelmora::modeltools {

namespace {

// Writes all four components as integers 0–255; QColor::name() in its default form would drop the
// alpha channel.
QString rgba(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

}  // namespace

QWidget* divider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    // Lets this bare QWidget paint the style sheet's background, which is the only thing that
    // makes the line visible.
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(rgba(DT::stroke)));
    return line;
}

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent,
              bool wrap) {
    auto* out = new QLabel(text, parent);
    // Plain text, so names containing angle brackets or ampersands show as typed and are never
    // parsed as rich text.
    out->setTextFormat(Qt::PlainText);
    out->setFont(font);
    out->setWordWrap(wrap);
    Theme::setTextColor(out, color);
    return out;
}

QPushButton* smallButton(const QString& text, QWidget* parent, bool accent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(Typography::font(TextStyle::caption, QFont::Medium));
    button->setCursor(Qt::PointingHandCursor);
    // The small control size: tighter than the studio's regular buttons.
    // A disabled accent button keeps its tint, faded, so it never reads as ready.
    button->setStyleSheet(
        QStringLiteral("QPushButton { padding: 3px 10px; min-height: 14px; "
                       "border-radius: 6px; } "
                       "QPushButton[accent=\"true\"]:disabled { background: "
                       "%1; color: %2; border: 1px solid %3; }")
            .arg(rgba(DT::alpha(DT::accent, 0.3)), rgba(DT::white(0.45)), rgba(DT::stroke)));
    if (accent) Theme::setAccentButton(button);
    return button;
}

QPushButton* plainButton(const QString& text, const QFont& font, const QColor& color,
                         QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(font);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // Transparent, borderless and with no minimum height, so the button is no taller than its
    // text; on hover the text turns DT::text.
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; "
                                         "padding: 0px 2px; min-height: 0px; color: %1; } "
                                         "QPushButton:hover { color: %2; }")
                              .arg(rgba(color), rgba(DT::text)));
    return button;
}

QPushButton* symbolButton(const QString& symbol, qreal size, const QColor& color,
                          const QString& help, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(Icons::icon(symbol, size, color, DT::text));
    // The glyph's pixel size is rounded to the nearest whole pixel (12.6 becomes 13). The button
    // is 6 pixels larger, leaving 3 pixels around the icon.
    const int side = int(Icons::glyphPixels(size) + 0.5);
    button->setIconSize(QSize(side, side));
    button->setFixedSize(side + 6, side + 6);
    button->setToolTip(help);
    // The button has no text, so the help string doubles as its accessible name.
    button->setAccessibleName(help);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: none; "
                       "padding: 0px; min-height: 0px; }"));
    return button;
}

QWidget* symbolLabel(const QString& symbol, const QString& text, const QFont& font,
                     const QColor& color, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    // The symbol takes the font's pixel size so it matches the text beside it; the wrapping label
    // gets the stretch.
    layout->addWidget(new SymbolView(symbol, font.pixelSize(), color, row));
    QLabel* words = label(text, font, color, row, true);
    // Named "text" so the words can be found by object name and changed later.
    words->setObjectName(QStringLiteral("text"));
    layout->addWidget(words, 1);
    return row;
}

QFont monoFont(qreal pixels) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Rounded to the nearest pixel: 11.5 gives 12.
    font.setPixelSize(int(pixels + 0.5));
    return font;
}

Card::Card(QColor fill, std::optional<QColor> outline, qreal radius, QWidget* parent)
    : QWidget(parent), m_fill(fill), m_outline(outline), m_radius(radius) {}

void Card::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the 1-pixel outline lies on whole pixels and is not clipped at the
    // widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = continuousRoundedRect(box, m_radius);
    // The fill is drawn first so the outline sits on top of it.
    p.fillPath(shape, m_fill);
    if (m_outline) {
        p.setPen(QPen(*m_outline, 1));
        p.drawPath(shape);
    }
}

ModelPanelHeader::ModelPanelHeader(const QString& title, std::function<void()> refresh,
                                   QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("panelHeader"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 8);
    layout->setSpacing(6);
    QLabel* heading = label(title, Typography::font(TextStyle::headline), DT::text, this);
    heading->setObjectName(QStringLiteral("title"));
    layout->addWidget(heading);
    layout->addStretch(1);
    m_refresh = symbolButton(QStringLiteral("arrow.clockwise"), 13, DT::textDim,
                             QStringLiteral("Refresh"), this);
    m_refresh->setObjectName(QStringLiteral("refresh"));
    // The callback is moved into the lambda and tested before each call, so an empty std::function
    // makes the button do nothing.
    connect(m_refresh, &QPushButton::clicked, this, [refresh = std::move(refresh)] {
        if (refresh) refresh();
    });
    layout->addWidget(m_refresh);
}

// ---- stepper ---------------------------------------------------------------------------------

Stepper::Stepper(int minimum, int maximum, int step, std::function<QString(int)> text,
                 bool stretchLabel, QWidget* parent)
    : QWidget(parent),
      m_min(minimum),
      m_max(maximum),
      m_step(step),
      m_value(minimum),
      m_text(text ? std::move(text) : [](int v) { return QString::number(v); }) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // The qualifier is needed because the member label() would otherwise hide the free function
    // inside this class.
    m_label = modeltools::label(QString(), Typography::font(TextStyle::caption), DT::text, this);
    m_label->setObjectName(QStringLiteral("value"));
    m_minus = smallButton(QStringLiteral("−"), this);
    m_plus = smallButton(QStringLiteral("+"), this);
    m_minus->setAccessibleName(QStringLiteral("Decrement"));
    m_plus->setAccessibleName(QStringLiteral("Increment"));
    layout->addWidget(m_label, stretchLabel ? 1 : 0);
    for (QPushButton* b : {m_minus, m_plus}) {
        b->setFixedSize(24, 20);
        // Appends to the small-button sheet rather than replacing it, so its radius and
        // disabled-accent rules stay while the padding drops to zero to fit 24×20.
        b->setStyleSheet(b->styleSheet() + QStringLiteral(" QPushButton { padding: 0px; }"));
        layout->addWidget(b);
    }
    connect(m_minus, &QPushButton::clicked, this, [this] {
        // valueEdited fires only on a press, never from setValue, so pushing a value in from state
        // does not echo back. A press at a bound cannot happen because sync disables that button.
        setValue(m_value - m_step);
        emit valueEdited(m_value);
    });
    connect(m_plus, &QPushButton::clicked, this, [this] {
        setValue(m_value + m_step);
        emit valueEdited(m_value);
    });
    // Shows the initial value, which is the minimum, and disables "−".
    sync();
}

void Stepper::setValue(int value) {
    // A step past a bound stops at it. With steps 1…5000 in 50s, 4990 plus one press gives 5040,
    // clamped to 5000.
    m_value = std::clamp(value, m_min, m_max);
    sync();
}

void Stepper::sync() {
    m_label->setText(m_text(m_value));
    // Each button is enabled only while a step in its direction can still change the value.
    m_minus->setEnabled(m_value > m_min);
    m_plus->setEnabled(m_value < m_max);
}

}  // namespace kelmora::modeltools
