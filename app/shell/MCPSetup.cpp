#include "MCPSetup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include "JsonTextEdit.h"
#include "kit/AppPaths.h"
#include "kit/Json.h"

namespace kelmora {

namespace {

QString configHome() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (dir.isEmpty()) dir = QDir::home().filePath(QStringLiteral(".config"));
    return dir;
}

MCPSetup::Client makeClient(QString id, QString name, const QString& folder, const QString& file) {
    return {std::move(id), std::move(name), QDir(folder).filePath(file), QFileInfo(folder).isDir()};
}

QString invalidText(const MCPSetup::Client& client) {
    return client.name + QStringLiteral(
                             "'s config isn't valid JSON — fix or remove it first (we won't "
                             "overwrite it).");
}

}  // namespace

QList<MCPSetup::Client> MCPSetup::clients() {
    const QString claude = QDir(configHome()).filePath(QStringLiteral("Claude"));
    const QString cursor = QDir::home().filePath(QStringLiteral(".cursor"));
    return {
        makeClient(QStringLiteral("claude"), QStringLiteral("Claude Desktop"), claude,
                   QStringLiteral("claude_desktop_config.json")),
        makeClient(QStringLiteral("cursor"), QStringLiteral("Cursor"), cursor,
                   QStringLiteral("mcp.json")),
    };
}

std::optional<MCPSetup::EnginePaths> MCPSetup::enginePaths() {
    const QDir engine(QDir(AppPaths::supportDir()).filePath(QStringLiteral("engine")));
    const QFileInfo python(engine.filePath(QStringLiteral("python/bin/python3.11")));
    const QFileInfo script(engine.filePath(QStringLiteral("mcp_server.py")));
    if (!python.isFile() || !python.isExecutable() || !script.isFile()) return std::nullopt;
    return EnginePaths{python.absoluteFilePath(), script.absoluteFilePath()};
}

std::optional<QString> MCPSetup::connect(const Client& client) {
    const auto paths = enginePaths();
    if (!paths) return QStringLiteral("Set up the engine first (Preferences → Engine).");
    return connect(client, *paths);
}

std::optional<QString> MCPSetup::connect(const Client& client, const EnginePaths& paths) {
    QByteArray before;
    QFile existing(client.configPath);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            return client.name + QStringLiteral(
                                     "'s config can't be read (%1) — check its permissions (we "
                                     "won't overwrite it).")
                                     .arg(existing.errorString());
        before = existing.readAll();
        existing.close();
        if (!before.isEmpty()) {
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(before, &error);
            if (error.error != QJsonParseError::NoError || !doc.isObject())
                return invalidText(client);
        }
    }

    QJsonObject entry;
    entry.insert(QStringLiteral("command"), paths.python);
    entry.insert(QStringLiteral("args"), QJsonArray{paths.mcp});
    // The file is the user's: only our entry changes, in its text, so every other value keeps
    // its digits (a big integer read into a double would not), and the keys their order and
    // layout. A "mcpServers" of another type is replaced; every other server stays as it was.
    const QByteArray bytes =
        before.isEmpty()
            ? json::prettyBytes(
                  QJsonObject{{QStringLiteral("mcpServers"), QJsonObject{{serverName, entry}}}})
            : JsonTextEdit::setMember(before, {QStringLiteral("mcpServers"), serverName}, entry);

    const QString folder = QFileInfo(client.configPath).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("Could not create the folder %1.").arg(folder);

    // Written whole into a temporary file beside it and swapped into place, so the assistant
    // never sees half a file; the old file's permissions carry over. A configuration file that
    // is a link is written through to the file it names, and the link stays.
    QSaveFile file(client.configPath);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

}  // namespace kelmora
