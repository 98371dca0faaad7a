/*
 * Shows one queued generation job as a card that keeps its own copy of the GenJob and redraws from
 * it. refresh rebuilds the mark, title, cancel button and status line when setJob brings a job
 * that differs. The shared SecondTicker only rewrites the status line, and only while the job
 * runs. Both text lines use a private eliding label that caches its shortened text. The card
 * paints its own glass background, with an accent border while running. Cancel only emits
 * cancelRequested with the job's id; acting on it is left to the receiver.
 */
#include "JobCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "GenQueue.h"
#include "SecondTicker.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Icons.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/design/SymbolView.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"

namespace kelmora {

namespace {

// A one-line label that ends in "…" when its text does not fit; asks for its full width.
class Eliding : public QLabel {
public:
    using QLabel::QLabel;
    // A minimum of 24 pixels lets the layout squeeze the label until most of its text is cut,
    // instead of letting the text hold the card open.
    QSize minimumSizeHint() const override { return {24, QLabel::minimumSizeHint().height()}; }
    // Asks for the whole text's width plus one pixel, so the card grows with its text up to
    // maxWidth and elides only beyond that.
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(text()) + 1, QLabel::sizeHint().height()};
    }

protected:
    // Painted by hand so the text is cut with "…" at the label's current width rather than
    // clipped.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown());
    }

private:
    // The text as it fits, made again only when the text, the width or the font changes: the
    // card repaints with its spinner every frame while its job runs.
    const QString& shown() {
        // For example, a width going from 200 to 150 pixels with the same text and font makes the
        // text again; a repaint with all three unchanged reuses m_shown.
        if (m_shownText != text() || m_shownWidth != width() || m_shownFont != font()) {
            m_shownText = text();
            m_shownWidth = width();
            m_shownFont = font();
            m_shown = fontMetrics().elidedText(m_shownText, Qt::ElideRight, m_shownWidth);
        }
        return m_shown;
    }

    QString m_shownText, m_shown;
    // No widget is ever -1 pixels wide, so the first paint always computes the shortened text,
    // even for empty text in the default font.
    int m_shownWidth = -1;
    QFont m_shownFont;
};

}  // namespace

JobCard::JobCard(const GenJob& job, std::shared_ptr<Clock> clock, SecondTicker& ticker,
                 QWidget* parent)
    : QWidget(parent), m_job(job), m_clock(std::move(clock)) {
    // The area outside the rounded glass shape stays see-through instead of being filled with the
    // window colour.
    setAttribute(Qt::WA_TranslucentBackground);
    setMaximumWidth(maxWidth);
    // Maximum horizontally: the card never grows past its size hint, which follows the text and is
    // capped at maxWidth; its height stays fixed.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(8);

    m_spinner = new PhyllotaxisSpinner(14, this, m_clock);
    m_mark = new SymbolView(QStringLiteral("checkmark.circle.fill"), 14, DT::green, this);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    row->addWidget(m_mark, 0, Qt::AlignVCenter);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    lines->setContentsMargins(0, 0, 0, 0);
    m_title = new Eliding(this);
    m_title->setFont(Typography::font(TextStyle::caption2));
    Theme::setTextColor(m_title, DT::text);
    m_status = new Eliding(this);
    m_status->setFont(Typography::system(10));
    lines->addWidget(m_title);
    lines->addWidget(m_status);
    row->addLayout(lines, 1);

    m_cancel = new QToolButton(this);
    m_cancel->setIcon(Icons::icon(QStringLiteral("xmark.circle.fill"), 13, DT::textDim));
    m_cancel->setIconSize(QSize(15, 15));
    m_cancel->setAutoRaise(true);
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_cancel->setToolTip(QStringLiteral("Cancel"));
    m_cancel->setAccessibleName(QStringLiteral("Cancel"));
    m_cancel->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; "
                       "padding: 0px; }"));
    row->addSpacing(4);
    row->addWidget(m_cancel, 0, Qt::AlignVCenter);
    // Reads m_job when clicked, so the id is that of the latest job given to setJob.
    connect(m_cancel, &QToolButton::clicked, this, [this] { emit cancelRequested(m_job.id); });

    connect(&ticker, &SecondTicker::ticked, this, [this] {
        // Finished or failed cards ignore the beat; their status line changes only through setJob.
        if (m_job.isRunning()) refreshStatusLine();
    });
    refresh();
}

void JobCard::setJob(const GenJob& job) {
    // A job resent unchanged leaves the labels, geometry and paint alone.
    if (job == m_job) return;
    m_job = job;
    refresh();
}

QString JobCard::titleText() const {
    return m_title->text();
}

QString JobCard::statusText() const {
    return m_status->text();
}

QString JobCard::statusHelp() const {
    return m_status->toolTip();
}

void JobCard::refresh() {
    const bool running = m_job.isRunning();
    m_spinner->setVisible(running);
    m_mark->setVisible(!running);
    if (m_job.status == GenJob::Status::done) {
        m_mark->setSymbol(QStringLiteral("checkmark.circle.fill"));
        m_mark->setColor(DT::green);
    } else if (m_job.status == GenJob::Status::failed) {
        m_mark->setSymbol(QStringLiteral("xmark.octagon.fill"));
        m_mark->setColor(DT::orange);
    }
    m_title->setText(GenQueue::title(m_job));
    m_cancel->setVisible(GenQueue::canCancel(m_job));
    refreshStatusLine();
    // The title can change length, and with it the card's width hint; update() repaints the
    // border, whose colour follows the running state.
    updateGeometry();
    update();
}

void JobCard::refreshStatusLine() {
    const GenQueue::StatusLine line = GenQueue::statusLine(m_job, m_clock->now());
    QColor colour = DT::textDim;
    if (line.tone == GenQueue::StatusLine::Tone::accent) colour = DT::accent;
    if (line.tone == GenQueue::StatusLine::Tone::failed) colour = DT::orange;
    Theme::setTextColor(m_status, colour);
    // Only a change of length triggers relayout. A status moving from 9 to 10 characters asks for
    // a new width, while one that keeps 9 characters does not.
    const bool widthChanges = line.text.size() != m_status->text().size();
    m_status->setText(line.text);
    // Hover help appears only on a failed card, where the reason may be cut short by the elision.
    m_status->setToolTip(m_job.status == GenJob::Status::failed ? line.text : QString());
    if (widthChanges) updateGeometry();
}

void JobCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    const Shape shape = Shape::rounded(cornerRadius);
    Glass::paintBG(p, box, shape);
    // The border is half-transparent accent while running and the plain stroke colour otherwise.
    Glass::paintInnerBorder(p, box, shape,
                            m_job.isRunning() ? DT::alpha(DT::accent, 0.5) : DT::stroke, 1);
}

}  // namespace kelmora
