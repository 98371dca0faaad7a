/*
 * Shows the generation queue as a right-aligned column of job cards with a Clear button beneath
 * them, fading and sliding in while the queue holds jobs. sync runs at construction and on every
 * genQueueChanged. It matches cards to the first GenQueue::shownCards jobs by id: it updates
 * existing cards, creates missing ones, and removes and deletes cards whose jobs are no longer
 * shown. The OverlayFade calls place on each step, which shifts the content widget down by the
 * fade offset. Clear calls GenQueue's clearFinished, and a card's cancel request goes to
 * GenQueue::requestCancel with the window's engine.
 */
#include "QueueOverlay.h"

#include <QAbstractButton>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "GenQueue.h"
#include "GenerationState.h"
#include "JobCard.h"
#include "OverlayFade.h"
#include "SecondTicker.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Typography.h"
#include "app/window/WindowContext.h"

namespace kelmora {

namespace {

// "Clear": caption-2 text in the dim colour on a glass capsule with a hairline.
class ClearButton : public QAbstractButton {
public:
    explicit ClearButton(QWidget* parent) : QAbstractButton(parent) {
        setText(QStringLiteral("Clear"));
        setFont(Typography::font(TextStyle::caption2));
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("Clear"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Repaints on press and on release, so the pressed shrink appears and disappears at once.
        connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
        connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
    }
    QSize sizeHint() const override {
        const QFontMetrics fm(font());
        // Pads the text by 10 pixels on each side and 4 above and below.
        return {fm.horizontalAdvance(text()) + 20, fm.height() + 8};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Shrinks to 94 % while pressed, like every button of the studio.
        if (isDown()) {
            const QPointF c = QRectF(rect()).center();
            p.translate(c);
            p.scale(0.94, 0.94);
            p.translate(-c);
        }
        // Background and hairline are painted after the scaling, so they shrink together with the
        // text.
        Glass::paintBG(p, rect(), Shape::capsule());
        Glass::paintInnerBorder(p, rect(), Shape::capsule(), DT::stroke, 1);
        p.setPen(DT::textDim);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

}  // namespace

QueueOverlay::QueueOverlay(WindowContext& context, QWidget* parent, SecondTicker* ticker)
    : QWidget(parent),
      m_context(context),
      m_ticker(ticker ? ticker : &SecondTicker::shared(context.state.generation())) {
    setAttribute(Qt::WA_TranslucentBackground);
    m_content = new QWidget(this);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(spacing);
    m_column->setAlignment(Qt::AlignTop | Qt::AlignRight);

    m_clear = new ClearButton(m_content);
    // Clear is added first and sync inserts cards at indices from 0 upward, so the button always
    // stays below the cards.
    m_column->addWidget(m_clear, 0, Qt::AlignRight);
    connect(m_clear, &QAbstractButton::clicked, this,
            [this] { GenQueue::forWindow(m_context).clearFinished(); });

    // place runs on each fade step so that the content follows the slide offset.
    m_fade = new OverlayFade(this, slideDistance, [this] { place(); });

    connect(&context.state.generation(), &GenerationState::genQueueChanged, this,
            &QueueOverlay::sync);
    sync();
    settle();
}

// Walks the layout in order and skips the Clear button, so the cards come back top to bottom.
QList<JobCard*> QueueOverlay::cards() const {
    QList<JobCard*> out;
    for (int i = 0; i < m_column->count(); ++i)
        if (auto* card = qobject_cast<JobCard*>(m_column->itemAt(i)->widget())) out.append(card);
    return out;
}

void QueueOverlay::sync() {
    const QList<GenJob>& queue = m_context.state.generation().genQueue();
    const QList<GenJob> shown = queue.mid(0, GenQueue::shownCards);

    // QPointer values turn null if a card is destroyed elsewhere, and the removal loop skips those
    // entries.
    QHash<QUuid, QPointer<JobCard>> kept;
    for (int i = 0; i < shown.size(); ++i) {
        const GenJob& job = shown.at(i);
        JobCard* card = m_cards.value(job.id);
        if (!card) {
            card = new JobCard(job, m_context.app.sharedClock(), *m_ticker, m_content);
            connect(card, &JobCard::cancelRequested, this,
                    [this] { GenQueue::requestCancel(m_context.engine()); });
        } else {
            card->setJob(job);
        }
        // Taking the card out and inserting it at i moves it to its queue position, so the column
        // order follows the queue order.
        m_column->removeWidget(card);
        m_column->insertWidget(i, card, 0, Qt::AlignRight);
        kept.insert(job.id, card);
    }
    for (auto it = m_cards.begin(); it != m_cards.end(); ++it) {
        JobCard* gone = it.value();
        if (kept.contains(it.key()) || !gone) continue;
        m_column->removeWidget(gone);
        // Hidden at once, because deleteLater destroys the card only when control returns to the
        // event loop.
        gone->hide();
        gone->deleteLater();
    }
    m_cards = kept;

    // Clear shows while any job in the whole queue is finished, not only among the shown cards.
    m_clear->setVisible(GenQueue::hasFinished(queue));
    // The layout is activated now so that the content's sizeHint already counts the new cards when
    // place runs.
    m_column->activate();
    updateGeometry();
    place();
    // The overlay is presented while the queue holds any job, shown or not.
    m_fade->present(!queue.isEmpty());
}

void QueueOverlay::settle() {
    m_fade->settle();
}

bool QueueOverlay::isPresented() const {
    return m_fade->presented();
}

QSize QueueOverlay::sizeHint() const {
    return m_content->sizeHint();
}

void QueueOverlay::resizeEvent(QResizeEvent*) {
    place();
}

void QueueOverlay::place() {
    const QSize hint = m_content->sizeHint();
    // The content spans the overlay's width and at least its own hint height, moved down by the
    // rounded offset. An offset of 7.6, for example, puts its top at y 8.
    m_content->setGeometry(0, int(std::round(m_fade->offset())), width(),
                           std::max(hint.height(), height()));
}

}  // namespace kelmora
