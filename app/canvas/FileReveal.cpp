/*
 * Reveals a file by asking the session bus's FileManager1 service to show it, and falls back to
 * opening its folder with xdg-open, or else gio. Every step runs asynchronously and reports
 * failure through a Teller. The Teller says nothing once its receiver has been destroyed, so late
 * answers never reach a dead window.
 */
#include "FileReveal.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <memory>

namespace kelmora::FileReveal {

namespace {

// Says `text` while the receiver lives; nothing once it has gone.
struct Teller {
    QPointer<QObject> receiver;
    Tell tell;
    void operator()(const QString& text) const {
        // Both checks are needed: the receiver may be gone, and tell may be empty.
        if (receiver && tell) tell(text);
    }
};

void openFolder(const QString& path, const Teller& teller) {
    const QString folder = QFileInfo(path).absolutePath();
    QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    QStringList arguments{folder};
    // Without xdg-open, gio is tried, and the arguments become "open <folder>".
    if (program.isEmpty()) {
        program = QStandardPaths::findExecutable(QStringLiteral("gio"));
        arguments.prepend(QStringLiteral("open"));
    }
    if (program.isEmpty()) {
        teller(noFileManagerText(path));
        return;
    }
    // The opener is left running when the studio quits (it may be the file manager itself), so
    // it is given no parent that would end it; it goes once it has finished.
    auto* opener = new QProcess;
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    // The flag is shared by every copy of failed, so the user is told at most once whichever
    // failure path runs.
    auto told = std::make_shared<bool>(false);
    const auto failed = [teller, path, told] {
        if (*told) return;
        *told = true;
        teller(noFileManagerText(path));
    };
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, failed](QProcess::ProcessError error) {
                         // Only a failure to start is reported here; a crash or a non-zero exit
                         // arrives through finished instead.
                         if (error != QProcess::FailedToStart) return;
                         failed();
                         // Qt emits no finished after a failure to start, so the process must be
                         // freed here as well.
                         opener->deleteLater();
                     });
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, failed](int code, QProcess::ExitStatus status) {
                         // The opener says it found nothing to open the folder with.
                         if (status != QProcess::NormalExit || code != 0) failed();
                         opener->deleteLater();
                     });
    opener->start(program, arguments);
}

void reveal(const QString& path, const Teller& teller) {
    // A missing file is said at once; neither the bus nor the opener is tried.
    if (!QFileInfo::exists(path)) {
        teller(goneText(path));
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus the folder is opened directly.
    if (!bus.isConnected()) {
        openFolder(path, teller);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and a startup id, which is left empty here.
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // Parented to the application, the watcher outlives this call; finished fires on a reply or an
    // error, including a timeout.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), qApp);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, path, teller] {
        // Any error reply, e.g. no service owning the name, falls back to opening the folder.
        if (watcher->isError()) openFolder(path, teller);
        watcher->deleteLater();
    });
}

}  // namespace

void showOrSay(const QString& path, QObject* receiver, Tell tell) {
    reveal(path, Teller{receiver, std::move(tell)});
}

QString goneText(const QString& path) {
    return QStringLiteral("“%1” is no longer there (moved or deleted?).")
        .arg(QFileInfo(path).fileName());
}

QString noFileManagerText(const QString& path) {
    return QStringLiteral("No file manager could be opened — “%1” is in %2.")
        .arg(QFileInfo(path).fileName(), QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
}

}  // namespace kelmora::FileReveal
