// What the whole window offers of the files and models it lists: "Show in file manager" says why
// nothing opened (the image was removed outside the studio, or no file manager could be opened),
// and the model picker has one row for every distinct model the engine names, each one pickable.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "Coro.h"
#include "TestEnv.h"
#include "WindowFixture.h"
#include "app/canvas/CanvasArea.h"
#include "app/canvas/CanvasTopBar.h"
#include "app/design/Popover.h"
#include "app/generate/ModelSection.h"
#include "app/generate/SettingsPanel.h"
#include "app/window/WindowState.h"
#include "kit/StudioModel.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

struct FilesWindow {
    WindowFixture w;

    FilesWindow() {
        w.app->window().resize(1560, 940);
        w.app->window().show();
        w.state().workspace().setShowHome(false);
        QCoreApplication::processEvents();
        run(w.view().autoStartEngineOnce());
        // The window's own first read of the engine's models is in before a test sets its own.
        EXPECT_TRUE(waitUntil(
            [&] { return w.view().engine().online() && !model().engineModels().isEmpty(); }));
    }
    StudioModel& model() { return w.view().model(); }
    CanvasTopBar* topBar() {
        auto* area = qobject_cast<CanvasArea*>(w.view().workspaceArea()->canvasArea());
        return area ? area->topBar() : nullptr;
    }
    // An image of the selected project, newest in its history, so the canvas features it.
    QString addImage(const QString& file) {
        const QString dir = model().service().store().projectDir(model().selectedProject());
        QDir().mkpath(dir);
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = QDir(dir).filePath(file);
        EXPECT_TRUE(image.save(path));
        EXPECT_TRUE(
            run(model().registerDerived(file, 64, 48, QStringLiteral("a test image"))).has_value());
        return path;
    }
    ModelSection* modelSection() {
        WorkspaceState& workspace = w.state().workspace();
        workspace.setLeftPanel(LeftPanel::config);
        workspace.setShowLeftPanel(true);
        QCoreApplication::processEvents();
        w.view().leftModule()->panelHost()->settle();
        auto* panel = w.view().findChild<SettingsPanel*>();
        return panel ? panel->modelSection() : nullptr;
    }
};

// A program named `name` in `dir` that leaves a file "ran" beside itself and ends with `code`,
// as the desktop's opener would.
void putOpener(const QString& dir, const QString& name, int code) {
    QFile script(QDir(dir).filePath(name));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\n: > \"%1\"\nexit %2\n")
                     .arg(QDir(dir).filePath("ran"))
                     .arg(code)
                     .toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace

