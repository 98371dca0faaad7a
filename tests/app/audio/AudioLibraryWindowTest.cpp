// The audio library in the real window: Delete removes exactly the listed file even after another
// project was chosen, composed music is listed beside the hidden music-bed copies, a new clip is
// scrolled into view, a job still running when the studio is left is shown on return, and a
// voice sample picked in one project is used in the next one chosen.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "Coro.h"
#include "LoopbackServer.h"
#include "ManualClock.h"
#include "SilentWav.h"
#include "app/audio/AudioClipRow.h"
#include "app/audio/AudioGenerationBar.h"
#include "app/audio/AudioLibrary.h"
#include "app/audio/AudioStudio.h"
#include "app/audio/AudioView.h"
#include "app/audio/AudioWidgets.h"
#include "app/design/DT.h"
#include "app/design/SymbolButton.h"
#include "engine/core/EngineClient.h"
#include "kit/AppPaths.h"
#include "kit/StudioModel.h"
#include "tests/app/window/WindowFixture.h"

namespace kelmora {
namespace {

using namespace std::chrono_literals;
using test::WindowFixture;

AudioView* showStudio(ContentView& view) {
    view.state().workspace().setShowHome(false);
    view.state().workspace().setAppMode(AppMode::audio);
    test::waitForStudio(view);
    return view.findChild<AudioView*>();
}

AudioClipRow* listedRow(AudioView* audio, const QString& name) {
    for (AudioClipRow* row : audio->rows())
        if (row->fileName() == name) return row;
    return nullptr;
}

// Opens the row's menu with a click on its ellipsis, clicks "Delete", then the confirmation's
// "Delete".
void deleteThroughTheMenu(AudioView* audio, AudioClipRow* row) {
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row->menuButton(), Qt::LeftButton);
    QMenu* menu = row->menu();
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
    QAction* item = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == "Delete") item = a;
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 2000));
    QMessageBox* confirm = audio->deleteConfirmation();
    ASSERT_NE(confirm, nullptr);
    for (QAbstractButton* b : confirm->buttons())
        if (b->text() == "Delete") QTest::mouseClick(b, Qt::LeftButton);
}

QStringList names(const QStringList& paths) {
    QStringList out;
    for (const QString& p : paths) out.append(QFileInfo(p).fileName());
    return out;
}

// The projects root of a window test: a folder of its own, forgotten afterwards.
class ProjectsRoot {
public:
    ProjectsRoot() { QSettings().setValue(AppPaths::outputRootKey, m_dir.path()); }
    explicit ProjectsRoot(const QString& path) { QSettings().setValue(AppPaths::outputRootKey, path); }
    ~ProjectsRoot() { QSettings().remove(AppPaths::outputRootKey); }
    QString path(const QString& relative) const {
        return QDir(AppPaths::projectsRoot()).filePath(relative);
    }
    // A short silent clip at `relative`, dated `age` seconds ago.
    void clip(const QString& relative, int age = 60) const {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile f(path(relative));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(test::silentWav(0.1));
        f.flush();
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-age),
                                  QFileDevice::FileModificationTime));
    }

private:
    QTemporaryDir m_dir;
};

// The window at its smallest size with `clips` written into the projects root its studio model
// was made with, `project` chosen and the audio studio shown; the engine counts as running when
// `online` (told where the projects are).
AudioView* showStudioIn(WindowFixture& w, ProjectsRoot& root, const QStringList& clips,
                        const QString& project, bool online) {
    w.app->window().resize(1080, 720);
    w.app->window().show();
    if (online) {
        w.context().engine().setOnline(true);
        QCoro::waitFor(w.app->tellEngineOutputRoot());
    }
    for (const QString& clip : clips) root.clip(clip);
    test::run(w.context().model().refresh());
    w.context().model().setSelectedProject(project);
    return showStudio(w.view());
}

