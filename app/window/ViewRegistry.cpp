/*
 * Answers lookups in the registered entry lists, returning a pointer to the matching factory, or
 * null when nothing matches.
 */
#include "ViewRegistry.h"

namespace kelmora {

const ViewRegistry::ViewFactory* ViewRegistry::leftPanel(LeftPanel panel, AppMode mode) const {
    const ViewFactory* any = nullptr;
    for (const LeftPanelEntry& entry : m_leftPanels) {
        if (entry.panel != panel) continue;
        if (entry.mode == mode) return &entry.make;
        // Keeps only the first entry without a mode, and an exact workspace match found later in
        // the list still wins over it.
        if (!entry.mode && !any) any = &entry.make;
    }
    return any;
}

const ViewRegistry::ViewFactory* ViewRegistry::workspace(AppMode mode) const {
    for (const WorkspaceEntry& entry : m_workspaces)
        if (entry.mode == mode) return &entry.make;
    return nullptr;
}

}  // namespace kelmora
