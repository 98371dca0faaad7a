#pragma once
// The engine-backed image tools on the window's non-widget pieces (RunFixture): the three
// services, a region-edit model downloaded on the stand-in, and pictures written into the
// selected project by hand. For replies the stand-in never gives, ScriptedEngine answers like
// an engine and records every request.

#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

#include "LoopbackServer.h"
#include "app/tools/EngineImageEdits.h"
#include "app/tools/SequenceRender.h"
#include "app/tools/Upscaler.h"
#include "tests/app/generate/RunFixture.h"

namespace kelmora::test {

// A checkpoint of the stand-in that region edits may use (not a control model).
inline const QString kRegionModel = QStringLiteral("sd_v1.5_f16.ckpt");

struct ToolsFixture {
    std::unique_ptr<RunFixture> f;
    std::unique_ptr<EngineImageEdits> edits;
    std::unique_ptr<Upscaler> upscaler;
    std::unique_ptr<SequenceRender> sequence;

    explicit ToolsFixture(QUrl base = {})
        : f(std::make_unique<RunFixture>(StandinEngine::Options{}, base)),
          edits(std::make_unique<EngineImageEdits>(f->context)),
          upscaler(std::make_unique<Upscaler>(f->context)),
          sequence(std::make_unique<SequenceRender>(f->context)) {}

    StudioModel& model() { return f->model(); }
    OverlayState& overlays() { return f->state.overlays(); }
    QList<GenJob> jobs() { return f->generation().genQueue(); }
    QStringList& toasts() { return f->toasts.shown; }

    // The selected project's folder.
    QString projectDir() {
        const QString dir = model().service().store().projectDir(model().selectedProject());
        QDir().mkpath(dir);
        return dir;
    }
    // A plain picture with its manifest entry in the selected project, then the history read.
    StoredGeneration addImage(const QString& id, QSize size, QColor colour = QColor(30, 60, 90),
                              const QString& modelID = QStringLiteral("flux_2_klein_4b_q6p.ckpt")) {
        StoredGeneration g;
        g.id = id;
        g.file = id + QStringLiteral(".png");
        g.project = model().selectedProject();
        g.prompt = QStringLiteral("a quiet harbour");
        g.width = size.width();
        g.height = size.height();
        g.modelID = modelID;
        g.providerID = QStringLiteral("local");
        g.createdAt = QDateTime::fromSecsSinceEpoch(1'750'000'000).toUTC();
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        image.save(QDir(projectDir()).filePath(g.file));
        GenerationStore::prependEntry(projectDir(), g);
        run(model().refresh());
        return g;
    }
    // The engine up with a region-edit model downloaded.
    void connectWithRegionModel() {
        f->connect();
        f->download(kRegionModel);
    }
};

// A black-and-white mask: white inside `white`, black elsewhere.
inline QImage maskImage(QSize size, QRect white) {
    QImage mask(size, QImage::Format_RGB32);
    mask.fill(Qt::black);
    for (int y = white.top(); y <= white.bottom(); ++y)
        for (int x = white.left(); x <= white.right(); ++x)
            mask.setPixel(x, y, qRgb(255, 255, 255));
    return mask;
}

// An engine scripted for the window's start-up, with a downloaded region-edit model; the tool
// routes are scripted by each test.
struct ScriptedEngine {
    LoopbackServer server;
    ScriptedEngine() {
        server.reply("GET", "/api/status", {.body = R"({"status":"ok"})"});
        server.reply("POST", "/api/config/output", {.body = R"({"path":"x"})"});
        server.reply("GET", "/api/config",
                     {.body = R"({"models":[{"id":"flux_2_klein_4b_q6p.ckpt","label":"Klein"}]})"});
        server.reply("GET", "/api/fast/status", {.body = "{}"});
        server.reply("GET", "/api/dt/models",
                     {.body = R"([{"ckpt":"sd_v1.5_f16.ckpt","label":"SD 1.5","family":"SD1.5",
                                   "downloaded":true}])"});
    }
    // The bodies posted to `path`, in order.
    QList<QJsonObject> bodies(const QString& path) const {
        QList<QJsonObject> out;
        for (const RecordedRequest& r : server.requests())
            if (r.method == QLatin1String("POST") && r.path == path)
                out.append(QJsonDocument::fromJson(r.body).object());
        return out;
    }
};

}  // namespace kelmora::test
