#pragma once
// The area on the right of the inpaint editor that shows the latest edit: the placeholder
// ("wand.and.stars", "Your edit appears here"), and while the edit runs "Inpainting…".

#include "app/sketch/EditorResultPane.h"

namespace kelmora {

class InpaintResultPane : public EditorResultPane {
    Q_OBJECT
public:
    static inline const QString placeholderText = QStringLiteral("Your edit appears here");
    static inline const QString busyText = QStringLiteral("Inpainting…");

    explicit InpaintResultPane(QWidget* parent = nullptr)
        : EditorResultPane({QStringLiteral("inpaintResult"), QStringLiteral("wand.and.stars"),
                            placeholderText, busyText, std::nullopt},
                           parent) {}
};

}  // namespace kelmora
