#pragma once
// Compare-and-emit for observable QObjects: every observable property is a Q_PROPERTY with a
// NOTIFY signal, and its setter goes through setIfChanged so that views are told only about real
// changes.
//
//     void StudioModel::setPrompt(const QString& v) {
//         kelmora::setIfChanged(this, m_prompt, v, &StudioModel::promptChanged);
//     }

#include <utility>

namespace kelmora {

template <class Owner, class Field, class Value, class Signal>
bool setIfChanged(Owner* owner, Field& field, Value&& value, Signal signal) {
    if (field == value) return false;
    field = std::forward<Value>(value);
    Q_EMIT(owner->*signal)();
    return true;
}

}  // namespace kelmora
