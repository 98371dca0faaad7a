/*
 * Gives each test program a temporary home folder and returns it to a fresh state after every
 * test. isolateHome makes the folder and points HOME and the XDG variables at it.
 * isolateTestsFromEachOther installs a GoogleTest listener that, after each test, stops processes
 * whose command line names the home, runs pending deletions, clears the clipboard, restores the
 * environment and empties the home. The listener records the environment when it is created, so
 * isolateHome has to run first for the temporary paths to count as the state to restore.
 */
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <csignal>

#include "kit/SettingsWriter.h"

namespace kelmora::test {

namespace {
// Function-local static, null until isolateHome runs; the QTemporaryDir deletes its folder when it
// is destroyed at process exit.
std::unique_ptr<QTemporaryDir>& home() {
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

// Makes the layout the XDG variables point at; the runtime folder is owner-only (0700), the mode
// the XDG base directory rules require for it.
void makeHomeFolders(const QString& h) {
    for (const char* sub : {".local/share", ".config", ".cache", "runtime"}) QDir(h).mkpath(sub);
    QFile::setPermissions(h + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
}  // namespace

void isolateHome() {
    // Calling this again replaces the folder, and the old QTemporaryDir removes the previous one
    // as it is destroyed.
    home() = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/kelmora-test-XXXXXX");
    const QString h = home()->path();
    makeHomeFolders(h);
    qputenv("HOME", h.toUtf8());
    qputenv("XDG_DATA_HOME", (h + "/.local/share").toUtf8());
    qputenv("XDG_CONFIG_HOME", (h + "/.config").toUtf8());
    qputenv("XDG_CACHE_HOME", (h + "/.cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (h + "/runtime").toUtf8());
    // The Secret Service is reached over the session bus, not through these folders, so the
    // keyring started by scripts/test stays reachable.
    qunsetenv("KELMORA_ROOT");
}

QString homeDir() {
    // Empty before isolateHome; the callers below do nothing on an empty home.
    return home() ? home()->path() : QString();
}

namespace {

// Processes of this user, other than this one, whose command line contains `text`.
QList<pid_t> processesNaming(const QByteArray& text) {
    QList<pid_t> found;
    const uid_t me = ::getuid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool isNumber = false;
        // Only numeric /proc entries are processes, and this process is skipped so it never
        // signals itself.
        const pid_t pid = pid_t(entry.toInt(&isNumber));
        if (!isNumber || pid == ::getpid()) continue;
        struct stat st {};
        // The owner of /proc/<pid> is the process's user, so other users' processes are never
        // matched.
        if (::stat(QFile::encodeName(QStringLiteral("/proc/") + entry).constData(), &st) != 0 ||
            st.st_uid != me)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!cmdline.open(QIODevice::ReadOnly)) continue;
        QByteArray bytes = cmdline.readAll();
        // Arguments in cmdline are separated by NUL bytes; spaces let `text` match wherever it
        // falls in the line.
        bytes.replace('\0', ' ');
        if (bytes.contains(text)) found.append(pid);
    }
    return found;
}

bool hasEnded(pid_t pid) {
    // Signal 0 only checks that the process exists and may be signalled; a failure means it is
    // gone.
    if (::kill(pid, 0) != 0) return true;
    // A zombie has ended; it only waits for its parent.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return true;
    return status.readAll().contains("State:\tZ");
}

}  // namespace

int stopProcessesStartedFromHome() {
    const QString h = homeDir();
    if (h.isEmpty()) return 0;
    // The trailing slash keeps a home such as /tmp/kelmora-test-ab from matching
    // /tmp/kelmora-test-abc.
    const QList<pid_t> found = processesNaming((h + QLatin1Char('/')).toLocal8Bit());
    for (pid_t pid : found) ::kill(pid, SIGTERM);
    // One 5-second deadline covers every process together, so a slow first process leaves the rest
    // no extra wait.
    const QDeadlineTimer grace(5000);
    for (pid_t pid : found) {
        while (!hasEnded(pid) && !grace.hasExpired()) QThread::msleep(10);
        if (!hasEnded(pid)) ::kill(pid, SIGKILL);
    }
    return int(found.size());
}

namespace {

class FreshStateBetweenTests : public ::testing::EmptyTestEventListener {
public:
    // Snapshot taken when isolateTestsFromEachOther runs, after isolateHome, so the temporary HOME
    // and XDG values are what each test returns to.
    FreshStateBetweenTests() : m_environment(QProcessEnvironment::systemEnvironment()) {}

    void OnTestEnd(const ::testing::TestInfo&) override {
        // Processes stop before the home is emptied, so none of them writes into it afterwards.
        stopProcessesStartedFromHome();
        // Widgets and objects a test left for later deletion go now, before their files do,
        // and the clipboard is empty again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Only a QGuiApplication has a clipboard; a plain QCoreApplication is skipped.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::clipboard()->clear();
        restoreEnvironment();
        emptyHome();
    }

private:
    // Variables a test added are unset first; then any that were changed or removed get their
    // snapshot value back.
    void restoreEnvironment() const {
        const QProcessEnvironment now = QProcessEnvironment::systemEnvironment();
        for (const QString& name : now.keys())
            if (!m_environment.contains(name)) qunsetenv(name.toLocal8Bit().constData());
        for (const QString& name : m_environment.keys()) {
            const QString value = m_environment.value(name);
            if (now.value(name) != value || !now.contains(name))
                qputenv(name.toLocal8Bit().constData(), value.toLocal8Bit());
        }
    }

    static void emptyHome() {
        const QString h = homeDir();
        if (h.isEmpty()) return;
        {
            // A write a test left on its way lands before the settings go, not in the next test.
            SettingsWriter::waitForDone();
            // Settings live in memory as well as in their file.
            QSettings settings;
            // clear() drops the values in memory and sync() writes the now-empty store to its
            // file.
            settings.clear();
            settings.sync();
        }
        const QDir dir(h);
        for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                        QDir::System | QDir::NoDotAndDotDot)) {
            // A symlinked folder is removed as a link, not followed, so nothing outside the home
            // is deleted.
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
        }
        // Recreated so the next test finds the same layout isolateHome made.
        makeHomeFolders(h);
    }

    QProcessEnvironment m_environment;
};

}  // namespace

// GoogleTest owns the listener from here and deletes it.
void isolateTestsFromEachOther() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStateBetweenTests);
}

QString dataPath(const QString& name) {
    return QDir(QStringLiteral(KELMORA_TEST_DATA_DIR)).filePath(name);
}

bool waitUntil(const std::function<bool()>& done, int ms) {
    const QDeadlineTimer deadline(ms);
    // Each round runs events for up to 20 ms and then sleeps 5 ms; `done` is checked once more
    // afterwards, so a condition that turns true at the deadline still counts.
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

QString writeFileIn(const QString& dir, const QString& name, const QByteArray& data) {
    const QString path = QDir(dir).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return path;
}

QString privateFolder(bool open) {
    const QString dir =
        QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)).filePath("kelmora");
    QDir().mkpath(dir);
    QFileDevice::Permissions mode =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // The base mode is owner-only; `open` adds read and enter for others. Permissions are set even
    // when the folder already existed.
    if (open) mode |= QFileDevice::ReadOther | QFileDevice::ExeOther;
    QFile::setPermissions(dir, mode);
    return dir;
}

}  // namespace kelmora::test
