#pragma once
// Shows a file in the desktop's file manager, selected: through the file manager's standard
// D-Bus service when the desktop offers one, else by opening the file's folder.

#include <QString>

namespace kelmora::FileReveal {

// Returns at once; a file manager that does not answer is replaced by opening the folder.
void reveal(const QString& path);

}  // namespace kelmora::FileReveal
