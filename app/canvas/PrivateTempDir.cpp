#include "PrivateTempDir.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <sys/stat.h>
#include <unistd.h>

namespace kelmora::PrivateTempDir {

namespace {

// A real folder (a link is not followed), owned by us, closed to everybody else. A folder of
// ours that others may enter is closed; anything else is refused.
bool makePrivate(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0) return false;
    if (::lstat(native.constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

}  // namespace

std::optional<QString> in(const QString& base, const QString& name) {
    if (base.isEmpty() || name.isEmpty()) return std::nullopt;
    const QString path = QDir(base).filePath(name);
    // Made private from the start, so there is no moment in which it is open to others. A
    // folder that is already there is checked instead.
    QDir().mkdir(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!makePrivate(path)) return std::nullopt;
    return path;
}

std::optional<QString> path() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        if (auto dir = in(runtime, QStringLiteral("kelmora"))) return dir;
    return in(QDir::tempPath(), QStringLiteral("kelmora-%1").arg(::getuid()));
}

std::optional<QString> writeNew(const QString& folder, const QString& nameTemplate,
                                const QByteArray& bytes) {
    QTemporaryFile file(QDir(folder).filePath(nameTemplate));
    file.setAutoRemove(false);
    // QTemporaryFile creates the file exclusively (O_EXCL) with mode 0600.
    if (!file.open()) return std::nullopt;
    const QString name = file.fileName();
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        QFile::remove(name);
        return std::nullopt;
    }
    return name;
}

}  // namespace kelmora::PrivateTempDir
