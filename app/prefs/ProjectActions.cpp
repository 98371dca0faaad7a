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

std::optional<QString> add(WindowContext& context, PrefsState& state) {
    const std::optional<ProjectName::Plan> plan = ProjectName::plan(state.newProject());
    if (!plan) return std::nullopt;
    if (plan->refusal) return plan->refusal;
    const QDir root(AppPaths::projectsRoot());
    const QString name = ProjectName::existingFolder(
        plan->folder, root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden));
    const QString folder = root.absoluteFilePath(name);
    const QString cannotMake = QStringLiteral("Couldn't create the folder “%1”.").arg(name);
    // The cleaned name holds no separators and no dots at its ends; the check keeps it so.
    if (QFileInfo(folder).absolutePath() != root.absolutePath() || name.startsWith(u'.'))
        return cannotMake;
    // A project is selected only once its folder is there: a name it cannot hold would
    // otherwise read as selected and fail at the next Generate.
    if (!root.mkpath(name) || !QFileInfo(folder).isDir()) return cannotMake;
    choose(context, name);
    state.setNewProject(QString());
    return std::nullopt;
}

void choose(WindowContext& context, const QString& name) {
    context.chooseProject(name);
}

}  // namespace kelmora::ProjectActions
