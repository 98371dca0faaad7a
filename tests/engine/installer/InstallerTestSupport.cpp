/*
 * Builds test fixtures by hand: each tar header is assembled in memory, followed by its padded
 * file data, and the whole archive is piped through an external gzip process before writeFile
 * stores it. The other helpers write and read files, add execute bits to scripts, list folder
 * entries by prefix, and inspect, kill or launch processes. isAlive reads the Linux /proc tree, so
 * the process helpers assume a system that has one.
 */
#include "InstallerTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <stdexcept>

#include <csignal>

namespace kelmora::test {

namespace {

// Writes `value` as zero-padded octal in width-1 digits with a closing NUL, e.g. width 8 and mode
// 0755 give "0000755\0".
void putOctal(char* field, int width, qint64 value) {
    const QByteArray digits = QByteArray::number(value, 8).rightJustified(width - 1, '0');
    memcpy(field, digits.constData(), size_t(width - 1));
    field[width - 1] = '\0';
}

// Builds one 512-byte ustar header. Names and link targets longer than 100 bytes are cut at 100.
// Owner, group and time are zero, so equal entries give equal bytes.
QByteArray header(const TarEntry& e) {
    QByteArray block(512, '\0');
    char* h = block.data();
    memcpy(h, e.name.constData(), size_t(qMin<qsizetype>(e.name.size(), 100)));
    putOctal(h + 100, 8, e.mode);
    putOctal(h + 108, 8, 0);
    putOctal(h + 116, 8, 0);
    // Only regular files ('0') declare a size; folders and links declare zero, and writeTarGz
    // appends no data for them.
    putOctal(h + 124, 12, e.type == '0' ? e.data.size() : 0);
    putOctal(h + 136, 12, 0);
    // The checksum is computed over the header with its own eight bytes set to spaces, so they are
    // blanked before summing.
    memset(h + 148, ' ', 8);
    h[156] = e.type;
    memcpy(h + 157, e.link.constData(), size_t(qMin<qsizetype>(e.link.size(), 100)));
    memcpy(h + 257, "ustar", 6);
    memcpy(h + 263, "00", 2);
    unsigned sum = 0;
    for (int i = 0; i < 512; ++i) sum += static_cast<unsigned char>(h[i]);
    // The sum is stored as six octal digits followed by NUL and a space.
    const QByteArray check = QByteArray::number(sum, 8).rightJustified(6, '0');
    memcpy(h + 148, check.constData(), 6);
    h[154] = '\0';
    h[155] = ' ';
    return block;
}

}  // namespace

void writeTarGz(const QString& path, const QList<TarEntry>& entries) {
    QByteArray tar;
    for (const TarEntry& e : entries) {
        tar += header(e);
        if (e.type == '0') {
            tar += e.data;
            // Pads the data to a whole block: 700 bytes get (512 - 188) % 512 = 324 zero bytes,
            // and 1024 bytes get none.
            tar += QByteArray((512 - e.data.size() % 512) % 512, '\0');
        }
    }
    // Two zero blocks mark the end of the archive.
    tar += QByteArray(1024, '\0');
    QProcess gzip;
    // -n leaves the name and time out of the gzip header, so the same entries always compress to
    // the same bytes; -c sends the result to standard output.
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-n"), QStringLiteral("-c")});
    if (!gzip.waitForStarted()) throw std::runtime_error("gzip does not run");
    gzip.write(tar);
    gzip.closeWriteChannel();
    // Waits with no time limit. The exit status is not checked; whatever gzip printed is written.
    gzip.waitForFinished(-1);
    writeFile(path, gzip.readAllStandardOutput());
}

// The third entry takes the TarEntry defaults: a regular file with mode 0644.
QList<TarEntry> releaseEntries(const QByteArray& scriptBody) {
    return {{"engine/", {}, '5', 0755},
            {"engine/start-engine.sh", scriptBody, '0', 0755},
            {"engine/server.txt", "new server\n"}};
}

void writeFile(const QString& path, const QByteArray& bytes) {
    // Creates any missing parent folders before opening the file.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A short write counts as a failure just like a failed open.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error(("cannot write " + path).toStdString());
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // A missing or unreadable file gives an empty array, which looks the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeScript(const QString& path, const QByteArray& body) {
    writeFile(path, body);
    // Adds the execute bits to whatever permissions the new file already has.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner |
                                    QFileDevice::ExeUser | QFileDevice::ExeGroup);
}

QStringList filesStartingWith(const QString& folder, const QString& prefix) {
    // Hidden names are included. The prefix is used as a wildcard pattern, so a prefix containing
    // * or ? matches as a pattern.
    return QDir(folder).entryList({prefix + QStringLiteral("*")},
                                  QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

bool isAlive(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = stat.readAll();
    // The process name in parentheses may itself contain ')' or spaces, so the last ')' is used;
    // the state letter sits two characters after it.
    const int close = text.lastIndexOf(')');
    if (close < 0 || close + 2 >= text.size()) return false;
    const char state = text.at(close + 2);
    // A zombie ('Z') or dead ('X') process counts as ended.
    return state != 'Z' && state != 'X';
}

void killIfAlive(qint64 pid) {
    if (isAlive(pid)) ::kill(pid_t(pid), SIGKILL);
}

qint64 startDetached(const QString& program, const QStringList& arguments) {
    qint64 pid = 0;
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    // The detached child's output goes to the null device instead of the test's console.
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    return p.startDetached(&pid) ? pid : 0;
}

}  // namespace kelmora::test
