#pragma once
// The job queue on the canvas: the newest four jobs as cards, newest on top, aligned to the
// trailing edge, and a "Clear" button below them while any job of the queue has finished. It
// slides in from the top with a fade when the queue stops being empty and leaves the same way.
// The canvas area places it (top right of the stage); it sizes itself to its cards.
//
//     auto* queue = new QueueOverlay(context, stage);   // follows the window's queue

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

namespace kelmora {

class JobCard;
class SecondTicker;
class OverlayFade;
struct WindowContext;

class QueueOverlay : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 6;
    // How far the overlay travels while it slides in or out.
    static constexpr qreal slideDistance = 16;

    // `ticker` null: the window's shared ticker.
    QueueOverlay(WindowContext& context, QWidget* parent = nullptr, SecondTicker* ticker = nullptr);

    // The cards shown, newest first.
    QList<JobCard*> cards() const;
    QAbstractButton* clearButton() const { return m_clear; }
    // True while the queue holds a job (the overlay is shown or sliding in).
    bool isPresented() const;
    // Ends the slide at once.
    void settle();

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void sync();
    void place();

    WindowContext& m_context;
    SecondTicker* m_ticker;
    QWidget* m_content;
    QVBoxLayout* m_column;
    QAbstractButton* m_clear;
    QHash<QUuid, QPointer<JobCard>> m_cards;
    OverlayFade* m_fade;
};

}  // namespace kelmora
