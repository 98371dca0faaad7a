// The video studio's jobs in the real window on the stand-in engine, with each job taking long
// enough to be caught under way: the bar's Cancel stops a clip tool or a voiceover in the engine
// and no clip of it is listed; quitting while a render, a tool or a voiceover runs asks first; a
// tool whose engine was killed says the engine stopped, starts it and says when it runs again;
// and an image-to-video cloud model left chosen from an earlier session is refused without a
// start frame before anything is sent.

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <chrono>
#include <functional>

#include "Coro.h"
#include "MediaFixtures.h"
#include "VideoStudioOpen.h"
#include "tests/app/video/ClipMenu.h"
#include "app/audio/AudioWidgets.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/design/SymbolButton.h"
#include "app/shell/StudioCommands.h"
#include "app/shell/StudioWindow.h"
#include "app/video/VideoClipTile.h"
#include "app/video/VideoGenerationBar.h"
#include "app/video/VideoStudio.h"
#include "app/video/VideoView.h"
#include "app/video/tools/VoiceoverSheet.h"
#include "engine/core/EngineClient.h"
#include "engine/core/EngineStoppedText.h"
#include "engine/installer/EngineProcess.h"
#include "kit/AppPaths.h"
#include "tests/app/prefs/SaveCloudKeys.h"
#include "tests/app/window/WindowFixture.h"

namespace kelmora {
namespace {

using test::WindowFixture;

using test::chooseInClipMenu;

// The window on an engine whose every job takes `workMs`, the video studio open on a project
// holding one real clip (and a video model installed, so the studio shows its gallery and bar).
struct JobsWindow {
    explicit JobsWindow(int workMs, QSize size = {1080, 720})
        : w(false, test::StandinEngine::Options{.workMs = workMs}) {
        w.app->window().resize(size);
        w.app->window().show();
        video = test::openVideoStudioWithAModel(w);
        EXPECT_NE(video, nullptr);
        if (!video) return;
        EXPECT_TRUE(QTest::qWaitFor([this] { return !studio().listing(); }, 5000));
        const std::optional<QString> folder = studio().projectFolder();
        EXPECT_TRUE(folder);
        if (!folder) return;
        QDir().mkpath(*folder);
        clip = QDir(*folder).filePath("harbour.mp4");
        test::makeClip(clip, {320, 180}, 1.0, true);
        studio().reload();
        EXPECT_EQ(video->tiles().size(), 1);
    }

    VideoStudio& studio() { return video->studio(); }
    VideoGenerationBar* bar() { return video->bar(); }
    QStringList folderFiles() const {
        return QDir(*video->studio().projectFolder()).entryList(QDir::Files | QDir::Hidden);
    }
    // Waits until the engine works on `count` jobs beside its render slot (clips, clip tools).
    bool engineWorksOn(int count) {
        EngineClient& engine = w.context().engine();
        return QTest::qWaitFor(
            [&] {
                const QByteArray body = test::run(engine.getBytes("/api/status"));
                return QJsonDocument::fromJson(body).object().value("beside").toInt() == count;
            },
            30000);
    }
    // Waits until no request to the engine is open on the long session (the job's has been
    // answered).
    bool engineAnswered() {
        return QTest::qWaitFor(
            [this] { return w.context().engine().longSession().openCalls() == 0; }, 30000);
    }

