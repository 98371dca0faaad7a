#include "engine/installer/EngineArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>

#include <unistd.h>

#include "engine/installer/EngineInstaller.h"

namespace kelmora {

namespace {

const QString kUnpackFailed = QStringLiteral("Unpacking the engine failed.");

// Runs tar to its end. Throws Err with the launch failure's description, or the unpack
// sentence when tar fails; returns its standard output.
QByteArray runTar(const QStringList& arguments) {
    QProcess tar;
    tar.setProcessChannelMode(QProcess::SeparateChannels);
    tar.start(EngineArchive::tarProgram(), arguments);
    if (!tar.waitForStarted(-1)) throw EngineInstaller::Err(tar.errorString());
    tar.closeWriteChannel();
    tar.waitForFinished(-1);
    if (tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0)
        throw EngineInstaller::Err(kUnpackFailed);
    return tar.readAllStandardOutput();
}

// The link's own text, not what it resolves to.
QString linkText(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    QByteArray buffer(4096, '\0');
    const ssize_t n = ::readlink(native.constData(), buffer.data(), size_t(buffer.size()));
    if (n < 0) return {};
    return QFile::decodeName(buffer.left(int(n)));
}

bool isInside(const QString& path, const QString& root) {
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

}  // namespace

EngineArchive::Staging::Staging(const QString& parent, const QString& prefix)
    : m_path(QDir(parent).filePath(QStringLiteral(".%1-%2").arg(
          prefix, QUuid::createUuid().toString(QUuid::WithoutBraces)))) {
    QDir().mkpath(m_path);
}

EngineArchive::Staging::~Staging() {
    QDir(m_path).removeRecursively();
}

QString EngineArchive::tarProgram() {
    for (const char* candidate : {"/usr/bin/tar", "/bin/tar"})
        if (QFileInfo(QString::fromLatin1(candidate)).isExecutable())
            return QString::fromLatin1(candidate);
    return QStringLiteral("tar");
}

QStringList EngineArchive::members(const QString& archive) {
    // --absolute-names: the names as they stand in the archive, not as tar would tidy them.
    const QByteArray listing =
        runTar({QStringLiteral("--absolute-names"), QStringLiteral("-tzf"), archive});
    QStringList names;
    for (const QByteArray& line : listing.split('\n'))
        if (!line.isEmpty()) names.append(QString::fromUtf8(line));
    return names;
}

bool EngineArchive::isSafeMemberName(const QString& name) {
    if (name.startsWith(QLatin1Char('/'))) return false;
    const QStringList parts = name.split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral(".."));
}

void EngineArchive::extract(const QString& archive, const QString& folder) {
    // Names are checked before anything is written: an archive that reaches outside its
    // folder is refused whole.
    for (const QString& name : members(archive))
        if (!isSafeMemberName(name)) throw EngineInstaller::Err(kUnpackFailed);
    runTar({QStringLiteral("-xzf"), archive, QStringLiteral("-C"), folder});
    checkLinks(folder);
}

void EngineArchive::checkLinks(const QString& root) {
    const QString cleanRoot = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    QDirIterator it(cleanRoot,
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!info.isSymLink()) continue;
        const QString text = linkText(info.filePath());
        const QString target = QDir::isAbsolutePath(text)
                                   ? QDir::cleanPath(text)
                                   : QDir::cleanPath(info.absolutePath() + QLatin1Char('/') + text);
        if (text.isEmpty() || !isInside(target, cleanRoot))
            throw EngineInstaller::Err(kUnpackFailed);
    }
}

bool EngineArchive::copyTree(const QString& from, const QString& to) {
    if (!QDir().mkpath(to)) return false;
    const QDir source(from);
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    bool ok = true;
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString target = QDir(to).filePath(source.relativeFilePath(info.filePath()));
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (info.isSymLink()) {
            const QByteArray link = QFile::encodeName(linkText(info.filePath()));
            ok = ok && ::symlink(link.constData(), QFile::encodeName(target).constData()) == 0;
        } else if (info.isDir()) {
            ok = ok && QDir().mkpath(target);
        } else {
            // A hard link costs no space; tar replaces a file by unlinking it first, so the
            // installed engine's copy is never written through.
            const bool linked = ::link(QFile::encodeName(info.filePath()).constData(),
                                       QFile::encodeName(target).constData()) == 0;
            ok = ok && (linked || QFile::copy(info.filePath(), target));
        }
    }
    return ok;
}

void EngineArchive::swapIn(const QString& staged, const QString& target) {
    const QFileInfo old(target);
    const bool hadOld = old.exists() || old.isSymLink();
    const QString aside =
        QDir(old.absolutePath())
            .filePath(QStringLiteral(".engine-old-%1")
                          .arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    if (hadOld && !QDir().rename(target, aside)) throw EngineInstaller::Err(kUnpackFailed);
    if (!QDir().rename(staged, target)) {
        if (hadOld) QDir().rename(aside, target);
        throw EngineInstaller::Err(kUnpackFailed);
    }
    if (hadOld) {
        QFileInfo asideInfo(aside);
        if (asideInfo.isSymLink() || !asideInfo.isDir())
            QFile::remove(aside);
        else
            QDir(aside).removeRecursively();
    }
}

}  // namespace kelmora
