#include "QueueOverlay.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "GenQueue.h"
#include "GenerationState.h"
#include "JobCard.h"
#include "SecondTicker.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/LiftEffect.h"
#include "app/design/Spring.h"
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
    }
    QSize sizeHint() const override {
        const QFontMetrics fm(font());
        return {fm.horizontalAdvance(text()) + 20, fm.height() + 8};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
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
    PressableStyle(0.94).apply(m_clear);
    m_column->addWidget(m_clear, 0, Qt::AlignRight);
    connect(m_clear, &QAbstractButton::clicked, this,
            [this] { GenQueue::forWindow(m_context).clearFinished(); });

    m_fade = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(m_fade);
    // Queue changes move on the studio's list spring: response 0.5 s, no overshoot.
    m_motion = new SpringAnimation(0.5, 1.0, this);
    m_motion->jumpTo({0.0, -slideDistance});
    connect(m_motion, &SpringAnimation::frame, this, [this] {
        m_fade->setOpacity(std::clamp(m_motion->value(0), 0.0, 1.0));
        place();
    });
    connect(m_motion, &SpringAnimation::finished, this, [this] {
        if (!m_presented) hide();
    });
    m_fade->setOpacity(0);
    hide();

    connect(&context.state.generation(), &GenerationState::genQueueChanged, this,
            &QueueOverlay::sync);
    sync();
    settle();
}

QList<JobCard*> QueueOverlay::cards() const {
    QList<JobCard*> out;
    for (int i = 0; i < m_column->count(); ++i)
        if (auto* card = qobject_cast<JobCard*>(m_column->itemAt(i)->widget())) out.append(card);
    return out;
}

void QueueOverlay::sync() {
    const QList<GenJob>& queue = m_context.state.generation().genQueue();
    const QList<GenJob> shown = queue.mid(0, GenQueue::shownCards);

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
        m_column->removeWidget(card);
        m_column->insertWidget(i, card, 0, Qt::AlignRight);
        kept.insert(job.id, card);
    }
    for (auto it = m_cards.begin(); it != m_cards.end(); ++it) {
        JobCard* gone = it.value();
        if (kept.contains(it.key()) || !gone) continue;
        m_column->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    m_cards = kept;

    m_clear->setVisible(GenQueue::hasFinished(queue));
    m_column->activate();
    updateGeometry();
    place();
    present(!queue.isEmpty());
}

void QueueOverlay::present(bool show) {
    if (show == m_presented) return;
    m_presented = show;
    if (show) QWidget::show();
    m_motion->animateTo({show ? 1.0 : 0.0, show ? 0.0 : -slideDistance});
}

void QueueOverlay::settle() {
    m_motion->jumpTo({m_presented ? 1.0 : 0.0, m_presented ? 0.0 : -slideDistance});
    m_fade->setOpacity(m_presented ? 1.0 : 0.0);
    setVisible(m_presented);
    place();
}

QSize QueueOverlay::sizeHint() const {
    return m_content->sizeHint();
}

void QueueOverlay::resizeEvent(QResizeEvent*) {
    place();
}

void QueueOverlay::place() {
    const QSize hint = m_content->sizeHint();
    m_content->setGeometry(0, int(std::round(m_motion->value(1))), width(),
                           std::max(hint.height(), height()));
}

}  // namespace kelmora
