#pragma once
// One card of the job queue on the canvas: a status mark (a spinner while running, a green
// check once done, an orange mark once failed), the job's title and status line, and for a
// running job on a local engine model a Cancel button. A running card's seconds move on each
// beat of the window's SecondTicker.
//
//     auto* card = new JobCard(job, clock, SecondTicker::shared(generation), this);
//     connect(card, &JobCard::cancelRequested, this, [&engine] { GenQueue::requestCancel(engine);
//     });

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/design/GenJob.h"
#include "kit/Clock.h"

class QLabel;
class QToolButton;

namespace kelmora {

class SecondTicker;
class SymbolView;
class PhyllotaxisSpinner;

class JobCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int maxWidth = 280;
    static constexpr qreal cornerRadius = 10;

    JobCard(const GenJob& job, std::shared_ptr<Clock> clock, SecondTicker& ticker,
            QWidget* parent = nullptr);

    const GenJob& job() const { return m_job; }
    void setJob(const GenJob& job);

    // What the two lines say right now (for tests and the accessibility text).
    QString titleText() const;
    QString statusText() const;
    // The full status text shown as hover help on a failed card; empty otherwise.
    QString statusHelp() const;
    QToolButton* cancelButton() const { return m_cancel; }

signals:
    void cancelRequested(const QUuid& id);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();
    void refreshStatusLine();

    GenJob m_job;
    std::shared_ptr<Clock> m_clock;
    PhyllotaxisSpinner* m_spinner;
    SymbolView* m_mark;
    QLabel* m_title;
    QLabel* m_status;
    QToolButton* m_cancel;
};

}  // namespace kelmora
