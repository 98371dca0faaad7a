// The character studio and the private-projects lock: while the lock is closed the studio does
// not open a persona's private project (generating selects it, which would show its images),
// nor make a persona whose LoRA the lock hides.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "StudioWindow.h"
#include "TestEnv.h"
#include "app/character/InfluencerRules.h"
#include "app/character/InfluencerRuns.h"
#include "app/generate/GenerationState.h"
#include "app/prefs/PrefsActions.h"
#include "app/window/WindowActions.h"

using namespace kelmora;
using namespace kelmora::test;

TEST(InfluencerPrivate, APersonasPrivateProjectStaysClosedWhileTheLockIs) {
    freshStudioFiles();
    WindowFixture f;
    f.app->window().resize(1280, 900);
    f.app->window().show();
    run(f.view().autoStartEngineOnce());
    // The engine must be online before the first click, so a failed run can only come from the
    // lock; the wait gives it up to 10000 ms.
    ASSERT_TRUE(waitUntil([&] { return f.view().engine().online(); }, 10000));
    InfluencerView* v = openStudio(f.view());
    ASSERT_NE(v, nullptr);
    Persona runner = InfluencerRules::blankPersona(QString());
    runner.name = "Runner";
    runner.facePrompt = "a calm face with short dark hair";
    v->state().saveFromEditor(runner);
    v->state().setQuality("standard");
    v->state().setAspect("1:1");
    // This is read after saving, when the new persona is the selected one. It names the project
    // the lock is told to hide, and the project that must be selected once the lock is open.
    const QString project = InfluencerRules::personaProject(*v->state().selectedPersona());

    PrefsActions& prefs = *f.view().findChild<PrefsActions*>();
    // The project is marked private before the passcode is set and the lock closed. So the lock
    // already covers it at the moment it closes.
    prefs.lock().setPrivate(project, true);
    run(prefs.lock().setPasscode(u"open sesame"_qs));
    prefs.lock().lock();
    StudioModel& model = f.view().model();
    // A different project is selected first, so the check below can tell whether the click
    // switched the selection. Had it opened the persona's project, this would no longer read
    // "Genel".
    model.setSelectedProject(u"Genel"_qs);

    auto* button = child<QPushButton>(v, "generateButton");
    click(button);
    // This lets work queued by the click run before the results are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(model.selectedProject(), u"Genel"_qs);
    EXPECT_EQ(v->state().runError(), InfluencerRuns::privateProjectText);
    // An empty queue shows that no job was submitted with the lock closed.
    EXPECT_TRUE(f.state().generation().genQueue().isEmpty());

    // Unlocked, the persona's project is used as before.
    f.state().privacy().setPassInput(u"open sesame"_qs);
    // The passcode is typed into the privacy state's input and then checked by tryUnlock, the same
    // path a user takes.
    run(prefs.lock().tryUnlock());
    ASSERT_TRUE(f.state().privacy().unlocked());
    // The line said the project is locked: it goes with the lock.
    EXPECT_FALSE(v->state().runError());
    EXPECT_FALSE(v->errorLine()->isVisible());
    click(button);
    // The test waits until a job exists and has stopped running, so the selection and the error
    // line are read after the run has finished.
    ASSERT_TRUE(waitUntil([&] {
        const QList<GenJob> jobs = f.state().generation().genQueue();
        return !jobs.isEmpty() && !jobs.first().isRunning();
    }));
    EXPECT_EQ(model.selectedProject(), project);
    EXPECT_FALSE(v->state().runError());
}

// A persona whose LoRA is marked NSFW: while the lock is closed, the LoRA is hidden and so not
// applied, and the persona is not made without it; unlocked, it is made with it.
TEST(InfluencerPrivate, APersonasHiddenLoraIsNeitherAppliedNorLeftOutWhileTheLockIsClosed) {
    freshStudioFiles();
    WindowFixture f;
    f.app->window().resize(1280, 900);
    f.app->window().show();
    run(f.view().autoStartEngineOnce());
    ASSERT_TRUE(waitUntil([&] { return f.view().engine().online(); }, 10000));
    QTemporaryDir files;
    const QString lora = QDir(files.path()).filePath("face_lora.safetensors");
    {
        QFile out(lora);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("weights");
    }
    // The engine's LoRA list is refreshed after the import so it contains the new file before the
    // studio opens.
    ASSERT_TRUE(run(f.view().engine().importLoRA(lora)));
    run(f.view().engine().refreshLoras());
    InfluencerView* v = openStudio(f.view());
    ASSERT_NE(v, nullptr);
    Persona runner = InfluencerRules::blankPersona(QString());
    runner.name = "Runner";
    runner.facePrompt = "a calm face with short dark hair";
    runner.loraFile = "face_lora.safetensors";
    runner.loraWeight = 0.8;
    v->state().saveFromEditor(runner);
    v->state().setQuality("standard");
    v->state().setAspect("1:1");

    // The LoRA is marked NSFW by file name before the lock closes. With the lock closed, that is
    // what hides it from the persona's run.
    WindowActions::call(f.context().actions.toggleNSFW, u"face_lora.safetensors"_qs);
    PrefsActions& prefs = *f.view().findChild<PrefsActions*>();
    run(prefs.lock().setPasscode(u"open sesame"_qs));
    prefs.lock().lock();
    // This file in the engine's data directory records the last generate request. It is removed
    // first, so any copy found later came from this test.
    const QString record = QDir(f.engine.dataDir()).filePath("last-generate.json");
    QFile::remove(record);

    auto* button = child<QPushButton>(v, "generateButton");
    click(button);
    QCoreApplication::processEvents();
    EXPECT_EQ(v->state().runError(), InfluencerRuns::privateLoraText);
    EXPECT_TRUE(f.state().generation().genQueue().isEmpty());
    // The record never appears, which shows no request went out with the LoRA left off.
    EXPECT_FALSE(QFile::exists(record));

    f.state().privacy().setPassInput(u"open sesame"_qs);
    run(prefs.lock().tryUnlock());
    ASSERT_TRUE(f.state().privacy().unlocked());
    EXPECT_FALSE(v->state().runError());
    click(button);
    ASSERT_TRUE(waitUntil([&] {
        const QList<GenJob> jobs = f.state().generation().genQueue();
        return !jobs.isEmpty() && !jobs.first().isRunning();
    }));
    QFile sent(record);
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    // After unlocking, the recorded request must carry exactly one LoRA, and it must be the
    // persona's file.
    const QJsonArray loras =
        QJsonDocument::fromJson(sent.readAll()).object().value("loras").toArray();
    ASSERT_EQ(loras.size(), 1);
    EXPECT_EQ(loras.first().toObject().value("file").toString(), "face_lora.safetensors");
}
