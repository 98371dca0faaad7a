// Registering the engine's MCP server in the assistants' configuration files.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "TestEnv.h"
#include "app/shell/MCPSetup.h"
#include "kit/AppPaths.h"

namespace kelmora {
namespace {

const MCPSetup::EnginePaths kPaths{"/opt/engine/python/bin/python3.11",
                                   "/opt/engine/mcp_server.py"};

class MCPSetupTest : public ::testing::Test {
protected:
    MCPSetup::Client client(const QString& name = QStringLiteral("Cursor")) const {
        return {QStringLiteral("cursor"), name, dir.filePath(QStringLiteral("conf/mcp.json")),
                true};
    }
    void write(const QByteArray& bytes) {
        QDir().mkpath(dir.filePath("conf"));
        QFile f(client().configPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read() const {
        QFile f(client().configPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QJsonObject readObject() const { return QJsonDocument::fromJson(read()).object(); }

    static QJsonObject entry() {
        return QJsonObject{{"command", kPaths.python}, {"args", QJsonArray{kPaths.mcp}}};
    }

    QTemporaryDir dir;
};

TEST_F(MCPSetupTest, KeepsOtherServersAndKeysAndWritesSortedPrettyJson) {
    write(R"({"theme": "dark", "mcpServers": {"files": {"command": "npx", "args": ["-y", "fs"],
              "env": {"N": 9007199254740993}}, "kelmora": {"command": "old"}}, "zoom": 1.25})");
    EXPECT_EQ(MCPSetup::connect(client(), kPaths), std::nullopt);

    const QJsonObject top = readObject();
    EXPECT_EQ(top.value("theme").toString(), "dark");
    EXPECT_EQ(top.value("zoom").toDouble(), 1.25);
    const QJsonObject servers = top.value("mcpServers").toObject();
    EXPECT_EQ(servers.keys(), (QStringList{"files", "kelmora"}));
    EXPECT_EQ(servers.value("kelmora").toObject(), entry());
    const QJsonObject files = servers.value("files").toObject();
    EXPECT_EQ(files.value("args").toArray(), (QJsonArray{"-y", "fs"}));
    // A large integer of someone else's entry survives exactly.
    EXPECT_TRUE(read().contains("9007199254740993"));
    // One member per line, keys in order.
    const QByteArray text = read();
    EXPECT_TRUE(text.contains("\n"));
    EXPECT_LT(text.indexOf("\"mcpServers\""), text.indexOf("\"theme\""));
    EXPECT_LT(text.indexOf("\"theme\""), text.indexOf("\"zoom\""));
}

TEST_F(MCPSetupTest, SecondConnectGivesTheSameFile) {
    write(R"({"mcpServers": {"files": {"command": "npx"}}})");
    ASSERT_EQ(MCPSetup::connect(client(), kPaths), std::nullopt);
    const QByteArray first = read();
    ASSERT_EQ(MCPSetup::connect(client(), kPaths), std::nullopt);
    EXPECT_EQ(read(), first);
}

TEST_F(MCPSetupTest, FileThatIsNotAJsonObjectIsLeftUntouched) {
    const QByteArray cases[] = {"[1, 2]", "{\"mcpServers\": ", "\"text\"", "  \n", "null"};
    for (const QByteArray& bytes : cases) {
        write(bytes);
        EXPECT_EQ(MCPSetup::connect(client("Claude Desktop"), kPaths),
                  QStringLiteral("Claude Desktop's config isn't valid JSON — fix or remove it "
                                 "first (we won't overwrite it)."))
            << bytes.constData();
        EXPECT_EQ(read(), bytes);
    }
}

TEST_F(MCPSetupTest, WrongTypedServersAreReplacedAndEmptyFileIsAnEmptyObject) {
    for (const QByteArray& bytes :
         {QByteArray(R"({"mcpServers": [1], "keep": true})"),
          QByteArray(R"({"mcpServers": "x", "keep": true})"), QByteArray()}) {
        write(bytes);
        ASSERT_EQ(MCPSetup::connect(client(), kPaths), std::nullopt);
        const QJsonObject top = readObject();
        EXPECT_EQ(top.value("mcpServers").toObject(), (QJsonObject{{"kelmora", entry()}}));
        EXPECT_EQ(top.contains("keep"), !bytes.isEmpty());
    }
}

TEST_F(MCPSetupTest, MissingFolderIsCreatedWithOnlyTheEntry) {
    const MCPSetup::Client fresh{"claude", "Claude Desktop",
                                 dir.filePath("a/b/Claude/claude_desktop_config.json"), false};
    ASSERT_EQ(MCPSetup::connect(fresh, kPaths), std::nullopt);
    QFile f(fresh.configPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(f.readAll()).object(),
              (QJsonObject{{"mcpServers", QJsonObject{{"kelmora", entry()}}}}));
}

TEST_F(MCPSetupTest, KeepsTheFilePermissions) {
    write(R"({"secret": "token"})");
    QFile::setPermissions(client().configPath, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_EQ(MCPSetup::connect(client(), kPaths), std::nullopt);
    const QFileDevice::Permissions mask(0x7077);  // owner, group and others
    EXPECT_EQ(QFile::permissions(client().configPath) & mask,
              QFileDevice::Permissions(QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_EQ(readObject().value("secret").toString(), "token");
}

TEST_F(MCPSetupTest, UnreadableFileIsNeverReplaced) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    write(R"({"mcpServers": {"files": {}}})");
    QFile::setPermissions(client().configPath, QFile::WriteOwner);
    const auto error = MCPSetup::connect(client(), kPaths);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->startsWith("Cursor's config can't be read")) << error->toStdString();
    QFile::setPermissions(client().configPath, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(read(), R"({"mcpServers": {"files": {}}})");
}

TEST_F(MCPSetupTest, EnginePathsOnlyFromTheInstalledEngine) {
    const QDir engine(QDir(AppPaths::supportDir()).filePath("engine"));
    const QString python = engine.filePath("python/bin/python3.11");
    const QString script = engine.filePath("mcp_server.py");
    EXPECT_EQ(MCPSetup::enginePaths(), std::nullopt);
    EXPECT_EQ(MCPSetup::connect(client()),
              QStringLiteral("Set up the engine first (Preferences → Engine)."));
    EXPECT_FALSE(QFile::exists(client().configPath));

    QDir().mkpath(engine.filePath("python/bin"));
    QFile(python).open(QIODevice::WriteOnly);
    QFile(script).open(QIODevice::WriteOnly);
    // An interpreter that cannot be run does not count.
    QFile::setPermissions(python, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(MCPSetup::enginePaths(), std::nullopt);

    QFile::setPermissions(python, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(MCPSetup::enginePaths(), (MCPSetup::EnginePaths{python, script}));
    EXPECT_EQ(MCPSetup::connect(client()), std::nullopt);
    EXPECT_EQ(readObject().value("mcpServers").toObject().value("kelmora").toObject(),
              (QJsonObject{{"command", python}, {"args", QJsonArray{script}}}));
}

TEST_F(MCPSetupTest, ClientsAndWhetherTheyAreInstalled) {
    QList<MCPSetup::Client> clients = MCPSetup::clients();
    ASSERT_EQ(clients.size(), 2);
    EXPECT_EQ(clients[0].id, "claude");
    EXPECT_EQ(clients[0].name, "Claude Desktop");
    EXPECT_TRUE(clients[0].configPath.endsWith("/.config/Claude/claude_desktop_config.json"));
    EXPECT_EQ(clients[1].id, "cursor");
    EXPECT_EQ(clients[1].name, "Cursor");
    EXPECT_EQ(clients[1].configPath, QDir::home().filePath(".cursor/mcp.json"));
    QDir().rmpath(QDir::home().filePath(".cursor"));
    QDir().mkpath(QDir::home().filePath(".cursor"));
    clients = MCPSetup::clients();
    EXPECT_TRUE(clients[1].installed);
}

}  // namespace
}  // namespace kelmora
