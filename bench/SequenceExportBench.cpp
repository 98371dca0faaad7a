// Exporting a 60 s timeline on the stand-in engine: 20 clips (1280 × 720, 24 fps, with sound),
// each trimmed to 3.475 s and joined with 19 half-second cross-fades, posted to
// /api/video/sequence as the window posts it, timed from the request until the reply. The
// baseline is a bare ffmpeg concat of the same trimmed clips (the concat demuxer, no filters),
// re-encoded with the same settings the engine writes its clips with. The two run turn about;
// the medians of the rounds are printed with their ratio beside its goal (at most 2×), and
// "MISSED" where it is missed. A second row does the same without cross-fades.
//
//     bench_sequenceexportbench [rounds]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchEngine.h"

using namespace kelmora::bench;

namespace {

constexpr int kExportClips = 20;
constexpr double kClipTrim = 3.475;  // 20 × 3.475 − 19 × 0.5 = 60 s
constexpr double kExportGoal = 2.0;
const QString kExportProject = QStringLiteral("Reel");

double medianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

bool runFfmpeg(const QStringList& args, const QString& dir = QString()) {
    QProcess p;
    if (!dir.isEmpty()) p.setWorkingDirectory(dir);
    p.start(
        QStringLiteral("ffmpeg"),
        QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"),
                    QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y")} +
            args);
    return p.waitForFinished(15 * 60 * 1000) && p.exitStatus() == QProcess::NormalExit &&
           p.exitCode() == 0;
}

// Clips of 4 s, each of its own tone.
bool writeExportClips(const QString& folder) {
    QDir().mkpath(folder);
    for (int i = 0; i < kExportClips; ++i) {
        const QString path =
            QDir(folder).filePath(QStringLiteral("clip_%1.mp4").arg(i, 2, 10, QLatin1Char('0')));
        if (!runFfmpeg(
                {"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=24:duration=4", "-f", "lavfi",
                 "-i",
                 QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=4").arg(300 + 20 * i),
                 "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                 "-shortest", path}))
            return false;
    }
    return true;
}

// Milliseconds from the request until the engine's reply; negative on a failed export.
double exportThroughEngine(QNetworkAccessManager& net, const QUrl& base, bool crossfade) {
    QJsonArray clips;
    for (int i = 0; i < kExportClips; ++i)
        clips.append(
            QJsonObject{{"file", QStringLiteral("clip_%1.mp4").arg(i, 2, 10, QLatin1Char('0'))},
                        {"start", 0.0},
                        {"end", kClipTrim}});
    const QJsonObject body{{"project", kExportProject},
                           {"clips", clips},
                           {"aspect", "16:9"},
                           {"transition", crossfade ? "crossfade" : "none"}};
    QNetworkRequest request(base.resolved(QUrl(QStringLiteral("/api/video/sequence"))));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(15 * 60 * 1000);
    QElapsedTimer t;
    t.start();
    QNetworkReply* reply = net.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray said = reply->readAll();
    reply->deleteLater();
    if (status != 200) {
        std::fprintf(stderr, "export failed (%d): %s\n", status, said.constData());
        return -1;
    }
    return ms;
}

// The bare concat re-encode of the same trimmed clips, in milliseconds; negative on failure.
double bareConcat(const QString& folder, const QString& out) {
    QFile list(QDir(folder).filePath(QStringLiteral(".concat.txt")));
    if (!list.open(QIODevice::WriteOnly)) return -1;
    for (int i = 0; i < kExportClips; ++i)
        list.write(QStringLiteral("file 'clip_%1.mp4'\noutpoint %2\n")
                       .arg(i, 2, 10, QLatin1Char('0'))
                       .arg(kClipTrim)
                       .toUtf8());
    list.close();
    QElapsedTimer t;
    t.start();
    const bool ok = runFfmpeg({"-f", "concat", "-safe", "0", "-i", list.fileName(), "-c:v",
                               "libx264", "-preset", "veryfast", "-crf", "23", "-pix_fmt",
                               "yuv420p", "-c:a", "aac", "-movflags", "+faststart", out},
                              folder);
    return ok ? double(t.nsecsElapsed()) / 1e6 : -1;
}

void removeExports(const QString& folder) {
    for (const QString& f : QDir(folder).entryList({QStringLiteral("sequence_*.mp4")}, QDir::Files))
        QFile::remove(QDir(folder).filePath(f));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 5;
    QTemporaryDir root;
    const QString folder = QDir(root.path()).filePath(kExportProject);
    if (!writeExportClips(folder)) {
        std::fprintf(stderr, "ffmpeg could not write the clips\n");
        return 1;
    }
    BenchEngine engine(root.path());
    QNetworkAccessManager net;
    const QString bareOut = QDir(root.path()).filePath(QStringLiteral("bare.mp4"));

    std::printf(
        "Exporting a 60 s timeline of %d clips (1280 x 720, 24 fps, with sound), %d rounds "
        "turn about\n",
        kExportClips, rounds);
    for (const bool crossfade : {true, false}) {
        std::vector<double> engineMs, bareMs;
        for (int round = 0; round < rounds; ++round) {
            double e = 0, b = 0;
            if (round % 2 == 0) {
                b = bareConcat(folder, bareOut);
                e = exportThroughEngine(net, engine.base(), crossfade);
            } else {
                e = exportThroughEngine(net, engine.base(), crossfade);
                b = bareConcat(folder, bareOut);
            }
            removeExports(folder);
            if (e < 0 || b < 0) return 1;
            engineMs.push_back(e);
            bareMs.push_back(b);
            std::printf("  %s round %d: export %.2f s, bare concat %.2f s\n",
                        crossfade ? "cross-fades" : "cuts", round + 1, e / 1000, b / 1000);
            std::fflush(stdout);
        }
        const double ratio = medianOf(engineMs) / medianOf(bareMs);
        const bool holds = ratio <= kExportGoal;
        std::printf(
            "%-28s export %6.2f s   bare concat %6.2f s   ratio %5.2fx (goal <= %.1fx) %s\n",
            crossfade ? "with 19 cross-fades" : "with cuts", medianOf(engineMs) / 1000,
            medianOf(bareMs) / 1000, ratio, kExportGoal, holds ? "holds" : "MISSED");
        std::fflush(stdout);
    }
    return 0;
}
