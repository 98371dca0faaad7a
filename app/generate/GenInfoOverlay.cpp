/*
 * Shows GenInfo on a rounded glass panel over the canvas: a bold mode line, a label and value row
 * per GenInfo row, a divider, and a spinner beside a steady-width clock. refresh() recomputes
 * GenInfo from the window's generation state, the current studio model and the app clock. It runs
 * on a per-second ticker, queue and region changes, the featured image and the model's settings
 * signals. bindModel() moves the settings connections whenever the app replaces the model. Row
 * widgets are rebuilt only when the rows change, and OverlayFade shows or hides the panel as a job
 * runs or stops.
 */
#include "GenInfoOverlay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "GenerationRules.h"
#include "GenerationState.h"
#include "OverlayFade.h"
#include "SecondTicker.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/window/WindowContext.h"

namespace kelmora {

namespace {

// The clock text with every digit in a cell of the widest digit's width, so the time does not
// jitter as it counts (the text face has no fixed-width figures of its own here).
class ClockText : public QWidget {
public:
    explicit ClockText(QWidget* parent) : QWidget(parent) {
        setFont(Typography::font(TextStyle::caption2));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void setText(const QString& text) {
        if (text == m_text) return;
        // Only a change in length can change the width, since every digit takes the same cell.
        // Going from 09:59 to 10:00 keeps the geometry; going from 99:59 to 100:00 asks for a new
        // layout.
        const bool resize = text.size() != m_text.size();
        m_text = text;
        if (resize) updateGeometry();
        update();
    }
    const QString& text() const { return m_text; }
    QSize sizeHint() const override {
        return {int(std::ceil(advance())), QFontMetrics(font()).height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font());
        p.setPen(DT::accent);
        const QFontMetricsF fm(font());
        // Centres the line of text vertically and puts every glyph on that one baseline.
        const qreal baseline = (height() - fm.height()) / 2 + fm.ascent();
        qreal x = 0;
        for (const QChar c : m_text) {
            const qreal w = cellWidth(c, fm);
            // Each glyph is centred in its cell, so a narrow 1 gets equal space on both sides.
            p.drawText(QPointF(x + (w - fm.horizontalAdvance(c)) / 2, baseline), QString(c));
            x += w;
        }
    }

private:
    static qreal digitWidth(const QFontMetricsF& fm) {
        qreal w = 0;
        // Scans all ten digits for the widest, which sets every digit's cell.
        for (char d = '0'; d <= '9'; ++d) w = std::max(w, fm.horizontalAdvance(QLatin1Char(d)));
        return w;
    }
    static qreal cellWidth(QChar c, const QFontMetricsF& fm) {
        return c.isDigit() ? digitWidth(fm) : fm.horizontalAdvance(c);
    }
    qreal advance() const {
        const QFontMetricsF fm(font());
        qreal x = 0;
        for (const QChar c : m_text) x += cellWidth(c, fm);
        return x;
    }
    QString m_text;
};

// The room the value of a row gets beside its label in a row `width` wide.
int valueRoom(const QLabel* label, int width, int spacing) {
    // Example: a 200-pixel row with a 40-pixel label and spacing 8 leaves 152 pixels for the
    // value.
    return width - QFontMetrics(label->font()).horizontalAdvance(label->text()) - spacing;
}

// A long model name ends in "…" within the row; the whole name is the hover help.
void fitValue(QLabel* value, const QString& whole, int room) {
    value->setText(
        QFontMetrics(value->font()).elidedText(whole, Qt::ElideRight, std::max(24, room)));
}

}  // namespace

// One row: the label dim on the left, the value bold on one line on the right.
GenInfoOverlay::Line GenInfoOverlay::infoLine2(const QString& label, const QString& value,
                                               int width) {
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(rowSpacing);
    auto* l = new QLabel(label, row);
    l->setFont(Typography::font(TextStyle::caption2));
    Theme::setTextColor(l, DT::textDim);
    auto* v = new QLabel(row);
    v->setFont(Typography::font(TextStyle::caption2, QFont::Bold));
    Theme::setTextColor(v, DT::text);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The tooltip keeps the whole value, however much of it is elided in the row.
    v->setToolTip(value);
    fitValue(v, value, valueRoom(l, width, rowSpacing));
    h->addWidget(l);
    h->addStretch(1);
    h->addWidget(v);
    m_rows->addWidget(row);
    // The whole value is kept with the widgets so that resizeEvent() can elide it again for a new
    // width.
    return {l, v, value};
}

GenInfoOverlay::GenInfoOverlay(WindowContext& context, QWidget* parent, SecondTicker* ticker)
    : QWidget(parent), m_context(context) {
    setAttribute(Qt::WA_TranslucentBackground);
    // At most panelWidth; the canvas narrows it where the job cards need the room beside it.
    setMaximumWidth(panelWidth);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(4);
    m_mode = new QLabel(this);
    m_mode->setFont(Typography::font(TextStyle::caption, QFont::Bold));
    Theme::setTextColor(m_mode, DT::text);
    column->addWidget(m_mode);
    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(4);
    column->addLayout(m_rows);

    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette pal = divider->palette();
    pal.setColor(QPalette::Window, DT::stroke);
    divider->setPalette(pal);
    column->addWidget(divider);

    auto* clockRow = new QHBoxLayout;
    m_clockRow = clockRow;
    clockRow->setSpacing(6);
    clockRow->addStretch(1);
    clockRow->addWidget(new PhyllotaxisSpinner(12, this, context.app.sharedClock()), 0,
                        Qt::AlignVCenter);
    m_clock = new ClockText(this);
    clockRow->addWidget(m_clock, 0, Qt::AlignVCenter);
    clockRow->addStretch(1);
    column->addLayout(clockRow);

    m_fade = new OverlayFade(this, 0);

    GenerationState& generation = context.state.generation();
    // A ticker passed in is used instead of the generation state's shared per-second one.
    SecondTicker* beat = ticker ? ticker : &SecondTicker::shared(generation);
    connect(beat, &SecondTicker::ticked, this, &GenInfoOverlay::refresh);
    connect(&generation, &GenerationState::genQueueChanged, this, &GenInfoOverlay::refresh);
    connect(&generation, &GenerationState::lastElapsedChanged, this, &GenInfoOverlay::refresh);
    connect(&generation, &GenerationState::inpaintRegionChanged, this, &GenInfoOverlay::refresh);
    connect(&context.state.canvas(), &CanvasState::featuredIDChanged, this,
            &GenInfoOverlay::refresh);
    // A replaced model needs its settings signals connected anew and the panel refreshed at once.
    connect(&context.app, &AppContext::modelChanged, this, [this] {
        bindModel();
        refresh();
    });
    bindModel();
    refresh();
    settle();
}

void GenInfoOverlay::bindModel() {
    // Drops the old model's connections first, so a replaced model stops refreshing the panel and
    // no signal is connected twice.
    for (const auto& c : m_modelConnections) disconnect(c);
    m_modelConnections.clear();
    StudioModel* m = m_context.app.model().get();
    // Everything the panel shows follows the settings as they change.
    for (auto signal : {&StudioModel::selectedModelIDChanged, &StudioModel::catalogChanged,
                        &StudioModel::engineModelsChanged, &StudioModel::stepsChanged,
                        &StudioModel::guidanceChanged, &StudioModel::widthChanged,
                        &StudioModel::heightChanged, &StudioModel::seedTextChanged,
                        &StudioModel::initImagePathChanged, &StudioModel::historyChanged})
        m_modelConnections.append(connect(m, signal, this, &GenInfoOverlay::refresh));
}

QString GenInfoOverlay::clockText() const {
    return static_cast<ClockText*>(m_clock)->text();
}

void GenInfoOverlay::refresh() {
    const GenerationState& generation = m_context.state.generation();
    std::optional<GenInfo> info =
        GenInfo::of(generation.genQueue(), generation.lastElapsed(), m_context.model(),
                    GenerationRules::isInpaintMode(m_context), m_context.app.clock().now());
    // Rows are compared so that the per-second tick, which usually changes only the clock, does
    // not rebuild the row widgets. A panel appearing or vanishing always counts as a change.
    const bool rowsChanged = !info || !m_info || info->rows != m_info->rows;
    m_info = std::move(info);
    if (m_info) {
        m_mode->setText(m_info->mode);
        if (rowsChanged) rebuildRows();
        static_cast<ClockText*>(m_clock)->setText(m_info->clock);
    }
    // When no job runs, the last texts are left as they were and the fade hides them.
    m_fade->present(m_info.has_value());
}

void GenInfoOverlay::rebuildRows() {
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Hidden now and deleted later, so the old rows vanish at once while their deletion
            // waits for the event loop.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_lines.clear();
    for (const GenInfo::Row& row : m_info->rows)
        m_lines.append(infoLine2(row.label, row.value, width() - 2 * margin));
    adjustSize();
}

QSize GenInfoOverlay::sizeHint() const {
    return {panelWidth, QWidget::sizeHint().height()};
}

QSize GenInfoOverlay::minimumSizeHint() const {
    // Every text but the model's name whole: the mode, the labels with their values, the clock.
    const QFontMetrics mode(m_mode->font());
    int least = mode.horizontalAdvance(m_mode->text());
    for (const Line& line : m_lines) {
        const int label = QFontMetrics(line.label->font()).horizontalAdvance(line.label->text());
        // For the model row, only the 24-pixel floor that fitValue() keeps is counted, since that
        // value is the one allowed to shrink to an ellipsis.
        const int value = line.label->text() == GenInfo::modelLabel
                              ? 24
                              : QFontMetrics(line.value->font()).horizontalAdvance(line.whole);
        least = std::max(least, label + rowSpacing + value);
    }
    least = std::max(least, m_clockRow->sizeHint().width());
    // Capped at panelWidth, the same cap the constructor sets as the maximum width.
    return {std::min(panelWidth, least + 2 * margin), QWidget::sizeHint().height()};
}

void GenInfoOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The values fit the width the panel is given.
    for (const Line& line : m_lines)
        fitValue(line.value, line.whole, valueRoom(line.label, width() - 2 * margin, rowSpacing));
}

void GenInfoOverlay::settle() {
    m_fade->settle();
}

void GenInfoOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Shape shape = Shape::rounded(cornerRadius);
    // The glass fill and inner hairline are the panel's whole background, since the widget is
    // translucent.
    Glass::paintBG(p, rect(), shape);
    Glass::paintInnerBorder(p, rect(), shape, DT::stroke, 1);
}

}  // namespace kelmora
