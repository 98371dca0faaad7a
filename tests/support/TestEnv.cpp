#include "TestEnv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

namespace kelmora::test {

namespace {
std::unique_ptr<QTemporaryDir>& home() {
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}
}  // namespace

void isolateHome() {
    home() = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/kelmora-test-XXXXXX");
    const QString h = home()->path();
    for (const char* sub : {".local/share", ".config", ".cache", "runtime"}) QDir(h).mkpath(sub);
    QFile::setPermissions(h + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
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
    return home() ? home()->path() : QString();
}

QString dataPath(const QString& name) {
    return QDir(QStringLiteral(KELMORA_TEST_DATA_DIR)).filePath(name);
}

bool waitUntil(const std::function<bool()>& done, int ms) {
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

}  // namespace kelmora::test
