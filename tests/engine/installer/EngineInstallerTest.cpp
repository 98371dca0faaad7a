// Installing the engine from a release archive: phases and status line, downloads over
// file:// and a loopback server, the digest check, unpacking into a staging folder, and the
// archives that must be refused.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "InstallerTestSupport.h"
#include "LoopbackServer.h"
#include "engine/installer/EngineArchive.h"
#include "engine/installer/EngineInstaller.h"

using namespace kelmora;
using namespace kelmora::test;
using Phase = EngineInstaller::Phase;
using Kind = EngineInstaller::Phase::Kind;

namespace {

// Fixture with a support folder for the engine, a temp folder for downloads and a folder for test
// archives; each test gets new empty ones.
struct InstallerTest : ::testing::Test {
    QTemporaryDir support;
    QTemporaryDir temp;
    QTemporaryDir archives;

    QString archive(const QString& name, const QList<TarEntry>& entries) {
        const QString path = QDir(archives.path()).filePath(name);
        writeTarGz(path, entries);
        return path;
    }
    EngineInstaller::Config config(const QUrl& url, const QString& digest) {
        // The bundle address and digest fill the first two fields; the code archive fields stay
        // empty.
        return {url, digest, {}, {}, support.path(), temp.path()};
    }
    EngineInstaller::Config fileConfig(const QString& path) {
        return config(QUrl::fromLocalFile(path), EngineInstaller::sha256Hex(path));
    }
    QString enginePath(const QString& rel = {}) {
        // An empty relative path gives the engine folder itself.
        return QDir(support.path()).filePath(rel.isEmpty() ? "engine" : "engine/" + rel);
    }
    // An engine already installed and working, which a failed installation must leave alone.
    void installOldEngine() {
        writeScript(enginePath("start-engine.sh"), "#!/bin/sh\necho old\n");
        writeFile(enginePath("server.txt"), "old server\n");
    }
    bool oldEngineIntact() {
        return readFile(enginePath("server.txt")) == "old server\n" &&
               EngineInstaller::isExecutableFile(enginePath("start-engine.sh"));
    }
    // Runs one installation to its end and returns every phase it went through.
    QList<Phase> install(EngineInstaller& installer) {
        QList<Phase> phases;
        QObject::connect(&installer, &EngineInstaller::phaseChanged,
                         [&] { phases.append(installer.phase()); });
        installer.start();
        // Waits until the installer leaves its busy phases.
        waitUntil([&] { return !installer.phase().isBusy(); });
        return phases;
    }
    // Nothing of the installation is left in the temporary folder or beside the engine.
    void expectNoLeftovers() {
        EXPECT_TRUE(filesStartingWith(temp.path(), "kelmora-engine-").isEmpty());
        EXPECT_TRUE(filesStartingWith(support.path(), ".engine-").isEmpty());
    }
};

}  // namespace

TEST(EngineInstallerPhase, StatusLineByPhase) {
    // Download progress is a fraction shown as a percent rounded down: 0.427 gives 42 and 0.999
    // gives 99; only 1 gives 100.
    const struct {
        Phase phase;
        QString line;
    } cases[] = {
        {Phase::idle(), "Ready to install the engine."},
        {Phase::downloading(0), "Downloading the engine… 0%"},
        {Phase::downloading(0.427), "Downloading the engine… 42%"},
        {Phase::downloading(0.999), "Downloading the engine… 99%"},
        {Phase::downloading(1), "Downloading the engine… 100%"},
        {Phase::verifying(), "Verifying…"},
        {Phase::unpacking(), "Installing…"},
        {Phase::done(), "Engine installed."},
        {Phase::failed("Something went wrong."), "Something went wrong."},
    };
    for (const auto& c : cases) EXPECT_EQ(EngineInstaller::statusLine(c.phase), c.line);
    // Phases compare by kind and by value, so two downloads differ by their fraction and two
    // failures by their message.
    EXPECT_EQ(Phase::downloading(0.5), Phase::downloading(0.5));
    EXPECT_NE(Phase::downloading(0.5), Phase::downloading(0.6));
    EXPECT_NE(Phase::failed("a"), Phase::failed("b"));
}