    WindowFixture w;
    VideoView* video = nullptr;
    QString clip;
};

// Starts each kind of clip job on the one clip, as the user does: the clip menu, and for the
// voiceover its sheet with a typed script.
struct ToolCase {
    const char* name;
    QString running;
    std::function<void(JobsWindow&)> start;
};

QList<ToolCase> toolCases() {
    const auto menu = [](QString row, QString subRow = {}) {
        return [row, subRow](JobsWindow& j) {
            chooseInClipMenu(j.video->tiles().first(), row, subRow);
        };
    };
    return {
        {"upscale to 4K", "Upscaling to 2160p… (fast)", menu("Upscale to 4K")},
        {"reframe", "Reframing to 9:16 (keeping the subject)…",
         menu("Reframe for social…", "Story / Reels / TikTok 9:16")},
        {"all social sizes", "Exporting size 1/3 (9:16)…",
         menu("Reframe for social…", "All sizes (Reels · Feed · TikTok)")},
        {"subtitles", "Transcribing & burning subtitles…", menu("Auto-subtitle (from speech)")},
        {"voiceover", "Adding voiceover + captions…",
         [](JobsWindow& j) {
             chooseInClipMenu(j.video->tiles().first(), "Add voiceover && captions…");
             VoiceoverSheet* sheet = nullptr;
             ASSERT_TRUE(QTest::qWaitFor(
                 [&] {
                     for (VoiceoverSheet* s : j.w.view().window()->findChildren<VoiceoverSheet*>())
                         if (s->isVisible()) sheet = s;
                     return sheet != nullptr;
                 },
                 3000));
             QTest::mouseClick(sheet->scriptField()->viewport(), Qt::LeftButton);
             QTest::keyClicks(sheet->scriptField(), "Welcome to the harbour");
             ASSERT_TRUE(sheet->generateButton()->isEnabled());
             QTest::mouseClick(sheet->generateButton(), Qt::LeftButton);
         }},
    };
}

// Cancel in the bar stops a clip tool or a voiceover in the engine: the studio is free again and
// says so, the engine answers the job's request as cancelled, and no clip of it (nor a half-made
// file) is in the project or the list. The tool's late answer does not take the line over.
TEST(VideoJobsWindow, CancelStopsAClipToolOrVoiceoverInTheEngineAndListsNoClip) {
    JobsWindow j(60000);
    ASSERT_NE(j.video, nullptr);
    for (const ToolCase& c : toolCases()) {
        SCOPED_TRACE(c.name);
        const QStringList before = j.folderFiles();
        c.start(j);
        ASSERT_TRUE(j.studio().busy());
        EXPECT_EQ(j.bar()->statusLabel()->text().toStdString(), c.running.toStdString());
        AudioCapsuleButton* stop = j.bar()->stopButton();
        ASSERT_TRUE(stop->isVisible());
        EXPECT_EQ(stop->label(), "Cancel");
        EXPECT_TRUE(j.bar()->spinner()->isVisible());
        EXPECT_FALSE(j.bar()->generateButton()->isVisible());
        ASSERT_TRUE(j.engineWorksOn(1));

        QTest::mouseClick(stop, Qt::LeftButton);
        EXPECT_FALSE(j.studio().busy());
        EXPECT_EQ(j.studio().status(), "Cancelled.");
        EXPECT_TRUE(j.bar()->generateButton()->isVisible());
        EXPECT_FALSE(stop->isVisible());
        // Stopped in the engine long before its minute of work was over.
        ASSERT_TRUE(j.engineAnswered());
        EXPECT_TRUE(j.engineWorksOn(0));
        QCoreApplication::processEvents();
        EXPECT_EQ(j.bar()->statusLabel()->text(), "Cancelled.");
        EXPECT_EQ(j.folderFiles(), before);
        j.studio().reload();
        EXPECT_EQ(j.video->tiles().size(), 1);
    }
}

// Cancel names the video's job: a clip tool stops while an image generation that holds the
// engine meanwhile (started in the photo studio) goes on to its picture.
TEST(VideoJobsWindow, CancelStopsTheToolAndLeavesAnImageGenerationRunning) {
    JobsWindow j(60000);
    ASSERT_NE(j.video, nullptr);
    EngineClient imageClient{QUrl(j.w.engine.baseUrl())};
    bool imageEnded = false;
    const QJsonObject imageAsk{{"prompt", "a lighthouse"}, {"model", "dev"}, {"project", "Genel"},
                               {"width", 64},           {"height", 64}};
    auto image = [](EngineClient& client, QJsonObject ask, bool& ended) -> QCoro::Task<> {
        try {
            co_await client.postLong(QStringLiteral("/api/generate"), std::move(ask));
        } catch (const std::exception&) {
        }
        ended = true;
    }(imageClient, imageAsk, imageEnded);
    const auto imageBusy = [&] {
        const QByteArray body = test::run(j.w.context().engine().getBytes("/api/status"));
        return QJsonDocument::fromJson(body).object().value("busy").toBool();
    };
    ASSERT_TRUE(QTest::qWaitFor(imageBusy, 30000));

    chooseInClipMenu(j.video->tiles().first(), "Upscale to 4K");
    ASSERT_TRUE(j.engineWorksOn(1));
    QTest::mouseClick(j.bar()->stopButton(), Qt::LeftButton);
    EXPECT_EQ(j.studio().status(), "Cancelled.");
    ASSERT_TRUE(j.engineAnswered());
    EXPECT_TRUE(j.engineWorksOn(0));
    EXPECT_TRUE(imageBusy());
    EXPECT_FALSE(imageEnded);

    // The image run is stopped here only so the test ends.
    (void)test::run(j.w.context().engine().post("/api/cancel", QJsonObject{}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return imageEnded; }, 30000));
}

// Quitting (the menu's Quit, Ctrl+Q) while a render, a clip tool or a voiceover runs asks first;
// "Cancel" keeps the window and the job. Once nothing runs, Quit closes at once.
TEST(VideoJobsWindow, QuittingWhileAClipIsMadeAsksFirst) {
    JobsWindow j(60000);
    ASSERT_NE(j.video, nullptr);
    StudioWindow& window = j.w.app->window();
    QAction* quit = window.commands().action(StudioCommands::Command::quit);
    ASSERT_NE(quit, nullptr);
    QList<ToolCase> cases = toolCases();
    cases.prepend({"a local render", "", [](JobsWindow& jw) {
                       QTest::mouseClick(jw.bar()->promptField(), Qt::LeftButton);
                       QTest::keyClicks(jw.bar()->promptField(), "ocean waves");
                       QTest::mouseClick(jw.bar()->generateButton(), Qt::LeftButton);
                   }});
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.start(j);
        ASSERT_TRUE(j.studio().busy());
        ASSERT_TRUE(j.engineWorksOn(1));
        quit->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.quitQuestion() != nullptr; }, 3000));
        QMessageBox* box = window.quitQuestion();
        EXPECT_EQ(box->informativeText(), VideoView::quitQuestionText);
        QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.quitQuestion() == nullptr; }, 3000));
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(j.studio().busy());
        QTest::mouseClick(j.bar()->stopButton(), Qt::LeftButton);
        ASSERT_FALSE(j.studio().busy());
        ASSERT_TRUE(j.engineAnswered());
    }
    quit->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.quitQuestion(), nullptr);
    EXPECT_FALSE(window.isVisible());
}