TEST(AudioLibraryWindow, AProjectSwitchListsItsClipsAndDeleteRemovesExactlyTheListedFile) {
    ProjectsRoot root;
    WindowFixture w;
    w.app->window().resize(1080, 720);
    w.app->window().show();
    StudioModel& model = *w.context().app.model();
    for (const QString project : {"Alpha", "Beta"})
        for (const QString name : {"take.wav", "a.wav"}) root.clip(project + "/" + name);
    root.clip("Beta/only-beta.wav", 30);
    model.setSelectedProject("Alpha");
    AudioView* audio = showStudio(w.view());
    ASSERT_NE(audio, nullptr);
    ASSERT_EQ(audio->rows().size(), 2);
    // Another project is chosen: its clips show at once, so a tool or Delete acts on them.
    model.setSelectedProject("Beta");
    ASSERT_EQ(audio->rows().size(), 3);
    EXPECT_EQ(QFileInfo(listedRow(audio, "take.wav")->path()).path(), root.path("Beta"));
    EXPECT_TRUE(listedRow(audio, "only-beta.wav"));

    // A listed clip whose file went meanwhile: told, and Alpha's namesake stays.
    ASSERT_TRUE(QFile::remove(root.path("Beta/a.wav")));
    deleteThroughTheMenu(audio, listedRow(audio, "a.wav"));
    EXPECT_EQ(audio->studio().status(), "\"a.wav\" is already gone — nothing was deleted.");
    EXPECT_TRUE(QFile::exists(root.path("Alpha/a.wav")));
    EXPECT_TRUE(QFile::exists(root.path("Beta/take.wav")));

    // And back: Delete removes Alpha's listed clip only.
    model.setSelectedProject("Alpha");
    deleteThroughTheMenu(audio, listedRow(audio, "take.wav"));
    EXPECT_FALSE(QFile::exists(root.path("Alpha/take.wav")));
    EXPECT_TRUE(QFile::exists(root.path("Beta/take.wav")));
    EXPECT_EQ(names(audio->studio().audios()), QStringList{"a.wav"});
    EXPECT_EQ(QFileInfo(audio->studio().audios().first()).path(), root.path("Alpha"));
}

TEST(AudioLibraryWindow, OnlyClipsOfAProjectUnderTheRootAreDeleted) {
    ProjectsRoot root;
    WindowFixture w;
    AudioView* audio = showStudio(w.view());
    ASSERT_NE(audio, nullptr);
    QTemporaryDir elsewhere;
    const QString outside = test::writeSilentWav(QDir(elsewhere.path()).filePath("take.wav"), 0.1);
    root.clip("Genel/ref_ABC123.wav");
    root.clip("Genel/music_ABC123.wav");
    for (const QString& path : {outside, root.path("Genel/ref_ABC123.wav"),
                                root.path("Genel/music_ABC123.wav")}) {
        audio->studio().deleteClip(path);
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
        EXPECT_TRUE(audio->studio().status().value_or(QString()).startsWith("Couldn't delete"));
    }
}

TEST(AudioLibraryWindow, ComposedMusicIsListedAndMusicBedCopiesAreNot) {
    WindowFixture w;
    ProjectsRoot root(w.engine.outputRoot());
    w.app->window().resize(1080, 720);
    w.app->window().show();
    w.context().engine().setOnline(true);
    AudioView* audio = showStudio(w.view());
    ASSERT_NE(audio, nullptr);
    AudioStudio& studio = audio->studio();
    // A music-bed copy and a track composed under the older naming.
    root.clip("Genel/music_A1B2C3.mp3", 300);
    root.clip("Genel/music_20250101-101010.wav", 200);
    studio.reload();
    EXPECT_EQ(names(studio.audios()), QStringList{"music_20250101-101010.wav"});

    studio.setAudioMode("music");
    AudioGenerationBar* bar = audio->bar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->musicSetUpButton()->isVisible(); }, 10000));
    QTest::mouseClick(bar->musicSetUpButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return studio.musicInstalled() && !studio.busy(); }, 30000));
    bar->musicSlider()->setValue(2);  // 10 s
    QTest::mouseClick(bar->textField()->viewport(), Qt::LeftButton);
    QTest::keyClicks(bar->textField(), "calm piano");
    ASSERT_TRUE(bar->generateButton()->isEnabled());
    QTest::mouseClick(bar->generateButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !studio.busy(); }, 60000));
    ASSERT_EQ(studio.status(), "✓ Music ready");
    // The new track is listed, first, and its row plays it.
    ASSERT_EQ(studio.audios().size(), 2);
    const QString track = studio.audios().first();
    EXPECT_NE(QFileInfo(track).fileName(), "music_20250101-101010.wav");
    EXPECT_TRUE(QFileInfo(track).size() > 1000);
    AudioClipRow* row = listedRow(audio, QFileInfo(track).fileName());
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row->playButton(), Qt::LeftButton);
    EXPECT_EQ(studio.player().playing(), QFileInfo(track).fileName());
    QTest::mouseClick(row->playButton(), Qt::LeftButton);
}