TEST_F(InstallerTest, InstallsFromAFileAddressThroughEveryPhase) {
    installOldEngine();
    const QString path = archive("engine.tar.gz", releaseEntries());
    EngineInstaller installer(fileConfig(path));
    const QList<Phase> phases = install(installer);

    ASSERT_EQ(installer.phase(), Phase::done()) << installer.statusLine().toStdString();
    // The list holds at least downloading(0), verifying, unpacking and done, and may hold more
    // download steps between the first and verifying.
    ASSERT_GE(phases.size(), 4);
    EXPECT_EQ(phases.first(), Phase::downloading(0));
    // The last three phases are verifying, unpacking, then done.
    EXPECT_EQ(phases.at(phases.size() - 3), Phase::verifying());
    EXPECT_EQ(phases.at(phases.size() - 2), Phase::unpacking());
    // The old engine's server.txt has been replaced by the new one.
    EXPECT_EQ(readFile(enginePath("server.txt")), "new server\n");
    EXPECT_TRUE(EngineInstaller::isExecutableFile(enginePath("start-engine.sh")));
    expectNoLeftovers();
    EXPECT_TRUE(QFileInfo::exists(path));  // the source archive is not ours to delete

    // From done, a new start begins again at downloading(0).
    const QList<Phase> again = install(installer);
    EXPECT_EQ(again.first(), Phase::downloading(0));
    EXPECT_EQ(installer.phase(), Phase::done());
}

TEST_F(InstallerTest, DigestIsComparedWithoutRegardToCaseAndMissingDigestFailsAtOnce) {
    const QString path = archive("engine.tar.gz", releaseEntries());
    auto upper = fileConfig(path);
    // An upper-case expected digest still matches the lower-case hex digest of the file.
    upper.expectedBundleSHA256 = upper.expectedBundleSHA256.toUpper();
    EngineInstaller installer(upper);
    install(installer);
    EXPECT_EQ(installer.phase(), Phase::done());

    // Fails at once, before any download begins.
    EngineInstaller unconfigured(config(QUrl::fromLocalFile(path), {}));
    QList<Phase> phases;
    QObject::connect(&unconfigured, &EngineInstaller::phaseChanged,
                     [&] { phases.append(unconfigured.phase()); });
    unconfigured.start();
    EXPECT_EQ(phases, QList<Phase>{Phase::failed(
                          "Engine bundle isn't configured for release yet (missing checksum).")});
    expectNoLeftovers();
}

