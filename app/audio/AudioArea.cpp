/*
 * Registers AudioView as the widget the audio workspace creates for its window.
 */
#include "AudioArea.h"

#include "AudioView.h"

namespace kelmora {

void registerAudio(ViewRegistry& registry) {
    registry.addWorkspace(AppMode::audio, [](WindowContext& context, QWidget* parent) -> QWidget* {
        return new AudioView(context, parent);
    });
}

}  // namespace kelmora
