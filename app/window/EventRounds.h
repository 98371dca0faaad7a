#pragma once
// Work put off past the window's next round of posted events.

#include <QMetaObject>
#include <QObject>
#include <utility>

namespace kelmora {

// Calls `f` on `context`'s thread in the round of posted events after the next one. The next
// round already holds what the current event asked for (its repaint among them); `f` comes after
// the event loop has been round once more, so the two never run back to back in one stretch of
// the window's thread. Nothing is called once `context` is gone.
template <class Function>
void afterNextRound(QObject* context, Function f) {
    QMetaObject::invokeMethod(
        context,
        [context, f = std::move(f)]() mutable {
            QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

}  // namespace kelmora
