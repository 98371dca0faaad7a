// The installation's phases, its status line and the download of the release archive. The check
// and the unpack are in EngineInstallerUnpack.cpp, the code update in EngineInstallerCode.cpp.
#include "engine/installer/EngineInstaller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

#include "kit/Observable.h"

namespace kelmora {

namespace {

// A download that stalls this long without a byte fails.
constexpr int kDownloadIdleMs = 60'000;

QString httpStatusText(int status) {
    return QStringLiteral("Download failed (HTTP %1). The engine bundle may not be published yet.")
        .arg(status);
}

// Errors below 200 are the connection's own; content and server errors still came with a whole
// answer whose status tells what happened.
bool isTransportError(QNetworkReply::NetworkError error) {
    return error != QNetworkReply::NoError && int(error) < int(QNetworkReply::ContentAccessDenied);
}

}  // namespace

EngineInstaller::EngineInstaller(QObject* parent) : EngineInstaller(builtIn(), parent) {}

EngineInstaller::EngineInstaller(Config config, QObject* parent)
    : QObject(parent), m_config(std::move(config)), m_nam(new QNetworkAccessManager(this)) {}

EngineInstaller::~EngineInstaller() {
    // A download in flight dies with the installer; its coroutine sees a newer run and only
    // removes its file.
    ++m_run;
    if (m_reply) m_reply->abort();
}

void EngineInstaller::setPhase(Phase phase) {
    setIfChanged(this, m_phase, std::move(phase), &EngineInstaller::phaseChanged);
}

QString EngineInstaller::statusLine() const {
    return statusLine(m_phase);
}

QString EngineInstaller::statusLine(const Phase& phase) {
    switch (phase.kind) {
        case Phase::Kind::idle:
            return QStringLiteral("Ready to install the engine.");
        case Phase::Kind::downloading: {
            const int percent = int(std::floor(std::clamp(phase.fraction, 0.0, 1.0) * 100.0));
            return QStringLiteral("Downloading the engine… %1%").arg(percent);
        }
        case Phase::Kind::verifying:
            return QStringLiteral("Verifying…");
        case Phase::Kind::unpacking:
            return QStringLiteral("Installing…");
        case Phase::Kind::done:
            return QStringLiteral("Engine installed.");
        case Phase::Kind::failed:
            return phase.message;
    }
    return {};
}

void EngineInstaller::start() {
    if (m_phase.isBusy()) return;
    // A cancelled installation may still be unpacking into the same support folder; two
    // unpacks must never swap engines under each other.
    if (m_finishing) {
        setPhase(Phase::failed(QStringLiteral(
            "The previous installation is still finishing. Try again in a moment.")));
        return;
    }
    if (m_config.expectedBundleSHA256.isEmpty()) {
        setPhase(Phase::failed(
            QStringLiteral("Engine bundle isn't configured for release yet (missing checksum).")));
        return;
    }
    setPhase(Phase::downloading(0));
    download(++m_run);
}

void EngineInstaller::cancel() {
    ++m_run;
    if (m_reply) m_reply->abort();
    m_reply = nullptr;
    if (m_phase.isBusy()) setPhase(Phase::idle());
}

void EngineInstaller::onProgress(qint64 received, qint64 total, quint64 run) {
    if (run != m_run || m_phase.kind != Phase::Kind::downloading) return;
    const double fraction = total < 1 ? 0.0 : std::clamp(double(received) / double(total), 0., 1.);
    setPhase(Phase::downloading(fraction));
}

QCoro::Task<> EngineInstaller::download(quint64 run) {
    QPointer<EngineInstaller> self(this);
    const QString destination =
        QDir(m_config.tempDir)
            .filePath(QStringLiteral("kelmora-engine-%1.tar.gz")
                          .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()));
    auto file = std::make_shared<QFile>(destination);
    if (!file->open(QIODevice::WriteOnly)) {
        setPhase(Phase::failed(QStringLiteral("Download failed: ") + file->errorString()));
        co_return;
    }

