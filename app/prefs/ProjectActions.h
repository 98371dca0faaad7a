#pragma once
// Creating and choosing projects (the projects panel, the "New project…" alert). A new
// project's name is cleaned the way the studio files images (ProjectName::sanitize) before
// anything is made, so the folder created, the project selected and the folder its images go
// to are one and the same, and it is always directly inside the projects root.

#include <QString>
#include <optional>

namespace kelmora {

class PrefsState;
struct WindowContext;

namespace ProjectActions {

// The folder a typed name makes: nothing for a blank name, else the cleaned name.
std::optional<QString> folderName(const QString& typed);

// Creates (when missing) and selects the project named by `state.newProject()`, then empties
// the field. A blank name does nothing and keeps the text. A name the file system cannot hold,
// or a folder that cannot be made, selects nothing and keeps the text: the answer says why.
std::optional<QString> add(WindowContext& context, PrefsState& state);

// Makes `name` the current project and features its newest image, fitted to the canvas once
// the project's history is read.
void choose(WindowContext& context, const QString& name);

}  // namespace ProjectActions

}  // namespace kelmora
