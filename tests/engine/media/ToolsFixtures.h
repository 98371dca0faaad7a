#pragma once
// Fixtures the tool families' tests share: a tool family on a scripted loopback server (with
// a second one on an address where nothing listens), and one on the stand-in engine with a
// project folder to put inputs in.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

#include "LoopbackServer.h"
#include "MediaFixtures.h"
#include "StandinEngine.h"
#include "engine/core/EngineClient.h"

namespace kelmora::test {

// What the unreadable-reply sentences of the media tools read.
inline const QString kMissing = "The data couldn't be read because it is missing.";
inline const QString kBadFormat =
    "The data couldn't be read because it isn't in the correct format.";
// What every tool reads when the engine names a file that is not a tool's output.
inline const QString kBadName = "error:The engine's reply could not be read.";

// One scripted answer of a table of cases.
struct Reply {
    int status;
    QByteArray body;
};

template <class Tools>
struct ToolsOnLoopback : ::testing::Test {
    LoopbackServer server;
    EngineClient client{QUrl(server.baseUrl())};
    Tools tools{client};
    EngineClient down{closedPortBase()};
    Tools offline{down};

    // Runs the call against every scripted reply, then against no engine at all; the last
    // expected text is the refused connection's.
    void expectOutcomes(const QString& method, const QString& path,
                        const std::function<QString(Tools&)>& call,
                        const QList<QPair<Reply, QString>>& cases, const QString& refused) {
        for (const auto& [reply, expected] : cases) {
            SCOPED_TRACE(
                (path + " " + QString::number(reply.status) + " " + reply.body).toStdString());
            server.reply(method, path, {.status = reply.status, .body = reply.body});
            EXPECT_EQ(call(tools), expected);
        }
        EXPECT_EQ(call(offline), refused) << path.toStdString();
    }
};

// The tools on the stand-in engine; the project folder `project` exists before every test.
template <class Tools>
struct ToolsOnStandin : ::testing::Test {
    explicit ToolsOnStandin(const QString& project)
        : dir(QDir(engine.outputRoot()).filePath(project)) {
        QDir().mkpath(dir);
    }

    StandinEngine engine;
    EngineClient client{QUrl(engine.baseUrl())};
    Tools tools{client};
    QString dir;

    QString path(const QString& name) const { return QDir(dir).filePath(name); }
};

}  // namespace kelmora::test
