// The assistant integration end to end: the engine installed from the archive this build made,
// its MCP server started with exactly the interpreter and script the studio registers, and an
// assistant's conversation with it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

#include "Coro.h"
#include "PackageTestSupport.h"
#include "engine/installer/EngineInstaller.h"
#include "kit/AppPaths.h"
#include "kit/GenerationStore.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// Installs the engine from the built-in archive before each test and keeps the interpreter and
// script paths the studio would register. An ASSERT failing in SetUp ends the test before its body
// runs, so no test runs against a missing install.
class InstalledEngine : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty string means success; any other value is the installer's status line, printed
        // with the failure.
        const QString failure = installBuiltInEngine();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        const auto found = MCPSetup::enginePaths();
        ASSERT_TRUE(found) << "the installed engine has no MCP server";
        paths = *found;
    }

    // Builds a path inside the installed engine folder under the support directory; it is used to
    // compare paths and to alter the install in the update test.
    QString enginePath(const QString& rel) const {
        return QDir(AppPaths::supportDir()).filePath("engine/" + rel);
    }

    MCPSetup::EnginePaths paths;
};

// Collects each tool's name from result.tools of a tools/list reply, in the order the server lists
// them; a reply with no result gives an empty list.
QStringList toolNames(const QJsonObject& listReply) {
    QStringList names;
    for (const auto& tool : listReply.value("result").toObject().value("tools").toArray())
        names << tool.toObject().value("name").toString();
    return names;
}

// A ping is answered with an empty result object, so both checks together show that the server
// still reads and replies after the message sent before it.
bool answersPing(McpSession& mcp) {
    const QJsonObject pong = mcp.request("ping");
    return pong.contains("result") && pong.value("result").toObject().isEmpty();
}

}  // namespace

TEST_F(InstalledEngine, AssistantGeneratesAnImageIntoAProjectThroughTheInstalledServer) {
    // The engine and the MCP session get the same free port, because the session passes it to the
    // server through KELMORA_ENGINE_PORT.
    const quint16 port = freeLoopbackPort();
    RunningEngine engine(port);
    // On failure the engine's captured output is printed.
    ASSERT_TRUE(engine.ready()) << engine.log().toStdString();
    McpSession mcp(paths, port);

    // The handshake comes first; the server must echo the requested protocol version, offer tools
    // and name itself.
    const QJsonObject init = mcp.request(
        "initialize", {{"protocolVersion", "2025-06-18"},
                       {"capabilities", QJsonObject()},
                       {"clientInfo", QJsonObject{{"name", "test"}, {"version", "1"}}}});
    const QJsonObject server = init.value("result").toObject();
    ASSERT_FALSE(server.isEmpty()) << mcp.errors().toStdString();
    EXPECT_EQ(server.value("protocolVersion").toString(), "2025-06-18");
    EXPECT_TRUE(server.value("capabilities").toObject().value("tools").isObject());
    EXPECT_EQ(server.value("serverInfo").toObject().value("name").toString(), "kelmora");
    // A notification is never answered: the next line is the ping's answer.
    mcp.send({{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}});

    const QJsonObject list = mcp.request("tools/list");
    // The list is compared exactly, so a new or renamed tool, or a change in order, fails here.
    EXPECT_EQ(toolNames(list), (QStringList{"generate_image", "list_projects", "list_images"}));
    for (const auto& tool : list.value("result").toObject().value("tools").toArray())
        EXPECT_EQ(tool.toObject().value("inputSchema").toObject().value("type"), "object");

    // The project name has non-ASCII letters, so the folder, manifest and listings below must
    // carry it through unchanged; a 64 by 48 image keeps generation short and lets its size be
    // checked.
    const QJsonObject made = mcp.callTool("generate_image", {{"prompt", "a red fox in snow"},
                                                             {"project", "Kış Gezisi"},
                                                             {"model", "schnell"},
                                                             {"width", 64},
                                                             {"height", 48}});
    // toBool(true) makes a result with no isError field count as an error, so a missing field
    // fails the test.
    ASSERT_FALSE(made.value("isError").toBool(true)) << resultText(made).toStdString();
    const QString path = made.value("structuredContent").toObject().value("path").toString();
    EXPECT_TRUE(resultText(made).contains(path));
    const QString projectDir = QDir(AppPaths::projectsRoot()).filePath("Kış Gezisi");
    // The image must land directly in the project folder under the projects root that
    // RunningEngine told the engine about.
    EXPECT_EQ(QFileInfo(path).absolutePath(), projectDir);
    EXPECT_EQ(QImage(path).size(), QSize(64, 48));
    // The first manifest entry must describe this image, with the prompt and model as they were
    // sent.
    const auto entries = GenerationStore(AppPaths::projectsRoot()).readManifest("Kış Gezisi");
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_EQ(entries.first().file, QFileInfo(path).fileName());
    EXPECT_EQ(entries.first().prompt, "a red fox in snow");
    EXPECT_EQ(entries.first().modelID, "schnell");

    // What the assistant can look up afterwards names the same file.
    const QJsonObject projects = mcp.callTool("list_projects");
    EXPECT_TRUE(projects.value("structuredContent")
                    .toObject()
                    .value("projects")
                    .toArray()
                    .contains(QJsonValue("Kış Gezisi")));
    // Only one image was made in this project, so exactly one row is expected and its path must
    // match the generated file.
    const QJsonObject images = mcp.callTool("list_images", {{"project", "Kış Gezisi"}});
    const QJsonArray rows = images.value("structuredContent").toObject().value("images").toArray();
    ASSERT_EQ(rows.size(), 1) << resultText(images).toStdString();
    EXPECT_EQ(rows.at(0).toObject().value("path").toString(), path);

    // Bad arguments are the tool's errors, in words the assistant can act on, and the server
    // goes on answering.
    const struct {
        const char* tool;
        QJsonObject arguments;
        const char* says;
    } bad[] = {
        {"generate_image", {{"prompt", "x"}, {"width", "wide"}}, "“width” must be a whole number"},
        {"generate_image", {{"width", 64}}, "“prompt” is required"},
        {"generate_image", {{"prompt", "x"}, {"colour", "red"}}, "Unknown argument “colour”"},
        // Checked by the engine: its own detail comes back.
        {"generate_image", {{"prompt", "x"}, {"width", 5}}, "Image size must be between"},
        {"list_images", {{"project", "Yok Böyle Bir Proje"}}, "No project named"},
        {"list_images", {{"project", "Genel"}, {"limit", 0}}, "“limit” must be from 1 to 100"},
    };
    // Each bad call must come back as a tool result with isError set rather than as a protocol
    // error, its text must hold the expected phrase, and a ping right after must still be
    // answered.
    for (const auto& c : bad) {
        const QJsonObject result = mcp.callTool(c.tool, c.arguments);
        EXPECT_TRUE(result.value("isError").toBool()) << c.says;
        EXPECT_TRUE(resultText(result).contains(QString::fromUtf8(c.says)))
            << resultText(result).toStdString();
        EXPECT_TRUE(answersPing(mcp)) << c.says;
    }
    EXPECT_EQ(GenerationStore(AppPaths::projectsRoot()).readManifest("Genel").size(), 0)
        << "a refused call makes no image";
}

