#pragma once
// The window turned to the video studio with a video model on the stand-in engine's disk, so
// the studio shows its gallery and its bar: the start of the clip-tool window tests.

#include <QDir>
#include <QFile>

#include "Coro.h"
#include "app/video/VideoView.h"
#include "engine/core/EngineClient.h"
#include "tests/app/window/WindowFixture.h"

namespace kelmora::test {

// The video studio's view once it is on screen; null when the model could not be written or
// the studio never showed.
inline VideoView* openVideoStudioWithAModel(WindowFixture& w) {
    EngineClient& engine = w.context().engine();
    engine.setOnline(true);
    const QString models = QDir(w.engine.dataDir()).filePath("models/checkpoints");
    QDir().mkpath(models);
    QFile weights(QDir(models).filePath("ltx_2_19b_distilled_q6p.ckpt"));
    if (!weights.open(QIODevice::WriteOnly)) return nullptr;
    weights.write("weights");
    weights.close();
    run(engine.refreshDTModels());
    w.state().workspace().setShowHome(false);
    w.state().workspace().setAppMode(AppMode::video);
    waitForStudio(w.view());
    return w.view().findChild<VideoView*>();
}

}  // namespace kelmora::test