// The canvas's "Show in file manager" on an image removed outside the studio says it is gone;
// on one still there it says so only when nothing could show it: no opener on the machine, or
// one that finds nothing to open folders with. (No file manager answers on the tests' bus.)
TEST(ShownFilesWindow, ShowInFileManagerSaysWhyNothingOpened) {
    FilesWindow s;
    const QString path = s.addImage(QStringLiteral("kept.png"));
    CanvasTopBar* bar = s.topBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(waitUntil([&] { return bar->revealButton()->isVisible(); }));
    ASSERT_EQ(bar->revealButton()->toolTip(), "Show in file manager");

    const QByteArray path0 = qgetenv("PATH");
    QTemporaryDir programs;
    const QString noFileManager = "No file manager could be opened — “kept.png” is in " +
                                  QFileInfo(path).absolutePath() + ".";
    struct Case {
        const char* name;
        std::function<void()> setUp;
        QStringList told;
    };
    const Case cases[] = {
        {"no opener at all", [] {}, {noFileManager}},
        {"an opener that finds nothing to open with",
         [&] { putOpener(programs.path(), "xdg-open", 3); },
         {noFileManager}},
        {"an opener that opens the folder", [&] { putOpener(programs.path(), "xdg-open", 0); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& f : QDir(programs.path()).entryList(QDir::Files))
            QFile::remove(QDir(programs.path()).filePath(f));
        c.setUp();
        qputenv("PATH", programs.path().toUtf8());
        s.w.toasts->shown.clear();
        QTest::mouseClick(bar->revealButton(), Qt::LeftButton);
        if (c.told.isEmpty()) {
            // The opener ran; nothing is said once it has ended well.
            EXPECT_TRUE(waitUntil([&] { return QFile::exists(programs.filePath("ran")); }, 20000));
            EXPECT_FALSE(waitUntil([&] { return !s.w.toasts->shown.isEmpty(); }, 1500));
        } else {
            EXPECT_TRUE(waitUntil([&] { return !s.w.toasts->shown.isEmpty(); }, 20000));
        }
        EXPECT_EQ(s.w.toasts->shown, c.told);
    }
    qputenv("PATH", path0);

    ASSERT_TRUE(QFile::remove(path));
    s.w.toasts->shown.clear();
    QTest::mouseClick(bar->revealButton(), Qt::LeftButton);
    EXPECT_EQ(s.w.toasts->shown, QStringList{"“kept.png” is no longer there (moved or deleted?)."});
}

// The engine names some models twice (a short id and, once downloaded, the checkpoint) and
// different releases of one family alike but for their number. The picker shows each distinct
// model once, and a click on its row selects exactly that model.
TEST(ShownFilesWindow, TheModelPickerHasARowForEveryDistinctModel) {
    FilesWindow s;
    const auto local = [](const char* id, const char* name) {
        return ModelInfo{QString::fromUtf8(id), "local", QString::fromUtf8(name),
                         ModelKind::local,      {},      std::nullopt};
    };
    struct Case {
        const char* name;
        QList<ModelInfo> engine;
        QStringList rows;  // the engine's rows the picker shows, by id, in order
    };
    const Case cases[] = {
        {"two releases under short ids",
         {local("x15", "X 1.5"), local("x21", "X 2.1")},
         {"x15", "x21"}},
        {"a file and a short id of two releases",
         {local("x_1.5.ckpt", "X 1.5"), local("x", "X 2.1")},
         {"x_1.5.ckpt", "x"}},
        {"a name without release beside two releases",
         {local("x", "X"), local("x_1.5.ckpt", "X 1.5"), local("x21", "X 2.1")},
         {"x", "x_1.5.ckpt", "x21"}},
        {"the short id and the checkpoint of one model",
         {local("z-image-turbo", "Z-Image Turbo"),
          local("z_image_turbo_1.0_q6p.ckpt", "Z-Image Turbo 1.0")},
         {"z_image_turbo_1.0_q6p.ckpt"}},
        {"one release written two ways",
         {local("sd", "Stable Diffusion v1.5"), local("sd_v1.5_f16.ckpt", "Stable Diffusion 1.5")},
         {"sd_v1.5_f16.ckpt"}},
    };
    ModelSection* section = s.modelSection();
    ASSERT_NE(section, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.model().setEngineModels(c.engine);
        for (const QString& id : c.rows) {
            SCOPED_TRACE(id.toStdString());
            QTest::mouseClick(section->modelButton(), Qt::LeftButton);
            ASSERT_TRUE(
                waitUntil([&] { return section->popover() && section->popover()->isVisible(); }));
            QStringList shown;
            QWidget* row = nullptr;
            for (QWidget* r : section->popover()->findChildren<QWidget*>("modelRow")) {
                if (!r->isVisible()) continue;  // an earlier opening's rows, on their way out
                const QString rowID = r->property("modelID").toString();
                for (const ModelInfo& m : c.engine)
                    if (m.id == rowID) shown << rowID;
                if (rowID == id) row = r;
            }
            EXPECT_EQ(shown, c.rows) << shown.join(", ").toStdString();
            ASSERT_NE(row, nullptr);
            QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 20));
            EXPECT_EQ(s.model().selectedModelID(), id);
            ASSERT_TRUE(waitUntil([&] { return !section->popover()->isVisible(); }));
        }
    }
}
