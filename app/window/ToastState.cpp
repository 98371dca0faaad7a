/*
 * Holds the current toast text. Each showToast bumps a serial and starts an expire coroutine;
 * after the duration, only the coroutine whose serial is still the latest clears the text.
 */
#include "ToastState.h"

#include <QPointer>

namespace kelmora {

ToastState::ToastState(std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), m_clock(std::move(clock)) {}

void ToastState::showToast(const QString& text) {
    setToast(text);
    expire(++m_serial);
}

QCoro::Task<> ToastState::expire(quint64 serial) {
    QPointer<ToastState> self(this);
    auto clock = m_clock;
    co_await clock->sleep(duration);
    if (self && self->m_serial == serial) self->setToast(std::nullopt);
}

void ToastState::setToast(std::optional<QString> text) {
    if (m_toast == text) return;
    m_toast = std::move(text);
    emit toastChanged();
}

}  // namespace kelmora
