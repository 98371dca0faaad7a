// What the whole window offers of the files and models it lists: "Show in file manager" says why
// nothing opened (the file was removed outside the studio, or no file manager could be opened)
// wherever it is offered, and the model picker has one row for every distinct model the engine
// names, each one pickable.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "Coro.h"
#include "TestEnv.h"
#include "WindowFixture.h"
#include "app/audio/AudioClipRow.h"
#include "app/audio/AudioStudio.h"
#include "app/audio/AudioView.h"
#include "app/canvas/CanvasArea.h"
#include "app/canvas/CanvasTopBar.h"
#include "app/character/CharacterWidgets.h"
#include "app/character/InfluencerState.h"
#include "app/character/InfluencerView.h"
#include "app/design/Popover.h"
#include "app/generate/ModelSection.h"
#include "app/generate/SettingsPanel.h"
#include "app/video/VideoStudio.h"
#include "app/video/VideoView.h"
#include "app/window/LeftPanelHost.h"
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

// A place of the window that offers "Show in file manager".
struct RevealPlace {
    const char* name;
    std::function<void()> open;
    // Puts a file named after `name` where the place shows it (a file the place makes itself is
    // only named); its path.
    std::function<QString(const QString& name)> put;
    // The user's "Show in file manager" on the file at `path`.
    std::function<void(const QString& path)> show;
    // What the place said since it was last cleared: the window's toasts or the studio's line.
    QStringList* said;
    // The place shows a file it has just made, which cannot be gone by then.
    bool madeJustNow = false;
};

QAction* actionNamed(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

// Writes a small file at `path`.
void putFile(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("data");
}

}  // namespace

