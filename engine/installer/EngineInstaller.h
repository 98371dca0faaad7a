#pragma once
// Installs the local engine and keeps its code current.
//
// The engine does not come with the studio. The install sheet asks the window's one installer to
// download the release archive, check it against the SHA-256 digest built into the studio and
// unpack it as the folder "engine" of the support folder. At each window start,
// syncEngineCodeIfNeeded() brings newer engine code from the code archive when the installed
// code version is older than the one this studio expects.
//
// Nothing half-done ever replaces a working engine: an archive is unpacked into a staging
// folder beside "engine", its launcher is checked, and only then is it swapped in by renaming.
// Archive members that would land outside their folder (absolute names, "..", links pointing
// out) fail the unpack.
//
// Main thread only. The download is awaited on the main thread; hashing and unpacking run on a
// worker thread and every phase change comes back to the main thread.
//
//     EngineInstaller installer;                          // the built-in archive and digests
//     connect(&installer, &EngineInstaller::phaseChanged, sheet, &EngineInstallSheet::refresh);
//     installer.start();

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <stdexcept>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;
class QNetworkReply;

namespace kelmora {

class EngineInstaller : public QObject {
    Q_OBJECT
public:
    // Where an installation stands. Two phases are equal when kind and payload are equal.
    struct Phase {
        enum class Kind { idle, downloading, verifying, unpacking, done, failed };
        Kind kind = Kind::idle;
        double fraction = 0;  // downloading: 0…1, 0 while the size is unknown
        QString message;      // failed: shown to the user unchanged

        static Phase idle() { return {}; }
        static Phase downloading(double f) { return {Kind::downloading, f, {}}; }
        static Phase verifying() { return {Kind::verifying, 0, {}}; }
        static Phase unpacking() { return {Kind::unpacking, 0, {}}; }
        static Phase done() { return {Kind::done, 0, {}}; }
        static Phase failed(QString m) { return {Kind::failed, 0, std::move(m)}; }

        // downloading, verifying or unpacking.
        bool isBusy() const {
            return kind == Kind::downloading || kind == Kind::verifying || kind == Kind::unpacking;
        }
        bool operator==(const Phase&) const = default;
    };

    // One user-facing sentence; the failed phase shows it unchanged.
    class Err : public std::runtime_error {
    public:
        explicit Err(const QString& msg) : std::runtime_error(msg.toStdString()), m_msg(msg) {}
        const QString& msg() const { return m_msg; }

    private:
        QString m_msg;
    };

    // The archives, their digests and the folders an installer works in.
    struct Config {
        // The release archive: a gzip-compressed tar of the folder "engine".
        QUrl bundleURL;
        // Its SHA-256 as hexadecimal (compared without regard to case); empty: not published.
        QString expectedBundleSHA256;
        // The code archive: the engine's code at targetCodeVersion, relative to "engine".
        QUrl engineCodeURL;
        // Its SHA-256 in lower-case hexadecimal (compared exactly).
        QString expectedCodeSHA256;
        // The support folder that holds "engine".
        QString supportDir;
        // Where downloads wait while they are checked and unpacked.
        QString tempDir;
    };

    // The engine code version this studio expects.
    static constexpr int targetCodeVersion = 35;
    // How much of the release archive is hashed at a time (it is never held in memory whole).
    static constexpr qint64 hashChunkBytes = 1024 * 1024;

    // The archives and digests built into the studio, the support folder and the system's
    // temporary folder. Unless the build was given other addresses, each archive is taken from
    // "engine-package" beside the running program (QCoreApplication::applicationDirPath())
    // when it is there, so a build folder that is moved or installed still installs its
    // engine, and from where the build packed it otherwise.
    static Config builtIn();
    // The same, looking for the archives beside `programDir` (empty: only the addresses the
    // build compiled in).
    static Config builtIn(const QString& programDir);
    // The folder beside the program that holds the packed engine archives.
    static inline const QString packageFolderName = QStringLiteral("engine-package");

    explicit EngineInstaller(QObject* parent = nullptr);
    explicit EngineInstaller(Config config, QObject* parent = nullptr);
    ~EngineInstaller() override;

    const Config& config() const { return m_config; }

    Phase phase() const { return m_phase; }
    // One line describing the phase ("Downloading the engine… 42%").
    QString statusLine() const;
    static QString statusLine(const Phase& phase);

    // Begins an installation. Does nothing while one is downloading, verifying or unpacking;
    // refused while an earlier, cancelled one is still checking or unpacking its archive.
    void start();
    // Stops a running download and returns a busy phase to idle. A check or unpack already
    // under way finishes on its own and sets its own phase.
    void cancel();
    // True while a check or unpack runs on the worker thread (also after cancel()).
    bool isFinishing() const { return m_finishing; }

    // Hashes the file in 1 MiB chunks and compares with `expected` regardless of case. Throws
    // Err when the file cannot be read or the digest differs.
    static void verify(const QString& file, const QString& expected);
    // The file's SHA-256 as 64 lower-case hexadecimal digits; empty when it cannot be read.
    static QString sha256Hex(const QString& file);
    // Unpacks a release archive into `destination` (the support folder): into a staging folder
    // first, then, once "engine/start-engine.sh" there is executable, swapped in for the
    // installed "engine". Throws Err (or an Err with tar's launch failure) and leaves the
    // installed engine untouched on any failure.
    static void unpack(const QString& archive, const QString& destination);

    // <supportDir>/engine/.code-version as an integer; 1 when absent or not a whole number.
    static int installedCodeVersion(const QString& supportDir);
    static int installedCodeVersion();
    // Replaces the installed engine's code with the code archive when an engine is installed
    // and its code is older than targetCodeVersion. True only when the code was replaced;
    // never throws. The download's temporary file is always removed, and a failed update
    // leaves the old code in place.
    static QCoro::Task<bool> syncEngineCodeIfNeeded(Config config);
    static QCoro::Task<bool> syncEngineCodeIfNeeded();

    // <supportDir>/engine/start-engine.sh
    static QString launcherPath(const QString& supportDir);
    static bool isExecutableFile(const QString& path);

signals:
    void phaseChanged();

private:
    void setPhase(Phase phase);
    QCoro::Task<> download(quint64 run);
    void finish(const QString& downloaded, int status);
    QCoro::Task<> checkAndUnpack(QString file);
    void onProgress(qint64 received, qint64 total, quint64 run);

    Config m_config;
    Phase m_phase;
    QNetworkAccessManager* m_nam;
    QPointer<QNetworkReply> m_reply;
    // Each start() is one run; a cancelled run's late callbacks see a newer number and stay
    // quiet.
    quint64 m_run = 0;
    bool m_finishing = false;
};

}  // namespace kelmora