TEST(AudioLibraryWindow, ANewClipIsScrolledIntoView) {
    WindowFixture w;
    ProjectsRoot root(w.engine.outputRoot());
    w.app->window().resize(1080, 720);
    w.app->window().show();
    w.context().engine().setOnline(true);
    for (int i = 0; i < 40; ++i) root.clip(QStringLiteral("Genel/old_%1.wav").arg(i), 3600 + i);
    AudioView* audio = showStudio(w.view());
    ASSERT_NE(audio, nullptr);
    ASSERT_EQ(audio->studio().audios().size(), 40);
    auto* scroll = audio->findChild<QScrollArea*>("audioLibrary");
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_GT(bar->value(), scroll->viewport()->height());

    AudioGenerationBar* generation = audio->bar();
    QTest::mouseClick(generation->textField()->viewport(), Qt::LeftButton);
    QTest::keyClicks(generation->textField(), "A new line.");
    QTest::mouseClick(generation->generateButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !audio->studio().busy(); }, 60000));
    ASSERT_EQ(audio->studio().status(), "✓ Audio ready");
    ASSERT_EQ(audio->studio().audios().size(), 41);
    AudioClipRow* row = listedRow(audio, QFileInfo(audio->studio().audios().first()).fileName());
    ASSERT_NE(row, nullptr);
    const QRect inView(row->mapTo(scroll->viewport(), QPoint(0, 0)), row->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(inView));
    EXPECT_TRUE(row->isVisible());
}

TEST(AudioLibraryWindow, ARunningJobIsShownOnReturn) {
    QSettings().setValue(QStringLiteral("didOnboardV1"), true);
    ProjectsRoot root;
    test::LoopbackServer server;
    server.reply("GET", "/api/status", {.body = R"({"status": "ok", "busy": false})"});
    server.reply("POST", "/api/audio/sfx", {.body = R"({"file": "sfx_new.wav"})", .delay = 1500ms});
    KelmoraApp::Options options;
    options.engineBase = QUrl(server.baseUrl());
    options.clock = std::make_shared<test::ManualClock>();
    options.version = QStringLiteral("0.1.0");
    KelmoraApp app(options);
    app.window().resize(1080, 720);
    app.window().show();
    ContentView& view = app.window().contentView();
    view.windowContext().engine().setOnline(true);
    AudioView* audio = showStudio(view);
    ASSERT_NE(audio, nullptr);
    AudioStudio& studio = audio->studio();
    studio.setAudioMode("sfx");
    AudioGenerationBar* bar = audio->bar();
    QTest::mouseClick(bar->textField()->viewport(), Qt::LeftButton);
    QTest::keyClicks(bar->textField(), "rain");
    QTest::mouseClick(bar->generateButton(), Qt::LeftButton);
    ASSERT_TRUE(studio.busy());
    const QString running = "Generating sound… (first run loads the model)";
    ASSERT_EQ(studio.status(), running);

    view.state().workspace().setAppMode(AppMode::photo);
    view.state().workspace().setAppMode(AppMode::audio);
    ASSERT_TRUE(audio->isVisible());
    // Still busy, and the bar says with what.
    EXPECT_TRUE(studio.busy());
    EXPECT_EQ(studio.status(), running);
    EXPECT_TRUE(bar->statusLabel()->isVisible());
    EXPECT_EQ(bar->statusLabel()->text(), running);
    EXPECT_EQ(bar->generateButton()->text(), "Generating…");
    EXPECT_FALSE(bar->generateButton()->isEnabled());
    EXPECT_TRUE(studio.text().isEmpty());  // the rest of the visit starts afresh
    ASSERT_TRUE(QTest::qWaitFor([&] { return !studio.busy(); }, 10000));
    EXPECT_EQ(bar->statusLabel()->text(), "✓ Sound ready");
}

