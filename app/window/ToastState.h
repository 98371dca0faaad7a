#pragma once
// The window's one channel for results and errors: one message at the top centre, shown for
// four seconds and replaced at once by any newer one.

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "kit/Clock.h"

namespace kelmora {

class ToastState : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<QString> toast READ toast NOTIFY toastChanged)

public:
    // How long a toast stays when no newer one replaces it.
    static constexpr std::chrono::milliseconds duration{4000};

    explicit ToastState(std::shared_ptr<Clock> clock, QObject* parent = nullptr);

    const std::optional<QString>& toast() const { return m_toast; }
    // Shows the text at once; it is cleared by its own timer only, unless a newer message came.
    void showToast(const QString& text);

signals:
    void toastChanged();

private:
    QCoro::Task<> expire(quint64 serial);
    void setToast(std::optional<QString> text);

    std::shared_ptr<Clock> m_clock;
    std::optional<QString> m_toast;
    // Counts the messages shown, so only the latest one's timer clears the toast, even when the
    // same words are shown twice.
    quint64 m_serial = 0;
};

}  // namespace kelmora
