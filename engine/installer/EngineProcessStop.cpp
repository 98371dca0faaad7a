// Stopping the engine before a restart.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStringDecoder>

#include <qcoro/qcoroprocess.h>

#include <sys/types.h>
#include <csignal>

#include "engine/core/DecimalText.h"
#include "engine/installer/EngineProcess.h"

namespace kelmora {

namespace {

QString pkillProgram() {
    for (const char* candidate : {"/usr/bin/pkill", "/bin/pkill"})
        if (QFileInfo(QString::fromLatin1(candidate)).isExecutable())
            return QString::fromLatin1(candidate);
    return QStringLiteral("pkill");
}

}  // namespace

std::optional<int> EngineProcess::parsePid(const QByteArray& text) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(text);
    if (decoder.hasError()) return std::nullopt;
    return parseDecimalInt32(decoded);
}

QString EngineProcess::commandLine(int pid) {
    // The kernel keeps a process's arguments NUL-separated, the last one NUL-terminated.
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray bytes = file.readAll();
    while (bytes.endsWith('\0')) bytes.chop(1);
    bytes.replace('\0', ' ');
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

QString EngineProcess::folderPattern(const QString& folder) {
    // pkill reads an extended regular expression: every character that means something there
    // is escaped, so the folder's own name matches only itself.
    static const QString special = QStringLiteral(".[]{}()\\*+?^$|");
    QString escaped;
    for (const QChar c : folder) {
        if (special.contains(c)) escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped + QStringLiteral("(/| |$)");
}

QCoro::Task<> EngineProcess::stopEngineProcess() {
    QPointer<EngineProcess> self(this);
    EngineClient* client = &m_client;
    const QString pidFile = pidPath();

    bool signalled = false;
    QFile file(pidFile);
    std::optional<int> pid;
    if (file.open(QIODevice::ReadOnly)) pid = parsePid(file.readAll());
    file.close();
    if (pid && *pid > 1) {
        const QString command = commandLine(*pid);
        // Only a process that is still the engine gets the signal; a reused id belongs to
        // someone else.
        if (command.contains(QStringLiteral("uvicorn")) ||
            command.contains(QStringLiteral("start-engine"))) {
            signalled = ::kill(pid_t(*pid), SIGTERM) == 0;
        }
        QFile::remove(pidFile);
    }

    if (!signalled) {
        QProcess pkill;
        const QStringList arguments{QStringLiteral("-f"), folderPattern(engineDir())};
        auto started = co_await qCoro(pkill).start(pkillProgram(), arguments);
        if (started) co_await qCoro(pkill).waitForFinished(std::chrono::milliseconds(10'000));
        if (!self) co_return;
    }
    co_await client->clock().sleep(stopSettle);
}

}  // namespace kelmora
