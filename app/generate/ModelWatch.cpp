/*
 * Binds a callback to the chosen StudioModel signals and moves the binding whenever AppContext
 * swaps the model. The connections sit in a shared list held by the lambdas, which the next bind
 * disconnects before connecting the new model.
 */
#include "ModelWatch.h"

#include <QList>
#include <memory>

#include "app/shell/AppContext.h"

namespace kelmora::ModelWatch {

void connect(AppContext& app, QObject* receiver, std::initializer_list<Signal> sources,
             std::function<void()> changed) {
    auto bound = std::make_shared<QList<QMetaObject::Connection>>();
    const QList<Signal> list(sources);
    AppContext* context = &app;
    auto bind = [context, receiver, changed, bound, list] {
        for (const auto& c : *bound) QObject::disconnect(c);
        bound->clear();
        StudioModel* model = context->model().get();
        for (Signal signal : list)
            bound->append(QObject::connect(model, signal, receiver, changed));
    };
    bind();
    // Rebinding runs before the callback, so the callback already sees the new model.
    QObject::connect(context, &AppContext::modelChanged, receiver, [bind, changed] {
        bind();
        changed();
    });
}

}  // namespace kelmora::ModelWatch
