#pragma once
// A studio window for the home page's tests: on the stand-in engine or a scripted server, with
// a hand-driven clock, shown offscreen so real mouse events reach the page. Helpers write
// creations into the projects root the way a generation does.

#include <QDir>
#include <QImage>
#include <QSettings>
#include <memory>

#include "LoopbackServer.h"
#include "ManualClock.h"
#include "StandinEngine.h"
#include "TestEnv.h"
#include "app/design/DT.h"
#include "app/home/HomeArea.h"
#include "app/home/HomeStarter.h"
#include "app/home/HomeView.h"
#include "app/root/ContentView.h"
#include "app/shell/KelmoraApp.h"
#include "app/shell/StudioWindow.h"
#include "kit/StudioModel.h"

namespace kelmora::test {

struct HomeFixture {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<KelmoraApp> app;

    explicit HomeFixture(const QUrl& engineBase) {
        // The first-run tour would lie over the page.
        QSettings().setValue(QStringLiteral("didOnboardV1"), true);
        KelmoraApp::Options options;
        options.engineBase = engineBase;
        options.clock = clock;
        options.version = QStringLiteral("0.1.0");
        app = std::make_unique<KelmoraApp>(options);
    }

    ContentView& view() { return app->window().contentView(); }
    WindowState& state() { return view().state(); }
    HomeState& home() { return view().findChild<HomeServices*>()->state(); }
    WindowContext& context() { return view().windowContext(); }
    StudioModel& model() { return view().model(); }
    EngineClient& engine() { return view().engine(); }
    HomeView* page() { return view().findChild<HomeView*>(); }
    HomeStarter* starter() { return view().findChild<HomeStarter*>(); }

    // Shows the window offscreen at a size and lets its first work settle.
    void show(QSize size = {1560, 940}) {
        // The content is made first, as the other window fixtures do: the page is then on screen
        // from the window's first frame, and the wait below is its own.
        (void)view();
        app->window().resize(size);
        app->window().show();
        waitUntil([] { return false; }, 150);
    }
};

// The share of the page's area that shows anything but the window's background (sampled every
// fifth pixel): 0 while the page is veiled.
inline double pageShowing(QWidget* page) {
    const QImage shot = page->grab().toImage();
    int foreign = 0, all = 0;
    for (int y = 0; y < shot.height(); y += 5)
        for (int x = 0; x < shot.width(); x += 5) {
            const QColor c = shot.pixelColor(x, y);
            ++all;
            foreign += qAbs(c.red() - DT::bg.red()) + qAbs(c.green() - DT::bg.green()) +
                           qAbs(c.blue() - DT::bg.blue()) >
                       6;
        }
    return all ? double(foreign) / all : 0;
}

// Writes one creation (image file and manifest entry) into a project; returns its entry.
inline StoredGeneration writeCreation(StudioModel& model, const QString& project, const QString& id,
                                      const QDateTime& createdAt) {
    const GenerationStore& store = model.service().store();
    const QString dir = store.projectDir(project);
    QDir().mkpath(dir);
    StoredGeneration g;
    g.id = id;
    g.file = id + QStringLiteral(".png");
    g.project = project;
    g.prompt = QStringLiteral("creation ") + id;
    g.width = 64;
    g.height = 48;
    g.modelID = QStringLiteral("z-image-turbo");
    g.providerID = QStringLiteral("local");
    g.createdAt = createdAt;
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    image.save(QDir(dir).filePath(g.file));
    GenerationStore::prependEntry(dir, g);
    return g;
}

}  // namespace kelmora::test