// The engine process is killed while it upscales: the line says the engine stopped (not that
// the clip could not be upscaled), the studio starts the engine through its start script, and
// once the engine answers again the line says it runs again. Upscaling again then works.
TEST(VideoJobsWindow, AToolWhoseEngineWasKilledSaysTheEngineStoppedAndWhenItRunsAgain) {
    QTemporaryDir scripts;
    const QString started = scripts.filePath(QStringLiteral("started"));
    const QString script = scripts.filePath(QStringLiteral("start-engine.sh"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\ntouch \"" + started.toUtf8() + "\"\n");
    }
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    JobsWindow j(3000);
    ASSERT_NE(j.video, nullptr);
    QSettings().setValue(EngineProcess::engineScriptPathKey, script);
    // The start script ran: the engine comes back while the window waits for it to answer.
    bool restarted = false;
    j.w.clock->onSleep = [&](std::chrono::milliseconds) {
        if (restarted || !QFile::exists(started)) return;
        restarted = true;
        EXPECT_TRUE(j.w.engine.restart());
    };
    const QStringList before = j.folderFiles();

    chooseInClipMenu(j.video->tiles().first(), "Upscale to 4K");
    ASSERT_TRUE(j.studio().busy());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return j.w.context().engine().longSession().openCalls() == 1; }, 10000));
    j.w.engine.kill();

    // What the line said on the way, in order.
    QStringList lines;
    QObject listener;  // goes before `lines`, taking the connection with it
    QObject::connect(&j.studio(), &VideoStudio::changed, &listener, [&] {
        const QString now = j.studio().status().value_or("");
        if (lines.isEmpty() || lines.last() != now) lines.append(now);
    });
    const QString starting = EngineStoppedText::starting("the upscale");
    EXPECT_EQ(starting.toStdString(),
              "The engine stopped before the upscale was done. Starting it again…");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !j.studio().busy(); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return restarted; }, 30000));
    const QString again = EngineStoppedText::runningAgain("the upscale");
    ASSERT_TRUE(QTest::qWaitFor([&] { return j.studio().status() == again; }, 30000))
        << j.studio().status().value_or("").toStdString();
    EXPECT_EQ(again.toStdString(),
              "The engine stopped before the upscale was done. It is running again — try again.");
    EXPECT_EQ(j.bar()->statusLabel()->text(), again);
    EXPECT_TRUE(lines.contains(starting)) << lines.join(" | ").toStdString();
    EXPECT_FALSE(lines.join(" | ").contains("Upscale failed")) << lines.join(" | ").toStdString();
    EXPECT_EQ(j.folderFiles(), before);

    chooseInClipMenu(j.video->tiles().first(), "Upscale to 4K");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !j.studio().busy(); }, 60000));
    EXPECT_EQ(j.studio().status(), "✓ 2160p clip ready");
    EXPECT_EQ(j.video->tiles().size(), 2);
}