    QNetworkRequest request(m_config.bundleURL);
    request.setTransferTimeout(kDownloadIdleMs);
    QNetworkReply* reply = m_nam->get(request);
    m_reply = reply;
    auto writeFailed = std::make_shared<QString>();
    // The archive goes to disk as it arrives; it is far too large to keep in memory.
    connect(reply, &QNetworkReply::readyRead, reply, [reply, file, writeFailed] {
        if (!reply->isOpen() || !file->isOpen()) return;
        const QByteArray chunk = reply->readAll();
        if (writeFailed->isEmpty() && file->write(chunk) != chunk.size()) {
            *writeFailed = file->errorString();
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, run](qint64 received, qint64 total) { onProgress(received, total, run); });

    co_await reply;
    // Whatever the reply still announces (a local file reports its data once more) is ours
    // already.
    disconnect(reply, nullptr, this, nullptr);
    disconnect(reply, &QNetworkReply::readyRead, reply, nullptr);

    const QByteArray rest = reply->isOpen() ? reply->readAll() : QByteArray();
    if (writeFailed->isEmpty() && file->write(rest) != rest.size())
        *writeFailed = file->errorString();
    file->close();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    const QVariant httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool isLocalFile = reply->url().isLocalFile();
    reply->deleteLater();

    // Cancelled, restarted or gone: the download is nobody's any more.
    if (!self || run != m_run) {
        QFile::remove(destination);
        co_return;
    }
    m_reply = nullptr;

    if (!writeFailed->isEmpty()) {
        QFile::remove(destination);
        setPhase(Phase::failed(QStringLiteral("Download failed: ") + *writeFailed));
        co_return;
    }
    if (isTransportError(error) || (!httpStatus.isValid() && error != QNetworkReply::NoError)) {
        QFile::remove(destination);
        setPhase(Phase::failed(QStringLiteral("Download failed: ") + errorText));
        co_return;
    }
    // A file:// address (the archive built beside the studio) has no HTTP status; read in full
    // it counts as a 200. Any other answer without a status counts as 0.
    int status = 0;
    if (httpStatus.isValid())
        status = httpStatus.toInt();
    else if (isLocalFile)
        status = 200;
    finish(destination, status);
}

void EngineInstaller::finish(const QString& downloaded, int status) {
    if (status != 200) {
        QFile::remove(downloaded);
        setPhase(Phase::failed(httpStatusText(status)));
        return;
    }
    m_finishing = true;
    setPhase(Phase::verifying());

    checkAndUnpack(downloaded);
}

namespace {

// Runs one blocking step on a worker thread; its failure as the sentence to show, else empty.
QFuture<QString> onWorker(std::function<void()> work) {
    return QtConcurrent::run([work = std::move(work)]() -> QString {
        try {
            work();
            return {};
        } catch (const EngineInstaller::Err& e) {
            return e.msg();
        } catch (const std::exception& e) {
            return QString::fromLocal8Bit(e.what());
        }
    });
}

}  // namespace

// The check and the unpack run on a worker thread; each phase change is made here, on the main
// thread. A cancel() meanwhile does not stop them: they set their own later phases.
QCoro::Task<> EngineInstaller::checkAndUnpack(QString file) {
    QPointer<EngineInstaller> self(this);
    const QString expected = m_config.expectedBundleSHA256;
    const QString supportDir = m_config.supportDir;

    // Futures are made in named locals: GCC 12 mishandles temporaries inside co_await.
    QFuture<QString> verifying = onWorker([file, expected] { verify(file, expected); });
    const QString verifyError = co_await verifying;
    if (!verifyError.isEmpty()) {
        QFile::remove(file);
        if (self) {
            self->m_finishing = false;
            self->setPhase(Phase::failed(verifyError));
        }
        co_return;
    }
    if (self) self->setPhase(Phase::unpacking());
    QFuture<QString> unpacking = onWorker([file, supportDir] { unpack(file, supportDir); });
    const QString unpackError = co_await unpacking;
    QFile::remove(file);
    if (!self) co_return;
    self->m_finishing = false;
    if (!unpackError.isEmpty()) {
        self->setPhase(Phase::failed(unpackError));
        co_return;
    }
    if (!isExecutableFile(launcherPath(supportDir))) {
        self->setPhase(Phase::failed(QStringLiteral("Engine launcher missing after unpack.")));
        co_return;
    }
    self->setPhase(Phase::done());
}

QString EngineInstaller::launcherPath(const QString& supportDir) {
    return QDir(supportDir).filePath(QStringLiteral("engine/start-engine.sh"));
}

bool EngineInstaller::isExecutableFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

}  // namespace kelmora
