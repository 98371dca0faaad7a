#pragma once
// Where the studio keeps its files. Resolved afresh on every call; nothing is cached.

#include <QString>

namespace kelmora {

struct AppPaths {
    // Organisation and application names used by QSettings and the standard locations. Called
    // once by the executable and by the test main before anything reads a setting.
    static void setUpApplicationIdentity();

    // <XDG data folder>/KelmoraPhotoStudio (~/.local/share/KelmoraPhotoStudio), created on
    // demand; never fails.
    static QString supportDir();

    // The "outputRoot" setting when set; else $KELMORA_ROOT/projects; else
    // supportDir()/projects. Created on demand; never fails.
    static QString projectsRoot();

    static inline const QString outputRootKey = QStringLiteral("outputRoot");
};

}  // namespace kelmora
