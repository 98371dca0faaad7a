#pragma once
// Running coroutines from a test body: run(task) drives the event loop until the task ends and
// returns its value (or rethrows its exception).

#include <exception>
#include <optional>

#include <qcoro/qcorotask.h>

namespace kelmora::test {

namespace detail {
// QCoro::waitFor never returns when the task throws (its loop is quit only after a value), so
// the task runs inside a wrapper that keeps the exception for the caller.
template <class T>
QCoro::Task<> capture(QCoro::Task<T> task, std::optional<T>& value, std::exception_ptr& error) {
    try {
        value.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
}
inline QCoro::Task<> capture(QCoro::Task<> task, std::exception_ptr& error) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
}
}  // namespace detail

template <class T>
T run(QCoro::Task<T>&& task) {
    std::optional<T> value;
    std::exception_ptr error;
    QCoro::waitFor(detail::capture(std::move(task), value, error));
    if (error) std::rethrow_exception(error);
    return std::move(*value);
}
inline void run(QCoro::Task<>&& task) {
    std::exception_ptr error;
    QCoro::waitFor(detail::capture(std::move(task), error));
    if (error) std::rethrow_exception(error);
}

}  // namespace kelmora::test
