// The engine code update: newer code reaches an installed engine without a new release archive.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStringDecoder>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

#include "engine/core/DecimalText.h"
#include "engine/installer/EngineArchive.h"
#include "engine/installer/EngineInstaller.h"
#include "kit/AppPaths.h"

namespace kelmora {

namespace {

// An offline machine must not hold up the window's start: the code download gives up soon.
constexpr int kCodeDownloadIdleMs = 20'000;

QString codeVersionPath(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral(".code-version"));
}

// Removes the downloaded archive however the update ends.
struct TempFile {
    QString path;
    ~TempFile() {
        if (!path.isEmpty()) QFile::remove(path);
    }
};

// Copies the installed engine into a staging folder, unpacks the code over the copy, checks its
// launcher, records the new code version and swaps the copy in. False on any failure, with the
// installed engine untouched.
bool replaceCode(const QString& archive, const QString& supportDir) {
    const QString engineDir = QDir(supportDir).filePath(QStringLiteral("engine"));
    try {
        EngineArchive::Staging staging(supportDir, QStringLiteral("engine-update"));
        const QString staged = QDir(staging.path()).filePath(QStringLiteral("engine"));
        if (!EngineArchive::copyTree(engineDir, staged)) return false;
        EngineArchive::extract(archive, staged);
        if (!EngineInstaller::isExecutableFile(
                QDir(staged).filePath(QStringLiteral("start-engine.sh"))))
            return false;
        QSaveFile version(codeVersionPath(staged));
        if (version.open(QIODevice::WriteOnly)) {
            version.write(QByteArray::number(EngineInstaller::targetCodeVersion));
            version.commit();
        }
        EngineArchive::swapIn(staged, engineDir);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

int EngineInstaller::installedCodeVersion(const QString& supportDir) {
    QFile file(codeVersionPath(QDir(supportDir).filePath(QStringLiteral("engine"))));
    if (!file.open(QIODevice::ReadOnly)) return 1;
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) return 1;
    return parseDecimalInt32(text).value_or(1);
}

int EngineInstaller::installedCodeVersion() {
    return installedCodeVersion(AppPaths::supportDir());
}

QCoro::Task<bool> EngineInstaller::syncEngineCodeIfNeeded() {
    return syncEngineCodeIfNeeded(builtIn());
}

QCoro::Task<bool> EngineInstaller::syncEngineCodeIfNeeded(Config config) {
    if (!isExecutableFile(launcherPath(config.supportDir))) co_return false;
    if (installedCodeVersion(config.supportDir) >= targetCodeVersion) co_return false;

    // Nothing cached or remembered between runs: a fresh manager for this one download.
    QNetworkAccessManager nam;
    QNetworkRequest request(config.engineCodeURL);
    request.setTransferTimeout(kCodeDownloadIdleMs);
    QNetworkReply* reply = nam.get(request);
    co_await reply;
    const QNetworkReply::NetworkError error = reply->error();
    const bool transportFailed =
        error != QNetworkReply::NoError && int(error) < int(QNetworkReply::ContentAccessDenied);
    const bool hasStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    // The status is not judged: a body that is not the archive fails the digest below.
    const QByteArray archive = reply->readAll();
    reply->deleteLater();
    if (transportFailed || (!hasStatus && error != QNetworkReply::NoError)) co_return false;

    // Hashing, writing and unpacking stay off the main thread: the window is starting up.
    const QString expected = config.expectedCodeSHA256;
    const QString supportDir = config.supportDir;
    const QString path =
        QDir(config.tempDir)
            .filePath(QStringLiteral("kelmora-engine-code-%1.tar.gz")
                          .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()));
    QFuture<bool> replacing = QtConcurrent::run([archive, expected, path, supportDir] {
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex());
        if (digest != expected) return false;
        const TempFile temp{path};
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(archive) != archive.size())
                return false;
        }
        return replaceCode(path, supportDir);
    });
    const bool replaced = co_await replacing;
    co_return replaced;
}

}  // namespace kelmora
