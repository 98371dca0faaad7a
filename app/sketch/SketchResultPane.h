#pragma once
// The square on the right of the sketch editor that shows the render: the placeholder
// ("sparkles", "Your render appears here"), and while a render runs "Refining…" with how long it
// takes.

#include "EditorResultPane.h"

namespace kelmora {

class SketchResultPane : public EditorResultPane {
    Q_OBJECT
public:
    static inline const QString placeholderText = QStringLiteral("Your render appears here");
    static inline const QString busyTitle = QStringLiteral("Refining…");
    static inline const QString busyDetail =
        QStringLiteral("ControlNet render — this takes a few minutes");

    explicit SketchResultPane(QWidget* parent = nullptr)
        : EditorResultPane({QStringLiteral("sketchResult"), QStringLiteral("sparkles"),
                            placeholderText, busyTitle, busyDetail},
                           parent) {}
};

}  // namespace kelmora
