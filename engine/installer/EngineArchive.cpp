#include "engine/installer/EngineArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUuid>
#include <algorithm>
#include <iterator>
#include <optional>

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

// Undoes tar's C quoting of a name ("engine/a\nb" with its escapes and octal bytes).
// `from` points just past the opening quote; returns the name's bytes, or none when the
// closing quote is missing.
std::optional<QByteArray> unquoteC(const QByteArray& line, qsizetype from) {
    QByteArray out;
    for (qsizetype i = from; i < line.size(); ++i) {
        const char c = line.at(i);
        if (c == '"') return out;
        if (c != '\\') {
            out.append(c);
            continue;
        }
        if (++i >= line.size()) return std::nullopt;
        const char e = line.at(i);
        if (e >= '0' && e <= '7') {
            int value = 0;
            int digits = 0;
            while (digits < 3 && i < line.size() && line.at(i) >= '0' && line.at(i) <= '7') {
                value = value * 8 + (line.at(i) - '0');
                ++i;
                ++digits;
            }
            --i;
            out.append(char(value));
            continue;
        }
        switch (e) {
            case 'a':
                out.append('\a');
                break;
            case 'b':
                out.append('\b');
                break;
            case 'f':
                out.append('\f');
                break;
            case 'n':
                out.append('\n');
                break;
            case 'r':
                out.append('\r');
                break;
            case 't':
                out.append('\t');
                break;
            case 'v':
                out.append('\v');
                break;
            default:
                out.append(e);
                break;  // \\, \", \? and anything else stand for themselves
        }
    }
    return std::nullopt;
}

// One line of "tar -tv --quoting-style=c --numeric-owner": the mode ("-rwsr-xr-x"), owner,
// size, date and time, then the quoted name (and " -> target" or " link to target"). Owners
// are numbers and dates digits, so the first quote opens the name.
std::optional<EngineArchive::Member> parseListing(const QByteArray& line) {
    const qsizetype quote = line.indexOf('"');
    if (quote < 0 || line.size() < 10 || line.indexOf(' ') != 10) return std::nullopt;
    const auto name = unquoteC(line, quote + 1);
    if (!name) return std::nullopt;
    EngineArchive::Member member;
    member.name = QString::fromUtf8(*name);
    member.type = line.at(0);
    const auto setsID = [](char c) { return c == 's' || c == 'S'; };
    member.setsID = setsID(line.at(3)) || setsID(line.at(6));
    return member;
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

QList<EngineArchive::Member> EngineArchive::members(const QString& archive) {
    QProcess tar;
    tar.setProcessChannelMode(QProcess::SeparateChannels);
    // The C locale: the listing's layout is fixed and bytes outside ASCII come as octal.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    tar.setProcessEnvironment(env);
    // --absolute-names: the names as they stand in the archive, not as tar would tidy them.
    tar.start(tarProgram(),
              {QStringLiteral("--absolute-names"), QStringLiteral("--quoting-style=c"),
               QStringLiteral("--numeric-owner"), QStringLiteral("-tvzf"), archive});
    if (!tar.waitForStarted(-1)) throw EngineInstaller::Err(tar.errorString());
    tar.closeWriteChannel();

    // Read as it comes, so an archive of millions of members is refused without holding its
    // whole listing.
    QList<Member> out;
    QByteArray pending;
    const auto refuse = [&tar] {
        tar.kill();
        tar.waitForFinished(-1);
        throw EngineInstaller::Err(kUnpackFailed);
    };
    const auto take = [&](const QByteArray& line) {
        if (line.isEmpty()) return;
        const auto member = parseListing(line);
        if (!member) refuse();
        out.append(*member);
        if (out.size() > maxMembers) refuse();
    };
    // Every whole line of `pending`; the unfinished rest stays for the next read.
    const auto takeWholeLines = [&] {
        qsizetype start = 0;
        for (qsizetype nl = pending.indexOf('\n'); nl >= 0; nl = pending.indexOf('\n', start)) {
            take(pending.mid(start, nl - start));
            start = nl + 1;
        }
        pending.remove(0, start);
    };
    while (tar.waitForReadyRead(-1)) {
        pending += tar.readAllStandardOutput();
        takeWholeLines();
    }
    tar.waitForFinished(-1);
    pending += tar.readAllStandardOutput();
    takeWholeLines();
    take(pending);
    if (tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0)
        throw EngineInstaller::Err(kUnpackFailed);
    return out;
}

bool EngineArchive::isSafeMemberName(const QString& name) {
    if (name.startsWith(QLatin1Char('/'))) return false;
    const QStringList parts = name.split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral(".."));
}

bool EngineArchive::isSafeMember(const Member& member) {
    // Files, folders and links only: a device node would open the machine's hardware to the
    // engine folder, and a named pipe blocks whoever reads it. Set-ID bits have no place in a
    // program the user runs as themselves.
    static constexpr char allowed[] = {'-', 'd', 'l', 'h'};
    return isSafeMemberName(member.name) && !member.setsID &&
           std::find(std::begin(allowed), std::end(allowed), member.type) != std::end(allowed);
}

void EngineArchive::extract(const QString& archive, const QString& folder) {
    // Members are checked before anything is written: an archive with one bad member is
    // refused whole.
    for (const Member& member : members(archive))
        if (!isSafeMember(member)) throw EngineInstaller::Err(kUnpackFailed);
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