// The MCP server runs with no engine behind it, so tool calls fail at the engine while protocol
// errors are answered by the server alone.
TEST_F(InstalledEngine, ServerAnswersProtocolErrorsAndAStoppedEngineAsToolErrors) {
    // Nothing listens on the port: the engine is not running.
    McpSession mcp(paths, freeLoopbackPort());

    // With nothing listening, the call must still return a tool result marked as an error whose
    // text says the engine is not running.
    const QJsonObject offline = mcp.callTool("list_projects");
    EXPECT_TRUE(offline.value("isError").toBool()) << mcp.errors().toStdString();
    EXPECT_TRUE(resultText(offline).contains("not running")) << resultText(offline).toStdString();

    // Each raw line is paired with the JSON-RPC error code it must get: -32700 for text that is
    // not JSON, -32601 for an unknown method, -32602 for bad params, and -32600 for an invalid
    // request, such as one without jsonrpc or an empty batch.
    const struct {
        QByteArray line;
        int code;
    } cases[] = {
        {"{not json", -32700},
        {R"({"jsonrpc": "2.0", "id": 7, "method": "resources/list"})", -32601},
        {R"({"jsonrpc": "2.0", "id": 8, "method": "tools/call", "params": {"name": "paint"}})",
         -32602},
        {R"({"jsonrpc": "2.0", "id": 9, "method": "ping", "params": [1]})", -32602},
        {R"({"id": 10, "method": "ping"})", -32600},
        {"[]", -32600},
    };
    for (const auto& c : cases) {
        // The bytes go out as they stand, so malformed text reaches the server unchanged; next()
        // takes the following message rather than matching an id, since a reply to unparseable
        // text cannot carry the sent id.
        mcp.sendLine(c.line);
        const QJsonObject reply = mcp.next();
        EXPECT_EQ(reply.value("error").toObject().value("code").toInt(), c.code)
            << c.line.toStdString() << " → " << QJsonDocument(reply).toJson().toStdString();
        EXPECT_TRUE(answersPing(mcp)) << c.line.toStdString();
    }

    // An unknown protocol version gets the newest the server speaks.
    const QJsonObject init = mcp.request("initialize", {{"protocolVersion", "1999-01-01"}});
    // An initialize naming an unknown version still succeeds, and the answer names the same
    // version the first test negotiated.
    EXPECT_EQ(init.value("result").toObject().value("protocolVersion").toString(), "2025-06-18");
}

