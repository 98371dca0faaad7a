#pragma once
// Two projects and a slow engine: where the tests of work that goes on in the engine while the
// user moves to another project start. The window is built on a slow stand-in (its `workMs`);
// this puts two projects on disk beside it, the one the work starts in chosen.
//
//     WindowFixture w(false, StandinEngine::Options{.workMs = 1000});
//     TwoProjects projects(w, "Shoot");   // "Shoot" chosen, "Other" beside it

#include <QDir>
#include <QString>
#include <functional>

#include "Coro.h"
#include "WindowFixture.h"
#include "app/prefs/ProjectActions.h"
#include "kit/AppPaths.h"
#include "kit/StudioModel.h"

namespace kelmora::test {

struct TwoProjects {
    // The folder that holds the projects.
    QString root;
    // Where the work starts: chosen, its history read.
    QString first;
    // The project the user moves to meanwhile.
    QString other = QStringLiteral("Other");

    // `firstName`: the project to start in, chosen as the projects panel chooses it; none keeps
    // the one chosen now. `fillOther`: what `other` is to hold, made while it is the studio's
    // project; none leaves it an empty folder.
    explicit TwoProjects(WindowFixture& w, const QString& firstName = {},
                         const std::function<void()>& fillOther = {})
        : root(AppPaths::projectsRoot()) {
        StudioModel& model = w.view().model();
        first = firstName.isEmpty() ? model.selectedProject() : firstName;
        QDir().mkpath(QDir(root).filePath(first));
        QDir().mkpath(QDir(root).filePath(other));
        if (fillOther) {
            model.setSelectedProject(other);
            fillOther();
            model.setSelectedProject(first);
        }
        run(model.refresh());
        if (!firstName.isEmpty()) ProjectActions::choose(w.context(), first);
    }
};

}  // namespace kelmora::test
