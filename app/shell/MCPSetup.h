#pragma once
// Registers the engine's MCP server with outside AI assistants: an entry named "kelmora" under
// "mcpServers" in the assistant's configuration file, which starts the engine's MCP server
// script with the engine's own interpreter. Everything else in the file is kept as the user
// wrote it (values to the digit, key order, layout); a file that does not parse as a JSON
// object is never overwritten; the file is replaced atomically, keeps its permissions, and a
// link to it stays a link.
//
// Only the interpreter of the installed engine (in the support folder) is ever registered.

#include <QList>
#include <QString>
#include <optional>

namespace kelmora {

struct MCPSetup {
    struct Client {
        QString id;
        // Shown to the user.
        QString name;
        // Absolute path of the assistant's MCP configuration file.
        QString configPath;
        // The assistant's configuration folder exists.
        bool installed = false;

        bool operator==(const Client&) const = default;
    };

    struct EnginePaths {
        QString python;
        QString mcp;

        bool operator==(const EnginePaths&) const = default;
    };

    // The entry's name under "mcpServers".
    static inline const QString serverName = QStringLiteral("kelmora");

    // Claude Desktop (~/.config/Claude/claude_desktop_config.json) and Cursor
    // (~/.cursor/mcp.json), with `installed` worked out now.
    static QList<Client> clients();

    // The installed engine's interpreter (an executable file) and MCP server script (an
    // existing file), or nothing when the engine is not set up.
    static std::optional<EnginePaths> enginePaths();

    // Adds or replaces the "kelmora" entry in the client's file. Nothing on success, else one
    // sentence for the user; on failure the file is left as it was.
    static std::optional<QString> connect(const Client& client);
    // The same with the engine paths given.
    static std::optional<QString> connect(const Client& client, const EnginePaths& paths);
};

}  // namespace kelmora
