#pragma once
// Running coroutines from a test body: run(task) drives the event loop until the task ends and
// returns its value (or rethrows its exception).

#include <qcoro/qcorotask.h>

namespace kelmora::test {

template <class T>
T run(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}
inline void run(QCoro::Task<>&& task) { QCoro::waitFor(std::move(task)); }

}  // namespace kelmora::test