// A voice sample picked in one project stays chosen in the next one the user picks, and runs
// there: its copy lay in the first project's folder only, so the run copies it into the folder
// the engine reads (once, not at every run). A sample whose copy is gone from the project it was
// last copied into is no longer shown as chosen, and the line says where it went missing.
TEST(AudioLibraryWindow, AVoiceSamplePickedInOneProjectIsUsedInTheNext) {
    WindowFixture w;
    // The projects root the window's studio model was made with.
    ProjectsRoot root(AppPaths::projectsRoot());
    AudioView* audio = showStudioIn(w, root, {"Alpha/take.wav", "Beta/take.wav"}, "Alpha", true);
    ASSERT_NE(audio, nullptr);
    AudioStudio& studio = audio->studio();
    AudioGenerationBar* bar = audio->bar();
    QTemporaryDir picks;
    const QString sample = test::writeSilentWav(QDir(picks.path()).filePath("voice.wav"), 0.5);
    bar->setFilePicker([&](QWidget*, std::function<void(QString)> use) { use(sample); });
    QTest::mouseClick(bar->textField()->viewport(), Qt::LeftButton);
    QTest::keyClicks(bar->textField(), "Hello there.");
    studio.setVoiceEngine("chatterbox");
    QTest::mouseClick(bar->chatterboxSetUpButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return studio.cbInstalled() && !studio.busy(); }, 30000));

    auto copies = [&](const QString& project, const QString& prefix) {
        return QDir(root.path(project)).entryList({prefix + "*"}, QDir::Files);
    };
    auto clips = [&](const QString& project) {
        return AudioLibrary::list(root.path(project)).size();
    };
    auto generate = [&] {
        QTest::mouseClick(bar->generateButton(), Qt::LeftButton);
        return QTest::qWaitFor([&] { return !studio.busy(); }, 60000);
    };
    struct Case {
        const char* engine;
        AudioLinkButton* button;
        QString prefix;
        QString nothingChosen;  // the button's title with no sample
    };
    const QList<Case> cases = {
        {"clone", bar->cloneReferenceButton(), "ref_", "Reference voice (5–10s)…"},
        {"chatterbox", bar->chatterboxReferenceButton(), "cbref_", "Voice (optional)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        ASSERT_TRUE(w.clickProjectRow("Alpha"));
        studio.setVoiceEngine(c.engine);
        ASSERT_TRUE(c.button->isVisible());
        QTest::mouseClick(c.button, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.button->text() == "voice.wav"; }, 30000));
        ASSERT_EQ(copies("Alpha", c.prefix).size(), 1);

        ASSERT_TRUE(w.clickProjectRow("Beta"));
        ASSERT_EQ(w.context().model().selectedProject(), "Beta");
        EXPECT_EQ(c.button->text(), "voice.wav");
        EXPECT_EQ(c.button->color(), DT::accent);
        const qsizetype before = clips("Beta");
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run);
            ASSERT_TRUE(bar->generateButton()->isEnabled());
            ASSERT_TRUE(generate());
            const QString line = studio.status().value_or(QString());
            EXPECT_TRUE(line.startsWith("✓")) << line.toStdString();
            EXPECT_EQ(clips("Beta"), before + run);
            EXPECT_EQ(copies("Beta", c.prefix).size(), 1);
            EXPECT_EQ(c.button->text(), "voice.wav");
            EXPECT_EQ(c.button->color(), DT::accent);
        }
        EXPECT_EQ(copies("Alpha", c.prefix).size(), 1);

        // The copy the sample was last used from goes (as with its project's folder).
        for (const QString& name : copies("Beta", c.prefix))
            ASSERT_TRUE(QFile::remove(QDir(root.path("Beta")).filePath(name)));
        ASSERT_TRUE(w.clickProjectRow("Alpha"));
        const qsizetype alphaClips = clips("Alpha");
        ASSERT_TRUE(generate());
        EXPECT_EQ(studio.status().value_or(QString()).toStdString(),
                  "The voice sample \"voice.wav\" is gone from project \"Beta\" — pick it again.");
        EXPECT_EQ(c.button->text().toStdString(), c.nothingChosen.toStdString());
        EXPECT_EQ(c.button->color(), DT::textDim);
        EXPECT_EQ(clips("Alpha"), alphaClips);
        EXPECT_EQ(copies("Alpha", c.prefix).size(), 1);
        // Chatterbox speaks with its own voice without a sample; cloning needs one.
        EXPECT_EQ(bar->generateButton()->isEnabled(), QString(c.engine) == "chatterbox");
    }
}

}  // namespace
// Quitting while the studio makes a script sentence by sentence asks first: the rest of the
// script would never be read. With nothing running it asks nothing.
TEST(AudioLibraryWindow, QuittingDuringARunAsksFirst) {
    ProjectsRoot root;
    WindowFixture w;
    AudioView* audio = showStudio(w.view());
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(w.state().quitChecks().questions().isEmpty());
    w.context().engine().setOnline(true);
    audio->studio().setText("One. Two. Three.");
    audio->studio().setPerSentence(true);
    audio->studio().generate();
    ASSERT_TRUE(audio->studio().busy());
    EXPECT_EQ(w.state().quitChecks().questions(), QStringList{AudioView::quitQuestionText});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !audio->studio().busy(); }, 20000));
    EXPECT_TRUE(w.state().quitChecks().questions().isEmpty());
}

