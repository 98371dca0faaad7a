/*
 * Copies a chosen audio file into the selected project's folder through AudioLibrary, and turns a
 * music path into the label shown for it.
 */
#include "TimelineMusic.h"

#include <QFileInfo>

#include "app/audio/AudioLibrary.h"
#include "kit/ProjectFolder.h"

namespace kelmora::TimelineMusic {

std::optional<QString> copyIntoProject(const QString& chosen, const QString& project) {
    const auto folder = ProjectFolder::current(project);
    // With no project folder or an empty path, nothing is copied and there is no result.
    if (!folder || chosen.isEmpty()) return std::nullopt;
    return AudioLibrary::copyInput(chosen, *folder, prefix, QStringLiteral("mp3"));
}

QString label(const std::optional<QString>& music, const QString& fallback) {
    // Missing or empty music gives the fallback; otherwise only the file name is returned.
    if (!music || music->isEmpty()) return fallback;
    return QFileInfo(*music).fileName();
}

}  // namespace kelmora::TimelineMusic
