// A walk through the whole window as a new user takes it, at the smallest and at a large size:
// the home page, the canvas empty and with images, both panels, the comparison, the editors,
// the palette and the other workspaces. Qt may not complain once on the way (a warning is a
// fault: a nested painter, a bad geometry, a broken connection).
#include <gtest/gtest.h>

#include <QApplication>
#include <QStringList>
#include <QTest>

#include "Coro.h"
#include "TestEnv.h"
#include "WindowFixture.h"
#include "app/window/WorkspaceArea.h"
#include "kit/StudioModel.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// Every warning Qt reports while it lives.
class WarningRecorder {
public:
    WarningRecorder() {
        s_seen = &m_seen;
        m_previous = qInstallMessageHandler(&WarningRecorder::handle);
    }
    ~WarningRecorder() {
        qInstallMessageHandler(m_previous);
        s_seen = nullptr;
    }
    const QStringList& seen() const { return m_seen; }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtDebugMsg || type == QtInfoMsg || !s_seen) return;
        // The offscreen platform's own notice that it has no window stacking: not the window's.
        if (message.startsWith(QLatin1String("This plugin does not support"))) return;
        // Qt Multimedia's notice that the machine has no sound server (the audio studio readies
        // playback when it shows): not the window's either.
        if (message.startsWith(QLatin1String("PulseAudioService:"))) return;
        s_seen->append(message);
    }
    static inline QStringList* s_seen = nullptr;
    QStringList m_seen;
    QtMessageHandler m_previous = nullptr;
};

// Lets the window lay out and paint everything it shows now.
void paintNow(QWidget& window) {
    QCoreApplication::processEvents();
    window.repaint();
    QCoreApplication::processEvents();
}

void walk(QSize size) {
    WindowFixture w;
    QWidget& window = w.app->window();
    window.resize(size);
    window.show();
    paintNow(window);
    run(w.view().autoStartEngineOnce());
    waitUntil([&] { return !w.view().model().engineModels().isEmpty(); });
    paintNow(window);

    WorkspaceState& workspace = w.state().workspace();
    workspace.setShowHome(false);  // the empty canvas
    paintNow(window);

    StudioModel& model = w.view().model();
    model.setSelectedModelID(QStringLiteral("flux_2_klein_4b_q6p.ckpt"));
    for (const QSize image : {QSize(576, 1024), QSize(1024, 576), QSize(1024, 1024)}) {
        model.setWidth(image.width());
        model.setHeight(image.height());
        model.setPrompt(QStringLiteral("a harbour at dusk"));
        run(model.generate());
        paintNow(window);
    }
    workspace.setShowLeftPanel(true);
    workspace.setShowRightPanel(true);
    paintNow(window);

    w.state().canvas().setCompareMode(true);
    paintNow(window);
    w.state().canvas().setCompareMode(false);
    workspace.setShowRightPanel(false);
    paintNow(window);
    workspace.setShowRightPanel(true);
    workspace.setShowPalette(true);
    paintNow(window);
    workspace.setShowPalette(false);
    w.state().overlays().setShowSketch(true);
    paintNow(window);
    w.state().overlays().setShowSketch(false);
    paintNow(window);
    for (AppMode mode : {AppMode::video, AppMode::audio, AppMode::logo, AppMode::photo}) {
        workspace.setAppMode(mode);
        paintNow(window);
    }
    workspace.setShowHome(true);
    paintNow(window);
    workspace.setShowHome(false);
    paintNow(window);
    // Let every fade run out while the window keeps painting.
    waitUntil([&] { return !w.view().workspaceArea()->isFading(); }, 2000);
    paintNow(window);
}

}  // namespace

TEST(WindowWalk, QtNeverWarnsAtTheSmallestOrALargeSize) {
    for (const QSize size : {QSize(1080, 720), QSize(1920, 1080)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        WarningRecorder warnings;
        walk(size);
        EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join("\n").toStdString();
    }
}