TEST_F(InstallerTest, FailuresLeaveTheInstalledEngineAndNoFiles) {
    LoopbackServer server;
    const QString good = archive("good.tar.gz", releaseEntries());
    const QByteArray goodBytes = readFile(good);
    // Each case stops at a different step: the 404 fails the download, a wrong digest fails
    // verifying, the garbage body matches its own digest and so reaches unpacking, and the last
    // two unpack but lack a usable launcher.
    server.reply("GET", "/missing.tar.gz", {.status = 404, .body = "{\"detail\":\"nope\"}"});
    server.reply("GET", "/engine.tar.gz",
                 {.body = goodBytes, .contentType = "application/octet-stream"});
    server.reply("GET", "/garbage.tar.gz",
                 {.body = "not an archive", .contentType = "application/octet-stream"});
    // Digest of the garbage body, so the digest check passes and the failure comes from unpacking.
    const QString garbageDigest = QString::fromLatin1(
        QCryptographicHash::hash("not an archive", QCryptographicHash::Sha256).toHex());
    const QString noLauncher =
        archive("nolauncher.tar.gz", {{"engine/", {}, '5', 0755}, {"engine/server.txt", "x"}});
    const QString notExecutable = archive(
        "noexec.tar.gz", {{"engine/", {}, '5', 0755}, {"engine/start-engine.sh", "#!/bin/sh\n"}});

    const struct {
        const char* what;
        EngineInstaller::Config config;
        QString failure;
    } cases[] = {
        {"404", config(server.url("/missing.tar.gz"), "ab"),
         "Download failed (HTTP 404). The engine bundle may not be published yet."},
        {"digest differs", config(server.url("/engine.tar.gz"), QString(64, 'a')),
         "Checksum mismatch — the download may be corrupt. Try again."},
        {"not an archive", config(server.url("/garbage.tar.gz"), garbageDigest),
         "Unpacking the engine failed."},
        {"no launcher", fileConfig(noLauncher), "Engine launcher missing after unpack."},
        {"launcher not executable", fileConfig(notExecutable),
         "Engine launcher missing after unpack."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with a working engine and must leave it as it was.
        installOldEngine();
        EngineInstaller installer(c.config);
        install(installer);
        EXPECT_EQ(installer.phase(), Phase::failed(c.failure));
        EXPECT_TRUE(oldEngineIntact());
        expectNoLeftovers();
    }
}

TEST_F(InstallerTest, TransportFailureNamesTheCause) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    // Closing right after listen leaves a port with no listener, so the request is refused.
    closed.close();
    EngineInstaller refused(
        config(QUrl(QStringLiteral("http://127.0.0.1:%1/e.tar.gz").arg(port)), "ab"));
    install(refused);
    EXPECT_EQ(refused.phase().kind, Kind::failed);
    // Only the prefix is fixed; the rest names the transport error.
    EXPECT_TRUE(refused.statusLine().startsWith("Download failed: "))
        << refused.statusLine().toStdString();

    // A file address to a file that does not exist fails with the same prefix as a refused
    // connection.
    EngineInstaller missingFile(
        config(QUrl::fromLocalFile(archives.path() + "/none.tar.gz"), "ab"));
    install(missingFile);
    EXPECT_TRUE(missingFile.statusLine().startsWith("Download failed: "));
    expectNoLeftovers();
}

TEST_F(InstallerTest, ProgressShowsInTheStatusLine) {
    // Incompressible content, so the download arrives in several steps.
    QByteArray noise;
    // A linear congruential sequence; each byte is the top byte of the state, 3 MiB in all, which
    // compression can barely shrink.
    quint32 x = 12345;
    for (int i = 0; i < 3 * 1024 * 1024; ++i) noise += char((x = x * 1103515245u + 12345u) >> 24);
    const QString path =
        archive("big.tar.gz", releaseEntries() + QList<TarEntry>{{"engine/blob.bin", noise}});
    LoopbackServer server;
    server.reply("GET", "/engine.tar.gz",
                 {.body = readFile(path), .contentType = "application/octet-stream"});
    EngineInstaller installer(
        config(server.url("/engine.tar.gz"), EngineInstaller::sha256Hex(path)));
    QStringList lines;
    QObject::connect(&installer, &EngineInstaller::phaseChanged, [&] {
        if (installer.phase().kind == Kind::downloading) lines.append(installer.statusLine());
    });
    install(installer);
    ASSERT_EQ(installer.phase(), Phase::done());
    // The first report is 0 % and the last 100 %, with any number of steps between them.
    EXPECT_EQ(lines.first(), "Downloading the engine… 0%");
    EXPECT_EQ(lines.last(), "Downloading the engine… 100%");
    EXPECT_GE(lines.size(), 2);
}

