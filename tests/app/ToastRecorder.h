#pragma once
// Records every toast a window shows (toasts may clear at once on a hand-driven clock, so tests
// read what was shown rather than what is showing).

#include <QObject>
#include <QStringList>

#include "app/window/ToastState.h"

namespace kelmora::test {

struct ToastRecorder {
    QStringList shown;
    explicit ToastRecorder(ToastState& toast) {
        QObject::connect(&toast, &ToastState::toastChanged, &toast, [this, &toast] {
            if (toast.toast()) shown.append(*toast.toast());
        });
    }
};

}  // namespace kelmora::test