// Sends input a JSON parser may fail on, deeply nested arrays and lone UTF-16 surrogates, and
// checks that one reply line holds the expected fragments and that the process is still alive
// afterwards.
TEST_F(InstalledEngine, EveryMessageIsAnsweredAndTheServerKeepsRunning) {
    McpSession mcp(paths, freeLoopbackPort());
    // For example, nested(3) gives [[[]]]: depth opening brackets followed by as many closing
    // ones.
    const auto nested = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
    // A lone surrogate has no UTF-8 form: it comes back escaped, as it was sent.
    const struct {
        const char* name;
        QByteArray line;
        QList<QByteArray> answer;
    } cases[] = {
        {"params nested a thousand deep",
         R"({"jsonrpc":"2.0","id":21,"method":"ping","params":{"x":)" + nested(1000) + "}}",
         {R"("error":{"code":-32600)"}},
        {"a batch nested two thousand deep", nested(2000), {R"("error":{"code":-32600)"}},
        {"a lone surrogate as the id",
         R"({"jsonrpc":"2.0","id":"\ud800","method":"ping"})",
         {R"("id":"\ud800")", R"("result":{})"}},
        {"a lone surrogate in a batch's id",
         R"([{"jsonrpc":"2.0","id":"\udfff","method":"ping"}])",
         {R"("id":"\udfff")", R"("result":{})"}},
        {"a lone surrogate in the method",
         R"({"jsonrpc":"2.0","id":23,"method":"\udc00x"})",
         {R"("id":23)", R"("code":-32601)"}},
        {"a lone surrogate as the tool's name",
         R"({"jsonrpc":"2.0","id":24,"method":"tools/call","params":{"name":"\ud800"}})",
         {R"("id":24)", R"("code":-32602)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mcp.sendLine(c.line);
        // The raw line is matched instead of being parsed, so the escaped surrogate in the id can
        // be checked as text.
        const QByteArray reply = mcp.nextLine();
        for (const QByteArray& part : c.answer)
            EXPECT_TRUE(reply.contains(part)) << reply.toStdString();
        // ASSERT stops the loop at the first case that ends the process and prints that case's
        // standard error.
        ASSERT_TRUE(mcp.running()) << mcp.errors().toStdString();
        EXPECT_TRUE(answersPing(mcp));
    }
}

// Checks that the paths found in SetUp point into the installed engine folder, then that
// connecting each of the two assistant clients writes a config file whose mcpServers entry runs
// that interpreter on that script.
TEST_F(InstalledEngine, ConnectRegistersTheInstalledServerWithBothAssistants) {
    EXPECT_EQ(paths.python, enginePath("python/bin/python3.11"));
    EXPECT_EQ(paths.mcp, enginePath("mcp_server.py"));

    const auto clients = MCPSetup::clients();
    ASSERT_EQ(clients.size(), 2);
    for (const auto& client : clients) {
        // The assistants are not installed here; connecting still writes their files.
        ASSERT_EQ(MCPSetup::connect(client), std::nullopt) << client.name.toStdString();
        QFile file(client.configPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << client.configPath.toStdString();
        // Walks mcpServers and then the entry under MCPSetup::serverName; a missing level gives an
        // empty object, so the checks below fail instead of crashing.
        const QJsonObject entry = QJsonDocument::fromJson(file.readAll())
                                      .object()
                                      .value("mcpServers")
                                      .toObject()
                                      .value(MCPSetup::serverName)
                                      .toObject();
        EXPECT_EQ(entry.value("command").toString(), paths.python) << client.name.toStdString();
        EXPECT_EQ(entry.value("args").toArray(), QJsonArray{paths.mcp})
            << client.name.toStdString();
    }
}

// Removes the MCP script and the bundled interpreter and rewrites the code version so that
// enginePaths finds nothing, then expects the code sync to restore both at the same paths SetUp
// found.
TEST_F(InstalledEngine, CodeUpdateBringsTheServerToAnEngineInstalledWithoutIt) {
    // An engine installed before the server shipped.
    ASSERT_TRUE(QFile::remove(enginePath("mcp_server.py")));
    ASSERT_TRUE(QDir(enginePath("python")).removeRecursively());
    QFile version(enginePath(".code-version"));
    ASSERT_TRUE(version.open(QIODevice::WriteOnly));
    version.write("34");
    version.close();
    ASSERT_FALSE(MCPSetup::enginePaths());

    // The sync must succeed; after it, enginePaths must again find exactly the paths SetUp found.
    ASSERT_TRUE(run(EngineInstaller::syncEngineCodeIfNeeded()));
    const auto found = MCPSetup::enginePaths();
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, paths);
}
