// An engine killed in the middle of a render: its helper programs end with it, and the hidden
// file the render was writing is removed by the next engine told the same projects folder.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <future>

#include <sys/types.h>
#include <csignal>

#include "StandinApi.h"
#include "StandinEngine.h"
#include "TestFiles.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// A running process that is neither gone nor a zombie waiting to be reaped.
bool alive(qint64 pid) {
    if (::kill(pid_t(pid), 0) != 0) return false;
    const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 || stat.mid(close + 2, 1) != "Z";
}

// Waits (up to a minute) for `done`, polling.
template <typename Done>
bool waitFor(Done done) {
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (done()) return true;
        QThread::msleep(20);
    }
    return done();
}

ApiReply setRoot(const StandinEngine& engine, const QString& root) {
    StandinApi api(engine);
    return api.post("/api/config/output", QJsonObject{{"path", root}});
}

}  // namespace

TEST(RenderLeftovers, AKilledEnginesHelpersEndWithItAndItsHiddenRenderIsRemovedNextTime) {
    QTemporaryDir root;
    QTemporaryDir bin;
    const QString project = QDir(root.path()).filePath("P");
    ASSERT_TRUE(QDir().mkpath(project));
    // An ffmpeg that starts a render's hidden file and then never ends; anything else goes to
    // the real one.
    const QString pids = bin.filePath("pids");
    const QString fake = bin.filePath("ffmpeg");
    writeAll(fake,
             "#!/bin/sh\n"
             "for last; do :; done\n"
             "case \"$last\" in\n"
             "  */.rendering-*) echo $$ >> \"$KELMORA_TEST_PIDS\"; : > \"$last\"; "
             "exec sleep 600 ;;\n"
             "esac\n"
             "PATH=\"$KELMORA_TEST_PATH\" exec ffmpeg \"$@\"\n");
    ASSERT_TRUE(QFile::setPermissions(fake, QFile::ReadOwner | QFile::ExeOwner));
    const QString path = qEnvironmentVariable("PATH");

    StandinEngine first({.withOutput = false,
                         .environment = {{"PATH", bin.path() + ":" + path},
                                         {"KELMORA_TEST_PATH", path},
                                         {"KELMORA_TEST_PIDS", pids}}});
    ASSERT_EQ(setRoot(first, root.path()).status, 200);
    auto render = std::async(std::launch::async, [&first] {
        StandinApi api(first);
        return api.post("/api/audio/sfx",
                        QJsonObject{{"project", "P"}, {"prompt", "rain"}, {"duration", 1.0}});
    });
    ASSERT_TRUE(waitFor([&] { return !readAll(pids).trimmed().isEmpty(); })) << first.log().data();
    const qint64 helper = readAll(pids).trimmed().toLongLong();
    ASSERT_GT(helper, 0);
    ASSERT_TRUE(alive(helper));
    const QStringList hidden =
        QDir(project).entryList({".rendering-*"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(hidden.size(), 1);

    first.kill();
    render.wait();
    EXPECT_TRUE(waitFor([&] { return !alive(helper); })) << "the helper outlived the engine";
    if (alive(helper)) ::kill(pid_t(helper), SIGKILL);

    // What the user keeps in the project, and a render's file in a folder linked from outside,
    // stay as they are.
    writeAll(QDir(project).filePath("clip.mp4"), "mp4");
    writeAll(QDir(project).filePath(".clip.mp4.words.json"), "[]");
    QTemporaryDir outside;
    writeAll(outside.filePath(".rendering-x.mp4"), "theirs");
    ASSERT_TRUE(QFile::link(outside.path(), QDir(root.path()).filePath("Linked")));

    StandinEngine second({.withOutput = false});
    ASSERT_EQ(setRoot(second, root.path()).status, 200);
    EXPECT_EQ(QDir(project).entryList(QDir::Files | QDir::Hidden),
              (QStringList{".clip.mp4.words.json", "clip.mp4"}));
    EXPECT_TRUE(QFile::exists(outside.filePath(".rendering-x.mp4")));

    // The engine's own renders still finish and leave only their result.
    StandinApi api(second);
    const auto made = api.post(
        "/api/audio/sfx", QJsonObject{{"project", "P"}, {"prompt", "rain"}, {"duration", 1.0}});
    ASSERT_EQ(made.status, 200) << made.body.constData();
    EXPECT_TRUE(QDir(project).entryList({".rendering-*"}, QDir::Files | QDir::Hidden).isEmpty());
}
