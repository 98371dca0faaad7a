#pragma once
// A wait for the next of something that may happen any number of times: `watch` connects the
// signals to wait for on the receiver it is handed, each calling `done`; the wait ends at the
// first call and resumes once however often `done` is called before it does (a waited-on
// signal that fires twice in one turn must not resume it twice). The connections last as long
// as the wait: they go with the receiver when it ends.
//
//     co_await waitOnce([&](QObject* receiver, std::function<void()> done) {
//         QObject::connect(context, &AppContext::outputFolderReleased, receiver, done);
//     });

#include <QObject>
#include <functional>

#include <qcoro/qcorotask.h>

namespace kelmora {

QCoro::Task<> waitOnce(std::function<void(QObject* receiver, std::function<void()> done)> watch);

}  // namespace kelmora