// Every place's "Show in file manager" on a file removed outside the studio says it is gone; on
// one still there it says so only when nothing could show it: no opener on the machine, or one
// that finds nothing to open folders with. The canvas, the video and audio studios' clip menus
// and the character studio's export (which shows the folder it wrote) each say it where they
// say their other results. (No file manager answers on the tests' bus.)
TEST(ShownFilesWindow, ShowInFileManagerSaysWhyNothingOpened) {
    FilesWindow s;
    QStringList& toasts = s.w.toasts->shown;

    CanvasTopBar* bar = nullptr;
    VideoView* video = nullptr;
    AudioView* audio = nullptr;
    QStringList audioLines;  // every new text of the audio studio's status line
    std::optional<QString> audioLine;
    InfluencerView* persona = nullptr;
    QTemporaryDir exports;
    const auto openStudio = [&](AppMode mode) {
        s.w.state().workspace().setAppMode(mode);
        ASSERT_TRUE(waitForStudio(s.w.view()));
    };
    const RevealPlace places[] = {
        {"the canvas's top bar",
         [&] {
             openStudio(AppMode::photo);
             bar = s.topBar();
             ASSERT_NE(bar, nullptr);
         },
         [&](const QString& name) {
             const QString path = s.addImage(name + ".png");
             EXPECT_TRUE(waitUntil([&] { return bar->revealButton()->isVisible(); }));
             EXPECT_EQ(bar->revealButton()->toolTip(), "Show in file manager");
             return path;
         },
         [&](const QString&) { QTest::mouseClick(bar->revealButton(), Qt::LeftButton); }, &toasts},
        {"the video studio's clip menu",
         [&] {
             openStudio(AppMode::video);
             video = s.w.view().findChild<VideoView*>();
             ASSERT_NE(video, nullptr);
             ASSERT_TRUE(waitUntil([&] { return !video->studio().listing(); }));
         },
         [&](const QString& name) {
             const QString path = QDir(*video->studio().projectFolder()).filePath(name + ".mp4");
             putFile(path);
             return path;
         },
         [&](const QString& path) {
             std::unique_ptr<QMenu> menu(video->clipMenu(path, video));
             QAction* reveal = actionNamed(menu.get(), "Show in file manager");
             ASSERT_NE(reveal, nullptr);
             reveal->trigger();
         },
         &toasts},
        {"the audio studio's clip menu",
         [&] {
             openStudio(AppMode::audio);
             audio = s.w.view().findChild<AudioView*>();
             ASSERT_NE(audio, nullptr);
             AudioStudio* studio = &audio->studio();
             QObject::connect(studio, &AudioStudio::changed, studio, [&, studio] {
                 if (studio->status() == audioLine) return;
                 audioLine = studio->status();
                 if (audioLine) audioLines.append(*audioLine);
             });
         },
         [&](const QString& name) {
             const QString path = QDir(*audio->studio().projectFolder()).filePath(name + ".wav");
             putFile(path);
             audio->studio().reload();
             return path;
         },
         [&](const QString& path) {
             AudioClipRow* row = nullptr;
             for (AudioClipRow* r : audio->rows())
                 if (r->path() == path) row = r;
             ASSERT_NE(row, nullptr);
             QAction* reveal = actionNamed(row->menu(), "Reveal in file manager");
             ASSERT_NE(reveal, nullptr);
             reveal->trigger();
         },
         &audioLines},
        {"the character studio's export",
         [&] {
             QWidget* chip = s.w.view().findChild<QWidget*>("railChip-Persona");
             ASSERT_NE(chip, nullptr);
             QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
             s.w.view().findChild<LeftPanelHost*>()->settle();
             ASSERT_TRUE(waitUntil([&] {
                 persona = s.w.view().findChild<InfluencerView*>();
                 return persona && persona->state().selectedPersona();
             }));
             // The persona's set: one picture.
             QImage image(40, 60, QImage::Format_RGB32);
             image.fill(Qt::darkCyan);
             const QString folder =
                 persona->state().folderPath(*persona->state().selectedPersona());
             QDir().mkpath(folder);
             ASSERT_TRUE(image.save(QDir(folder).filePath("shot.png")));
         },
         [&](const QString& name) {
             // Exported into a folder of that name, the set is a folder named after the persona.
             return QDir(exports.filePath(name))
                 .filePath(persona->state().projectOf(*persona->state().selectedPersona()));
         },
         [&](const QString& path) {
             const QString chosen = QFileInfo(path).path();
             QDir().mkpath(chosen);
             character::setChooser(
                 [chosen](QWidget*, bool, const QString&,
                          std::function<void(const QString&)> pick) { pick(chosen); });
             QTest::mouseClick(persona->findChild<QPushButton*>("exportButton"), Qt::LeftButton);
             ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(path); }));
             ASSERT_TRUE(waitUntil([&] { return !persona->state().exporting(); }));
             character::setChooser({});
             // The export's own word comes first.
             ASSERT_FALSE(toasts.isEmpty());
             EXPECT_EQ(toasts.takeFirst(), "Exported 1 file(s) to “" + path + "”");
         },
         &toasts, true},
    };

    const QByteArray path0 = qgetenv("PATH");
    QTemporaryDir programs;
    struct Case {
        const char* name;
        std::function<void()> setUp;
        bool saysNoFileManager;
    };
    const Case cases[] = {
        {"no opener at all", [] {}, true},
        {"an opener that finds nothing to open with",
         [&] { putOpener(programs.path(), "xdg-open", 3); }, true},
        {"an opener that opens the folder", [&] { putOpener(programs.path(), "xdg-open", 0); },
         false},
    };
    for (const RevealPlace& place : places) {
        SCOPED_TRACE(place.name);
        place.open();
        if (HasFatalFailure()) return;
        int file = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            for (const QString& f : QDir(programs.path()).entryList(QDir::Files))
                QFile::remove(QDir(programs.path()).filePath(f));
            c.setUp();
            // Each file its own name, so a word said again is told from one said before.
            const QString path = place.put(QStringLiteral("shown%1").arg(++file));
            const QStringList told{"No file manager could be opened — “" +
                                   QFileInfo(path).fileName() + "” is in " +
                                   QFileInfo(path).absolutePath() + "."};
            qputenv("PATH", programs.path().toUtf8());
            place.said->clear();
            place.show(path);
            if (c.saysNoFileManager) {
                EXPECT_TRUE(waitUntil([&] { return !place.said->isEmpty(); }, 20000));
                EXPECT_EQ(*place.said, told);
            } else {
                // The opener ran; nothing is said once it has ended well.
                EXPECT_TRUE(
                    waitUntil([&] { return QFile::exists(programs.filePath("ran")); }, 20000));
                EXPECT_FALSE(waitUntil([&] { return !place.said->isEmpty(); }, 1500));
                EXPECT_EQ(*place.said, QStringList{});
            }
            qputenv("PATH", path0);
        }
        if (place.madeJustNow) continue;
        const QString path = place.put(QStringLiteral("gone"));
        ASSERT_TRUE(QFile::remove(path));
        place.said->clear();
        place.show(path);
        EXPECT_EQ(*place.said, QStringList{"“" + QFileInfo(path).fileName() +
                                           "” is no longer there (moved or deleted?)."});
    }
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