// A status line tells of the project it was shown in: choosing another project in the Projects
// panel takes it away, whatever it said.
TEST(AudioLibraryWindow, AStatusLineGoesWhenAnotherProjectIsChosen) {
    WindowFixture w;
    // The projects root the window's studio model was made with.
    ProjectsRoot root(AppPaths::projectsRoot());
    AudioView* audio = showStudioIn(w, root, {"Beta/take.wav", "Alpha/gone.wav"}, "Alpha", true);
    ASSERT_NE(audio, nullptr);
    AudioStudio& studio = audio->studio();
    AudioGenerationBar* bar = audio->bar();
    QTemporaryDir files;
    const QString notes = QDir(files.path()).filePath("notes.m4a");
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Hello, this is text, not a voice.");
    }
    bar->setFilePicker([&](QWidget*, std::function<void(QString)> use) { use(notes); });
    auto type = [&](const QString& text) {
        bar->textField()->clear();
        QTest::mouseClick(bar->textField()->viewport(), Qt::LeftButton);
        QTest::keyClicks(bar->textField(), text);
    };

    struct Case {
        const char* cause;
        std::function<void()> show;
        QString line;
    };
    const QList<Case> cases = {
        {"a sound made",
         [&] {
             studio.setAudioMode("sfx");
             type("rain");
             QTest::mouseClick(bar->generateButton(), Qt::LeftButton);
             ASSERT_TRUE(QTest::qWaitFor([&] { return !studio.busy(); }, 60000));
         },
         "✓ Sound ready"},
        {"a voice sample refused",
         [&] {
             studio.setAudioMode("speech");
             studio.setVoiceEngine("clone");
             QTest::mouseClick(bar->cloneReferenceButton(), Qt::LeftButton);
             ASSERT_TRUE(QTest::qWaitFor(
                 [&] {
                     return studio.status().value_or(QString()).contains("isn't an audio file");
                 },
                 30000));
         },
         "\"notes.m4a\" isn't an audio file — pick a voice sample (WAV, MP3, M4A, AAC, FLAC, OGG "
         "or AIFF)."},
        {"a clip already gone",
         [&] {
             ASSERT_TRUE(QFile::remove(root.path("Alpha/gone.wav")));
             deleteThroughTheMenu(audio, listedRow(audio, "gone.wav"));
         },
         "\"gone.wav\" is already gone — nothing was deleted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        root.clip("Alpha/gone.wav");
        ASSERT_TRUE(w.clickProjectRow("Alpha"));
        ASSERT_EQ(w.context().model().selectedProject(), "Alpha");
        ASSERT_TRUE(audio->isVisible());
        c.show();
        EXPECT_EQ(studio.status().value_or(QString()).toStdString(), c.line.toStdString());
        EXPECT_TRUE(bar->statusLabel()->isVisible());

        ASSERT_TRUE(w.clickProjectRow("Beta"));
        ASSERT_EQ(w.context().model().selectedProject(), "Beta");
        EXPECT_EQ(studio.status(), std::nullopt);
        EXPECT_FALSE(bar->statusLabel()->isVisible());
        EXPECT_EQ(names(studio.audios()), QStringList{"take.wav"});
    }
}

// A refusal stays while its reason does, also in another project, and goes with it: Generate
// with the engine off says so until the engine answers.
TEST(AudioLibraryWindow, TheOfflineLineGoesOnceTheEngineAnswers) {
    WindowFixture w;
    // The projects root the window's studio model was made with.
    ProjectsRoot root(AppPaths::projectsRoot());
    AudioView* audio = showStudioIn(w, root, {"Alpha/take.wav", "Beta/take.wav"}, "Alpha", false);
    ASSERT_NE(audio, nullptr);
    AudioStudio& studio = audio->studio();
    AudioGenerationBar* bar = audio->bar();
    studio.setAudioMode("sfx");
    QTest::mouseClick(bar->textField()->viewport(), Qt::LeftButton);
    QTest::keyClicks(bar->textField(), "rain");
    // Gone for real: no status check of the window's can bring it back meanwhile.
    w.engine.stop();
    w.context().engine().setOnline(false);
    QTest::mouseClick(bar->generateButton(), Qt::LeftButton);
    const QString offline = "Engine is offline — start it from Preferences.";
    ASSERT_EQ(studio.status(), offline);

    ASSERT_TRUE(w.clickProjectRow("Beta"));
    EXPECT_EQ(studio.status(), offline);  // still true there
    EXPECT_TRUE(bar->statusLabel()->isVisible());

    w.context().engine().setOnline(true);
    EXPECT_EQ(studio.status(), std::nullopt);
    EXPECT_FALSE(bar->statusLabel()->isVisible());
    // A line of another kind shown since is left alone by the engine's comings and goings.
    studio.setStatus("✓ Sound ready");
    w.context().engine().setOnline(false);
    w.context().engine().setOnline(true);
    EXPECT_EQ(studio.status(), "✓ Sound ready");
}

}  // namespace kelmora
