// Registering the engine's MCP server in the assistants' configuration files.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "TestEnv.h"
#include "app/shell/MCPSetup.h"
#include "kit/AppPaths.h"

namespace kelmora {
namespace {

// The entry every test expects is built from these two paths; connect writes them as given, so
// neither has to exist on disk.
const MCPSetup::EnginePaths kPaths{"/opt/engine/python/bin/python3.11",
                                   "/opt/engine/mcp_server.py"};

// Each test gets its own empty temporary folder, removed with its contents when the fixture is
// destroyed, and the assistant's file always sits at conf/mcp.json inside it.
class MCPSetupTest : public ::testing::Test {
protected:
    // Only the name varies, because error messages begin with it, as in "Claude Desktop's config
    // isn't valid JSON"; the client is marked installed and its path lies in this test's folder.
    MCPSetup::Client client(const QString& name = QStringLiteral("Cursor")) const {
        return {QStringLiteral("cursor"), name, dir.filePath(QStringLiteral("conf/mcp.json")),
                true};
    }
    // The conf folder is made first because the temporary folder starts empty and opening a file
    // does not create its parents; a failed open ends only this helper, not the calling test.
    void write(const QByteArray& bytes) {
        QDir().mkpath(dir.filePath("conf"));
        QFile f(client().configPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A missing or unreadable file reads as empty bytes, so a comparison with the expected text
    // fails instead of stopping the run.
    QByteArray read() const {
        QFile f(client().configPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Text that is not a JSON object, empty text included, gives an empty object here.
    QJsonObject readObject() const { return QJsonDocument::fromJson(read()).object(); }

    // The exact object connect must leave under "kelmora": the interpreter as the command and the
    // script as the only argument.
    static QJsonObject entry() {
        return QJsonObject{{"command", kPaths.python}, {"args", QJsonArray{kPaths.mcp}}};
    }

    QTemporaryDir dir;
};

// The old "kelmora" entry is replaced where it stood, so the server keys stay "files", then
// "kelmora".
TEST_F(MCPSetupTest, KeepsOtherServersAndKeysInTheOrderWritten) {
    // 9007199254740993 lies past the integers a double holds exactly, so only a rewrite that keeps
    // the original text can keep every digit.
    write(R"({"theme": "dark", "mcpServers": {"files": {"command": "npx", "args": ["-y", "fs"],
              "env": {"N": 9007199254740993}}, "kelmora": {"command": "old"}}, "zoom": 1.25})");
    EXPECT_EQ(MCPSetup::connect(client(), kPaths), std::nullopt);

    const QJsonObject top = readObject();
    EXPECT_EQ(top.value("theme").toString(), "dark");
    EXPECT_EQ(top.value("zoom").toDouble(), 1.25);
    const QJsonObject servers = top.value("mcpServers").toObject();
    // QJsonObject returns its keys sorted, so this line checks the set of servers; the order as
    // written is checked on the raw text below.
    EXPECT_EQ(servers.keys(), (QStringList{"files", "kelmora"}));
    EXPECT_EQ(servers.value("kelmora").toObject(), entry());
    const QJsonObject files = servers.value("files").toObject();
    EXPECT_EQ(files.value("args").toArray(), (QJsonArray{"-y", "fs"}));
    // A large integer of someone else's entry survives exactly.
    EXPECT_TRUE(read().contains("9007199254740993"));
    // The keys stay in the order the user wrote them.
    const QByteArray text = read();
    EXPECT_LT(text.indexOf("\"theme\""), text.indexOf("\"mcpServers\""));
    EXPECT_LT(text.indexOf("\"mcpServers\""), text.indexOf("\"zoom\""));
}

// Only our entry changes, in the file's own text: every other byte stays as the user wrote it
// (numbers to the digit, key order, indentation, line endings, a byte-order mark), and what we
// add is indented like its neighbours.
TEST_F(MCPSetupTest, OnlyOurEntryChangesAndEverythingElseStaysAsWritten) {
    // Each case pairs the bytes written before connect with the exact bytes expected after it; the
    // name labels failures.
    const struct {
        const char* name;
        QByteArray before;
        QByteArray after;
    } cases[] = {
        {"two-space file with big integers and nested objects",
         "{\n"
         "  \"zeta\": 12345678901234567890,\n"
         "  \"mcpServers\": {\n"
         "    \"files\": {\"command\": \"npx\", \"args\": [\"-y\", \"fs\"], \"env\": {\"N\": "
         "9007199254740993}}\n"
         "  },\n"
         "  \"alpha\": {\"nested\": {\"deep\": [1.50, 2E10, -0.0, \"}{\\\"mcpServers\\\":\"]}}\n"
         "}\n",
         "{\n"
         "  \"zeta\": 12345678901234567890,\n"
         "  \"mcpServers\": {\n"
         "    \"files\": {\"command\": \"npx\", \"args\": [\"-y\", \"fs\"], \"env\": {\"N\": "
         "9007199254740993}},\n"
         "    \"kelmora\": {\n"
         "      \"args\": [\n"
         "        \"/opt/engine/mcp_server.py\"\n"
         "      ],\n"
         "      \"command\": \"/opt/engine/python/bin/python3.11\"\n"
         "    }\n"
         "  },\n"
         "  \"alpha\": {\"nested\": {\"deep\": [1.50, 2E10, -0.0, \"}{\\\"mcpServers\\\":\"]}}\n"
         "}\n"},
        {"tabs and CRLF, an old entry of ours replaced in its place",
         "{\r\n\t\"mcpServers\": {\r\n\t\t\"kelmora\": {\"command\": \"old\"},\r\n"
         "\t\t\"after\": {}\r\n\t}\r\n}\r\n",
         "{\r\n\t\"mcpServers\": {\r\n\t\t\"kelmora\": {\r\n\t\t\t\"args\": [\r\n"
         "\t\t\t\t\"/opt/engine/mcp_server.py\"\r\n\t\t\t],\r\n"
         "\t\t\t\"command\": \"/opt/engine/python/bin/python3.11\"\r\n\t\t},\r\n"
         "\t\t\"after\": {}\r\n\t}\r\n}\r\n"},
        {"a byte-order mark and no servers yet, four spaces",
         "\xEF\xBB\xBF{\n    \"theme\": \"dark\"\n}",
         "\xEF\xBB\xBF{\n    \"theme\": \"dark\",\n    \"mcpServers\": {\n        \"kelmora\": {\n"
         "            \"args\": [\n                \"/opt/engine/mcp_server.py\"\n            ],\n"
         "            \"command\": \"/opt/engine/python/bin/python3.11\"\n        }\n    }\n}"},
        {"an empty list of servers", "{\n  \"mcpServers\": {}\n}\n",
         "{\n  \"mcpServers\": {\n    \"kelmora\": {\n      \"args\": [\n"
         "        \"/opt/engine/mcp_server.py\"\n      ],\n"
         "      \"command\": \"/opt/engine/python/bin/python3.11\"\n    }\n  }\n}\n"},
        {"one line, servers of another type under an escaped key",
         R"({"mcp\u0053ervers": [1], "n": 0.1000000000000000055511151231257827})",
         R"({"mcp\u0053ervers": {"kelmora": {"args": ["/opt/engine/mcp_server.py"], )"
         R"("command": "/opt/engine/python/bin/python3.11"}}, )"
         R"("n": 0.1000000000000000055511151231257827})"},
        {"an empty object", "{}",
         R"({"mcpServers": {"kelmora": {"args": ["/opt/engine/mcp_server.py"], )"
         R"("command": "/opt/engine/python/bin/python3.11"}}})"},
        {"a key given twice: the last counts",
         R"({"mcpServers": {"a": 1}, "mcpServers": {"b": 2}})",
         R"({"mcpServers": {"a": 1}, "mcpServers": {"b": 2, "kelmora": {"args": )"
         R"(["/opt/engine/mcp_server.py"], "command": "/opt/engine/python/bin/python3.11"}}})"},
    };
    // Every case overwrites the same file, so no case sees what an earlier one left; the trace
    // tells which case failed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.before);
        // ASSERT stops the case here, so a failed connect is not followed by a comparison against
        // the unchanged file.
        ASSERT_EQ(MCPSetup::connect(client(), kPaths), std::nullopt);
        EXPECT_EQ(read().toStdString(), c.after.toStdString());
        // Connecting again finds our entry and writes the same file.
        ASSERT_EQ(MCPSetup::connect(client(), kPaths), std::nullopt);
        // A second connect must find the entry it wrote and leave the bytes identical, whatever
        // the file's indentation, line endings or duplicate keys.
        EXPECT_EQ(read().toStdString(), c.after.toStdString());
    }
}

// A configuration file that is a link (kept in a dotfiles folder, say) is changed where it lives
// and stays a link; the atomic swap happens beside the file it names.
TEST_F(MCPSetupTest, ALinkedFileIsWrittenThroughAndStaysALink) {
    // The real file lives in dotfiles and conf holds only the link, so a file written in conf
    // instead of through the link would show up below.
    QDir().mkpath(dir.filePath("dotfiles"));
    QDir().mkpath(dir.filePath("conf"));
    const QString target = dir.filePath("dotfiles/mcp.json");
    const QByteArray before = "{\n  \"big\": 12345678901234567890\n}\n";
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    // First a relative link, resolved from conf so that it names the same file, then an absolute
    // one.
    for (const QString& linkText : {QStringLiteral("../dotfiles/mcp.json"), target}) {
        SCOPED_TRACE(linkText.toStdString());
        // symlink fails when the path already exists, so the link from the previous round is
        // removed first.
        QFile::remove(client().configPath);
        ASSERT_EQ(::symlink(QFile::encodeName(linkText).constData(),
                            QFile::encodeName(client().configPath).constData()),
                  0);
        ASSERT_EQ(MCPSetup::connect(client(), kPaths), std::nullopt);
        EXPECT_TRUE(QFileInfo(client().configPath).isSymLink());
        // symLinkTarget resolves to an absolute path, so both the relative and the absolute link
        // must give the target itself.
        EXPECT_EQ(QFile::symLinkTarget(client().configPath), target);
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray after = f.readAll();
        // The big integer keeps its digits, gains a comma, and the new key takes the file's
        // two-space indent.
        EXPECT_TRUE(after.startsWith("{\n  \"big\": 12345678901234567890,\n  \"mcpServers\": {\n"))
            << after.constData();
        EXPECT_EQ(QJsonDocument::fromJson(after)["mcpServers"]["kelmora"].toObject(), entry());
        // Hidden and System are included so that a leftover temporary file or a broken link would
        // also be listed; only the link may remain.
        EXPECT_EQ(QDir(dir.filePath("conf")).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{"mcp.json"});
    }
}

// With another server present, a second connect writes the same bytes as the first.
TEST_F(MCPSetupTest, SecondConnectGivesTheSameFile) {
    write(R"({"mcpServers": {"files": {"command": "npx"}}})");
    ASSERT_EQ(MCPSetup::connect(client(), kPaths), std::nullopt);
    const QByteArray first = read();
    ASSERT_EQ(MCPSetup::connect(client(), kPaths), std::nullopt);
    EXPECT_EQ(read(), first);
}

// A top-level array, a truncated object, a string, blank space and null are all refused; blank
// space differs from a file with no bytes at all, which counts as an empty object.
TEST_F(MCPSetupTest, FileThatIsNotAJsonObjectIsLeftUntouched) {
    const QByteArray cases[] = {"[1, 2]", "{\"mcpServers\": ", "\"text\"", "  \n", "null"};
    for (const QByteArray& bytes : cases) {
        write(bytes);
        EXPECT_EQ(MCPSetup::connect(client("Claude Desktop"), kPaths),
                  QStringLiteral("Claude Desktop's config isn't valid JSON — fix or remove it "
                                 "first (we won't overwrite it)."))
            << bytes.constData();
        // The refused file keeps every byte.
        EXPECT_EQ(read(), bytes);
    }
}

// A servers value that is not an object gives way to one holding only our entry; other keys stay,
// and an empty file yields nothing but "mcpServers", which is why "keep" is expected only when
// there were bytes.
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

// The client is not installed and none of the folders exist; connect creates them all and writes a
// file with our entry alone.
TEST_F(MCPSetupTest, MissingFolderIsCreatedWithOnlyTheEntry) {
    const MCPSetup::Client fresh{"claude", "Claude Desktop",
                                 dir.filePath("a/b/Claude/claude_desktop_config.json"), false};
    ASSERT_EQ(MCPSetup::connect(fresh, kPaths), std::nullopt);
    QFile f(fresh.configPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(f.readAll()).object(),
              (QJsonObject{{"mcpServers", QJsonObject{{"kelmora", entry()}}}}));
}

// The file starts readable and writable by its owner alone, and the rewritten file must keep
// exactly those rights.
TEST_F(MCPSetupTest, KeepsTheFilePermissions) {
    write(R"({"secret": "token"})");
    QFile::setPermissions(client().configPath, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_EQ(MCPSetup::connect(client(), kPaths), std::nullopt);
    // The mask leaves out Qt's bits for the current user, which mirror the owner's when the test's
    // user owns the file, and compares only owner, group and others.
    const QFileDevice::Permissions mask(0x7077);  // owner, group and others
    EXPECT_EQ(QFile::permissions(client().configPath) & mask,
              QFileDevice::Permissions(QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_EQ(readObject().value("secret").toString(), "token");
}

TEST_F(MCPSetupTest, UnreadableFileIsNeverReplaced) {
    // Root can read a file whatever its permissions, so the refusal below could not happen.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    write(R"({"mcpServers": {"files": {}}})");
    // Write-only: connect cannot read the file, so it must report that and leave the file as it
    // is.
    QFile::setPermissions(client().configPath, QFile::WriteOwner);
    const auto error = MCPSetup::connect(client(), kPaths);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->startsWith("Cursor's config can't be read")) << error->toStdString();
    // Read access is given back only so that the test can check the contents.
    QFile::setPermissions(client().configPath, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(read(), R"({"mcpServers": {"files": {}}})");
}

TEST_F(MCPSetupTest, EnginePathsOnlyFromTheInstalledEngine) {
    // Both files are looked for under the engine folder of the support directory; nothing is there
    // when the test starts.
    const QDir engine(QDir(AppPaths::supportDir()).filePath("engine"));
    const QString python = engine.filePath("python/bin/python3.11");
    const QString script = engine.filePath("mcp_server.py");
    EXPECT_EQ(MCPSetup::enginePaths(), std::nullopt);
    // Called without paths, connect asks for the installed engine's paths, and with none it
    // returns this message and creates no file.
    EXPECT_EQ(MCPSetup::connect(client()),
              QStringLiteral("Set up the engine first (Preferences → Engine)."));
    EXPECT_FALSE(QFile::exists(client().configPath));

    QDir().mkpath(engine.filePath("python/bin"));
    // Opening for writing creates an empty file; the temporary QFile closes it at the end of the
    // statement.
    QFile(python).open(QIODevice::WriteOnly);
    QFile(script).open(QIODevice::WriteOnly);
    // An interpreter that cannot be run does not count.
    QFile::setPermissions(python, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(MCPSetup::enginePaths(), std::nullopt);

    QFile::setPermissions(python, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // With the interpreter executable, both paths are returned, and connect without paths writes
    // them into the entry.
    EXPECT_EQ(MCPSetup::enginePaths(), (MCPSetup::EnginePaths{python, script}));
    EXPECT_EQ(MCPSetup::connect(client()), std::nullopt);
    EXPECT_EQ(readObject().value("mcpServers").toObject().value("kelmora").toObject(),
              (QJsonObject{{"command", python}, {"args", QJsonArray{script}}}));
}

TEST_F(MCPSetupTest, ClientsAndWhetherTheyAreInstalled) {
    QList<MCPSetup::Client> clients = MCPSetup::clients();
    // Exactly two clients, Claude Desktop first, then Cursor.
    ASSERT_EQ(clients.size(), 2);
    EXPECT_EQ(clients[0].id, "claude");
    EXPECT_EQ(clients[0].name, "Claude Desktop");
    EXPECT_TRUE(clients[0].configPath.endsWith("/.config/Claude/claude_desktop_config.json"));
    EXPECT_EQ(clients[1].id, "cursor");
    EXPECT_EQ(clients[1].name, "Cursor");
    EXPECT_EQ(clients[1].configPath, QDir::home().filePath(".cursor/mcp.json"));
    // rmpath removes the folder only when it is empty, and mkpath makes sure it exists; with
    // ~/.cursor present, Cursor is expected to count as installed.
    QDir().rmpath(QDir::home().filePath(".cursor"));
    QDir().mkpath(QDir::home().filePath(".cursor"));
    clients = MCPSetup::clients();
    EXPECT_TRUE(clients[1].installed);
}

}  // namespace
}  // namespace kelmora
