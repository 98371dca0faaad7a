/*
 * Sets the application identity and resolves the studio's folders on disk.
 * setUpApplicationIdentity has to run before any QSettings is read, because the
 * default-constructed QSettings used here take their file from the names and format it sets.
 */
#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "SaveLeftovers.h"

namespace kelmora {

void AppPaths::setUpApplicationIdentity() {
    QCoreApplication::setOrganizationName(QStringLiteral("Kelmora"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("kelmora.studio"));
    QCoreApplication::setApplicationName(QStringLiteral("KelmoraStudio"));
    QSettings::setDefaultFormat(QSettings::NativeFormat);
    // A studio killed while it saved its settings left the temporary behind.
    const QFileInfo settings(QSettings().fileName());
    SaveLeftovers::remove(settings.absolutePath(), settings.fileName(), SaveLeftovers::unlockedAge);
}

QString AppPaths::supportDir() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Used when Qt reports no writable data location.
    if (base.isEmpty()) base = QDir::home().filePath(QStringLiteral(".local/share"));
    const QString dir = QDir(base).filePath(QStringLiteral("KelmoraPhotoStudio"));
    // The result of mkpath is not checked; the path is returned in either case.
    QDir().mkpath(dir);
    return dir;
}

QString AppPaths::projectsRoot() {
    // An empty or missing setting falls through to the environment variable and then to the
    // support folder.
    QString root = QSettings().value(outputRootKey).toString();
    if (root.isEmpty()) {
        const QString env = qEnvironmentVariable("KELMORA_ROOT");
        root = env.isEmpty() ? QDir(supportDir()).filePath(QStringLiteral("projects"))
                             : QDir(env).filePath(QStringLiteral("projects"));
    }
    QDir().mkpath(root);
    return root;
}

}  // namespace kelmora
