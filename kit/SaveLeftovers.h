#pragma once
// What a writer killed half-way through a save leaves behind. QSaveFile writes into
// "<file>.XXXXXX" (six letters or digits) beside the file and renames it over the file only when
// everything was written; a process killed meanwhile leaves that temporary for good. These
// remove such temporaries the next time their folder is written.

#include <QString>
#include <QStringList>
#include <chrono>

namespace kelmora {

struct SaveLeftovers {
    // Removes the temporaries of `fileName` in `folder` last changed at least `olderThan` ago
    // (a younger one may still be written by another process). Regular files only. Returns how
    // many were removed.
    static int remove(const QString& folder, const QString& fileName,
                      std::chrono::seconds olderThan);
    // The same for every file name in `fileNames`.
    static int remove(const QString& folder, const QStringList& fileNames,
                      std::chrono::seconds olderThan);

    // How long a temporary of a file written without a lock is left alone.
    static constexpr std::chrono::seconds unlockedAge{60};
};

}  // namespace kelmora