TEST_F(InstallerTest, UnknownLengthStaysAtZeroUntilTheFileIsComplete) {
    const QString path = archive("engine.tar.gz", releaseEntries());
    const QByteArray body = readFile(path);
    // A server that names no length: it sends the body and closes the connection.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // A hand-made server that answers 200 with no Content-Length, sends the body and closes, so
    // the length is known only at the end.
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, body] {
            // Answers only a chunk that holds the blank line ending the request headers.
            if (!socket->readAll().contains("\r\n\r\n")) return;
            socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            socket->write(body);
            socket->disconnectFromHost();
        });
    });
    EngineInstaller installer(
        config(QUrl(QStringLiteral("http://127.0.0.1:%1/e.tar.gz").arg(server.serverPort())),
               EngineInstaller::sha256Hex(path)));
    QList<Phase> downloading;
    QObject::connect(&installer, &EngineInstaller::phaseChanged, [&] {
        if (installer.phase().kind == Kind::downloading) downloading.append(installer.phase());
    });
    install(installer);
    EXPECT_EQ(installer.phase(), Phase::done());
    // 0 % throughout; only the complete file may count as 100 %.
    ASSERT_FALSE(downloading.isEmpty());
    // With no total known the fraction stays 0; the one allowed exception is a final 1 once the
    // file is complete.
    if (downloading.last() == Phase::downloading(1)) downloading.removeLast();
    for (const Phase& p : downloading) EXPECT_EQ(p, Phase::downloading(0));
}

TEST_F(InstallerTest, CancelReturnsToIdleAndASecondStartIsIgnored) {
    LoopbackServer server;
    // The reply is delayed 20 s, so the download is still running when the test cancels.
    server.reply("GET", "/slow.tar.gz", {.body = "late", .delay = std::chrono::seconds(20)});
    EngineInstaller installer(config(server.url("/slow.tar.gz"), "ab"));
    installer.start();
    // Waits until the request has reached the server, so the installer is certainly downloading.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    installer.start();  // busy: nothing new
    EXPECT_EQ(installer.phase(), Phase::downloading(0));

    // cancel() moves to idle at once, without waiting for the aborted download.
    installer.cancel();
    EXPECT_EQ(installer.phase(), Phase::idle());
    EXPECT_EQ(installer.statusLine(), "Ready to install the engine.");
    // The aborted download reports nothing afterwards and leaves no file.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(installer.phase(), Phase::idle());
    EXPECT_EQ(server.requestCount(), 1);
    expectNoLeftovers();

    installer.cancel();  // idle stays idle
    EXPECT_EQ(installer.phase(), Phase::idle());
}

TEST_F(InstallerTest, AStartWhileACancelledInstallationStillUnpacksIsRefused) {
    const QString path = archive("engine.tar.gz", releaseEntries());
    EngineInstaller installer(fileConfig(path));
    QList<Phase> phases;
    bool poked = false;
    // On the first verifying phase the test cancels and starts again, from inside the signal
    // handler.
    QObject::connect(&installer, &EngineInstaller::phaseChanged, [&] {
        phases.append(installer.phase());
        if (installer.phase() == Phase::verifying() && !poked) {
            poked = true;
            installer.cancel();
            installer.start();
        }
    });
    installer.start();
    waitUntil([&] { return installer.phase() == Phase::done(); });
    ASSERT_TRUE(poked);
    const auto verifying = phases.indexOf(Phase::verifying());
    ASSERT_GE(verifying, 0);
    // Trace: cancel shows idle, and the new start is refused with a failed phase because the old
    // run is still finishing. The old run then goes on through unpacking to done.
    EXPECT_EQ(phases.mid(verifying),
              (QList<Phase>{Phase::verifying(), Phase::idle(),
                            Phase::failed("The previous installation is still finishing. Try "
                                          "again in a moment."),
                            Phase::unpacking(), Phase::done()}));
    // Once done, the installer no longer reports that it is finishing.
    EXPECT_FALSE(installer.isFinishing());
}