// A first→last or image→video cloud model stays chosen across a restart, its frames do not:
// Generate then says to pick a start frame and sends nothing; with a start frame it goes.
TEST(VideoJobsWindow, AnImageToVideoCloudModelWithoutAStartFrameIsRefusedBeforeSending) {
    QSettings().setValue("vid_provider", "cloud");
    QSettings().setValue("vid_cloud_model", "fal-ai/kling-video/o1/image-to-video");
    JobsWindow j(0);
    ASSERT_NE(j.video, nullptr);
    test::saveCloudKeys(j.w, "fal-key", QString());
    ASSERT_TRUE(j.w.context().engine().cloudFal());
    VideoGenerationBar* bar = j.bar();
    ASSERT_EQ(j.studio().provider(), "cloud");
    ASSERT_EQ(j.studio().cloudModel(), "fal-ai/kling-video/o1/image-to-video");
    ASSERT_FALSE(j.studio().startImagePath());

    QTest::mouseClick(bar->promptField(), Qt::LeftButton);
    QTest::keyClicks(bar->promptField(), "the ferry leaves");
    ASSERT_TRUE(bar->generateButton()->isEnabled());
    QTest::mouseClick(bar->generateButton(), Qt::LeftButton);
    const QString refusal =
        "“Kling O1 · first→last frame” animates a start frame — pick one with the picture button "
        "left of the prompt, or choose a text-to-video model.";
    EXPECT_EQ(j.studio().status().value_or("").toStdString(), refusal.toStdString());
    EXPECT_EQ(bar->statusLabel()->text().toStdString(), refusal.toStdString());
    EXPECT_FALSE(j.studio().busy());
    QCoreApplication::processEvents();
    EXPECT_EQ(j.w.context().engine().longSession().openCalls(), 0);
    EXPECT_EQ(j.folderFiles(), QStringList{"harbour.mp4"});

    // With a start frame the same model goes to the engine.
    QTemporaryDir stills;
    const QString still = stills.filePath("still.png");
    test::makePicture(still, {160, 90}, Qt::darkCyan, Qt::yellow);
    bar->setFilePicker([still](QWidget*, std::function<void(QString)> use) { use(still); });
    QTest::mouseClick(bar->startImageButton(), Qt::LeftButton);
    ASSERT_EQ(j.studio().startImagePath(), still);
    QTest::mouseClick(bar->generateButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !j.studio().busy(); }, 60000));
    EXPECT_EQ(j.studio().status(), "✓ Cloud clip ready (HD)");
    EXPECT_EQ(j.video->tiles().size(), 2);
}

}  // namespace
}  // namespace kelmora
