#pragma once
// Follows some of the current studio model's signals. The model is replaced whole when the
// output folder changes; the watch then moves its connections to the new model and calls the
// callback once, so a view always shows the model the window works on.
//
//     ModelWatch::connect(context.app, this,
//                         {&StudioModel::widthChanged, &StudioModel::heightChanged},
//                         [this] { refresh(); });

#include <QObject>
#include <functional>
#include <initializer_list>

#include "kit/StudioModel.h"

namespace kelmora {

class AppContext;

namespace ModelWatch {

using Signal = void (StudioModel::*)();

// Calls `changed` for each of the `sources` signals of the current model, and once after a
// replacement, for as long as `receiver` lives.
void connect(AppContext& app, QObject* receiver, std::initializer_list<Signal> sources,
             std::function<void()> changed);

}  // namespace ModelWatch
}  // namespace kelmora