TEST_F(InstallerTest, ArchivesThatReachOutsideTheEngineFolderAreRefused) {
    const QString outside = QDir(support.path()).filePath("outside.txt");
    // Each case adds one member to a valid release: an absolute name, a dot-dot path, or a
    // symbolic link (type '2') whose target is absolute or climbs out. For example engine/lib/up
    // pointing to ../../x resolves to support/x, which is outside engine.
    const struct {
        const char* what;
        QList<TarEntry> extra;
    } cases[] = {
        {"absolute name", {{QFile::encodeName(outside), "x"}}},
        {"dot-dot", {{"engine/../outside.txt", "x"}}},
        {"link to an absolute path", {{"engine/escape", {}, '2', 0777, "/etc"}}},
        {"link upwards", {{"engine/escape", {}, '2', 0777, "../../.."}}},
        {"link upwards, deeper",
         {{"engine/lib/", {}, '5', 0755}, {"engine/lib/up", {}, '2', 0777, "../../x"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        installOldEngine();
        const QString path = archive("hostile.tar.gz", releaseEntries() + c.extra);
        EngineInstaller installer(fileConfig(path));
        install(installer);
        EXPECT_EQ(installer.phase(), Phase::failed("Unpacking the engine failed."));
        EXPECT_TRUE(oldEngineIntact());
        // The absolute-name member would create exactly this file, so it must not exist.
        EXPECT_FALSE(QFileInfo::exists(outside));
        expectNoLeftovers();
    }

    // A link that stays inside the engine folder is fine.
    const QString friendly = archive(
        "friendly.tar.gz",
        releaseEntries() + QList<TarEntry>{{"engine/lib/", {}, '5', 0755},
                                           {"engine/lib/server", {}, '2', 0777, "../server.txt"}});
    // engine/lib/server pointing to ../server.txt resolves to engine/server.txt, inside the
    // engine, so reading through the link gives the new server text.
    EngineInstaller installer(fileConfig(friendly));
    install(installer);
    EXPECT_EQ(installer.phase(), Phase::done());
    EXPECT_EQ(readFile(enginePath("lib/server")), "new server\n");
}

TEST_F(InstallerTest, DevicesPipesAndSetIdBitsAreRefused) {
    // Tar types '3', '4' and '6' are character device, block device and named pipe. Modes 04xxx
    // and 02xxx set the user or group ID, and they are refused even on a folder or without
    // execute.
    const struct {
        const char* what;
        QList<TarEntry> extra;
    } cases[] = {
        {"character device", {{"engine/tty", {}, '3', 0666}}},
        {"block device", {{"engine/disk", {}, '4', 0660}}},
        {"named pipe", {{"engine/fifo", {}, '6', 0644}}},
        {"set-user-ID program", {{"engine/helper", "#!/bin/sh\n", '0', 04755}}},
        {"set-group-ID program", {{"engine/helper", "#!/bin/sh\n", '0', 02755}}},
        {"set-group-ID folder", {{"engine/shared/", {}, '5', 02775}}},
        {"set-user-ID without execute", {{"engine/odd", "x", '0', 04644}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        installOldEngine();
        const QString path = archive("special.tar.gz", releaseEntries() + c.extra);
        EngineInstaller installer(fileConfig(path));
        install(installer);
        EXPECT_EQ(installer.phase(), Phase::failed("Unpacking the engine failed."));
        EXPECT_TRUE(oldEngineIntact());
        expectNoLeftovers();
    }

    // The sticky bit and ordinary modes are fine.
    const QString plain = archive(
        "plain.tar.gz", releaseEntries() + QList<TarEntry>{{"engine/tmp/", {}, '5', 01777},
                                                           {"engine/tool", "x", '0', 0700}});
    EngineInstaller installer(fileConfig(plain));
    install(installer);
    EXPECT_EQ(installer.phase(), Phase::done());
}

TEST_F(InstallerTest, ArchivesOfMoreThanAHundredThousandMembersAreRefused) {
    QList<TarEntry> many = releaseEntries();
    // Pads with empty files named engine/f/<index> until the list, counting the release entries,
    // holds exactly maxMembers.
    while (many.size() < EngineArchive::maxMembers)
        many.append({"engine/f/" + QByteArray::number(many.size()), {}, '0', 0644});
    const QString atLimit = archive("at-limit.tar.gz", many);
    many.append({"engine/one-too-many", {}, '0', 0644});
    const QString overLimit = archive("over-limit.tar.gz", many);

    // Exactly maxMembers is listed; one more makes members() throw Err, which the installer
    // reports as an unpack failure.
    EXPECT_EQ(EngineArchive::members(atLimit).size(), EngineArchive::maxMembers);
    EXPECT_THROW(EngineArchive::members(overLimit), EngineInstaller::Err);

    installOldEngine();
    EngineInstaller installer(fileConfig(overLimit));
    install(installer);
    EXPECT_EQ(installer.phase(), Phase::failed("Unpacking the engine failed."));
    EXPECT_TRUE(oldEngineIntact());
    expectNoLeftovers();
}

TEST_F(InstallerTest, MembersAreListedWithTheirExactNamesAndKinds) {
    // Names that a text listing could misread: spaces, a ' -> ' that looks like a link, a line
    // break, quotes and a backslash, non-ASCII UTF-8 and a tab.
    const QByteArray odd[] = {"engine/with space",
                              "engine/arrow -> not a link",
                              "engine/line\nbreak",
                              "engine/quote\"and\\slash",
                              "engine/T\xc3\xbcrk\xc3\xa7"
                              "e \xc4\x9e",
                              "engine/tab\there"};
    QList<TarEntry> entries = {{"engine/", {}, '5', 0755}};
    for (const QByteArray& name : odd) entries.append({name, "x", '0', 0644});
    entries.append({"engine/link", {}, '2', 0777, "with space"});
    entries.append({"engine/hard", {}, '1', 0644, "engine/with space"});
    entries.append({"engine/fifo", {}, '6', 0644});
    entries.append({"engine/suid", "x", '0', 04755});
    const QString path = archive("odd.tar.gz", entries);

    // Kinds are single letters: 'd' folder, '-' file, 'l' symbolic link, 'h' hard link, 'p' named
    // pipe. setsID is true only for the 04755 file.
    QList<EngineArchive::Member> expected = {{"engine/", 'd', false}};
    for (const QByteArray& name : odd) expected.append({QString::fromUtf8(name), '-', false});
    expected.append({{"engine/link", 'l', false},
                     {"engine/hard", 'h', false},
                     {"engine/fifo", 'p', false},
                     {"engine/suid", '-', true}});
    const auto members = EngineArchive::members(path);
    ASSERT_EQ(members.size(), expected.size());
    // Compared one by one in archive order, so a name that was split or merged shows up as a
    // shifted index.
    for (qsizetype i = 0; i < members.size(); ++i) {
        EXPECT_EQ(members[i].name, expected[i].name) << i;
        EXPECT_EQ(members[i].type, expected[i].type) << members[i].name.toStdString();
        EXPECT_EQ(members[i].setsID, expected[i].setsID) << members[i].name.toStdString();
    }
}

TEST(EngineArchiveNames, SafeMemberNames) {
    // Names must stay relative, and only a component that is exactly .. climbs: ./engine/x and
    // engine/..x/y are safe, while a leading slash, a leading .., climbing past the start or
    // ending in .. are not.
    const struct {
        QString name;
        bool safe;
    } cases[] = {{"engine/start-engine.sh", true}, {"engine/", true},      {"./engine/x", true},
                 {"engine/..x/y", true},           {"/etc/passwd", false}, {"../x", false},
                 {"engine/../../x", false},        {"engine/..", false}};
    for (const auto& c : cases)
        EXPECT_EQ(EngineArchive::isSafeMemberName(c.name), c.safe) << c.name.toStdString();
}
