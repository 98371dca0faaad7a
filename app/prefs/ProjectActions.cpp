#include "ProjectActions.h"

#include <QDir>
#include <QFileInfo>

#include "PrefsState.h"
#include "app/window/WindowContext.h"
#include "kit/AppPaths.h"
#include "kit/ProjectName.h"

namespace kelmora::ProjectActions {

std::optional<QString> folderName(const QString& typed) {
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return ProjectName::sanitize(trimmed);
}

bool add(WindowContext& context, PrefsState& state) {
    const std::optional<QString> name = folderName(state.newProject());
    if (!name) return false;
    const QDir root(AppPaths::projectsRoot());
    const QString folder = root.absoluteFilePath(*name);
    // The cleaned name holds no separators and no dots at its ends; the check keeps it so.
    if (QFileInfo(folder).absolutePath() != root.absolutePath() || name->startsWith(u'.'))
        return false;
    // A folder that cannot be made shows up as an empty project; the images then report it.
    root.mkpath(*name);
    StudioModel& model = context.model();
    model.setSelectedProject(*name);
    model.refresh();
    context.state.canvas().setFeaturedID(std::nullopt);
    state.setNewProject(QString());
    return true;
}

void choose(WindowContext& context, const QString& name) {
    StudioModel& model = context.model();
    model.setSelectedProject(name);
    model.refresh();
    context.state.canvas().setFeaturedID(std::nullopt);
}

}  // namespace kelmora::ProjectActions
