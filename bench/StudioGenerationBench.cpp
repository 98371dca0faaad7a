// One local generation through the studio: StudioModel::generate (the request, the local
// engine provider, the engine's manifest entry taken as the result and the history refreshed)
// against the stand-in engine, beside a bare QNetworkAccessManager POST /api/generate and GET
// of the image it names, in projects of no images and of 100,000. The bare call and the studio
// take turns, so a busy machine weighs on both alike. The studio's time ends when the new
// image is in the model's history; what it leaves to workers afterwards (the replaced list
// freed) is waited for outside the timings, so it never lands on the bare call's turn. Goal:
// the studio within 1.2× the bare calls.
//
//     bench_studiogenerationbench [turns]
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <cstdlib>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "BenchEngine.h"
#include "StudioWindowBench.h"
#include "kit/InMemoryKeyStore.h"
#include "kit/ProviderRegistry.h"
#include "kit/StudioModel.h"
#include "kit/http/NetworkHTTPClient.h"
#include "kit/providers/LocalEngineProvider.h"

using namespace kelmora;
using namespace kelmora::bench;

namespace {

const QString kModel = QStringLiteral("z-image-turbo");

QByteArray waitFor(QNetworkReply* reply) {
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();
    const QByteArray body = reply->readAll();
    const bool failed = reply->error() != QNetworkReply::NoError;
    reply->deleteLater();
    if (failed) throw std::runtime_error("a bare call failed");
    return body;
}

// The same request the studio sends, then the image it names.
double bareGeneration(QNetworkAccessManager& nam, const QUrl& base, const QString& project) {
    QElapsedTimer t;
    t.start();
    QNetworkRequest post(base.resolved(QUrl(QStringLiteral("/api/generate"))));
    post.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QJsonObject body{{"prompt", "a lighthouse at dusk"},
                           {"model", kModel},
                           {"width", 256},
                           {"height", 256},
                           {"steps", 8},
                           {"project", project}};
    const QByteArray reply =
        waitFor(nam.post(post, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    const QString url = QJsonDocument::fromJson(reply).object().value("url").toString();
    waitFor(nam.get(QNetworkRequest(base.resolved(QUrl(url)))));
    return msSince(t);
}

struct Studio {
    std::shared_ptr<InMemoryKeyStore> keys = std::make_shared<InMemoryKeyStore>();
    std::unique_ptr<StudioModel> model;

    Studio(const QUrl& base, const QString& root, const QString& project) {
        auto http = NetworkHTTPClient::makeDefault();
        auto local = std::make_shared<LocalEngineProvider>(http, base);
        auto registry = std::make_shared<ProviderRegistry>(
            QList<std::shared_ptr<ImageProvider>>{local}, keys, local);
        model =
            std::make_unique<StudioModel>(GenerationService(registry, GenerationStore(root)), keys);
        ModelInfo info;
        info.id = kModel;
        info.providerID = QStringLiteral("local");
        info.displayName = QStringLiteral("Z-Image Turbo");
        info.kind = ModelKind::local;
        model->setEngineModels({info});
        model->setSelectedModelID(kModel);
        model->setSelectedProject(project);
        model->setPrompt(QStringLiteral("a lighthouse at dusk"));
        model->setWidth(256);
        model->setHeight(256);
        model->setSteps(8);
        QCoro::waitFor(model->refresh());
    }

    double generation() {
        QElapsedTimer t;
        t.start();
        QCoro::waitFor(model->generate());
        const double ms = msSince(t);
        if (model->lastError()) throw std::runtime_error(model->lastError()->toStdString());
        const QList<StoredGeneration> history = model->history();
        if (history.isEmpty() || history.constFirst().prompt != model->prompt())
            throw std::runtime_error("the new image is not in the history");
        QThreadPool::globalInstance()->waitForDone();
        return ms;
    }
};

}  // namespace

int main(int argc, char** argv) {
    ScratchHome home;
    QCoreApplication app(argc, argv);
    const int turns = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    const QString root = home.projectsRoot();
    try {
        BenchEngine engine(root);
        QNetworkAccessManager nam;
        nam.setProxy(QNetworkProxy::NoProxy);
        std::printf(
            "One local generation: the studio beside a bare POST and image GET "
            "(medians of %d turns about)\n",
            turns);
        std::printf("%-16s %12s %12s %8s  %s\n", "project", "studio", "bare", "ratio", "goal");
        for (int count : {0, 100'000}) {
            const QString project = QStringLiteral("Gen%1").arg(count);
            writeProject(root, project, count);
            Studio studio(engine.base(), root, project);
            studio.generation();  // connections open, caches warm
            bareGeneration(nam, engine.base(), project);
            std::vector<double> s, b;
            for (int i = 0; i < turns; ++i) {
                b.push_back(bareGeneration(nam, engine.base(), project));
                s.push_back(studio.generation());
            }
            const double ms = median(s), mb = median(b);
            std::printf("%-16s %9.1f ms %9.1f ms %7.2fx  <=1.2x %s\n",
                        count ? "100,000 images" : "empty", ms, mb, ms / mb,
                        ms / mb <= 1.2 ? "holds" : "MISSED");
        }
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
