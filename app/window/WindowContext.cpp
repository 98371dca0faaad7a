#include "WindowContext.h"

#include <QFileInfo>

#include "engine/installer/EngineProcess.h"
#include "kit/TextTrim.h"

namespace kelmora {

void WindowContext::startEngine() const {
    engineProcess.startEngine();
}

QString WindowContext::offlineText() const {
    if (QFileInfo::exists(engineProcess.resolvedEnginePath()))
        return QStringLiteral("The engine is offline — start it from the banner on Home.");
    return QStringLiteral(
        "Set up the local engine first — use the banner on Home (one-time install).");
}

void WindowContext::enterStudio(std::optional<LeftPanel> panel, bool generate) const {
    if (panel) {
        state.workspace().setLeftPanel(*panel);
        state.workspace().setShowLeftPanel(true);
    }
    state.workspace().setShowHome(false);
    if (!generate) return;
    // Only spaces and tabs count as blank here; a prompt of line breaks still runs.
    if (!text::trimSpaces(model().prompt()).isEmpty()) WindowActions::call(actions.runGenerate);
}

}  // namespace kelmora
