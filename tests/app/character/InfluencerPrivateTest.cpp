// The character studio and the private-projects lock: while the lock is closed the studio does
// not open a persona's private project (generating selects it, which would show its images).
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "StudioWindow.h"
#include "TestEnv.h"
#include "app/character/InfluencerRules.h"
#include "app/character/InfluencerRuns.h"
#include "app/generate/GenerationState.h"
#include "app/prefs/PrefsActions.h"

using namespace kelmora;
using namespace kelmora::test;

TEST(InfluencerPrivate, APersonasPrivateProjectStaysClosedWhileTheLockIs) {
    freshStudioFiles();
    WindowFixture f;
    f.app->window().resize(1280, 900);
    f.app->window().show();
    run(f.view().autoStartEngineOnce());
    ASSERT_TRUE(waitUntil([&] { return f.view().engine().online(); }, 10000));
    InfluencerView* v = openStudio(f.view());
    ASSERT_NE(v, nullptr);
    Persona runner = InfluencerRules::blankPersona(QString());
    runner.name = "Runner";
    runner.facePrompt = "a calm face with short dark hair";
    v->state().saveFromEditor(runner);
    v->state().setQuality("standard");
    v->state().setAspect("1:1");
    const QString project = InfluencerRules::personaProject(*v->state().selectedPersona());

    PrefsActions& prefs = *f.view().findChild<PrefsActions*>();
    prefs.lock().setPrivate(project, true);
    run(prefs.lock().setPasscode(u"open sesame"_qs));
    prefs.lock().lock();
    StudioModel& model = f.view().model();
    model.setSelectedProject(u"Genel"_qs);

    auto* button = child<QPushButton>(v, "generateButton");
    click(button);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.selectedProject(), u"Genel"_qs);
    EXPECT_EQ(v->state().runError(), InfluencerRuns::privateProjectText);
    EXPECT_TRUE(f.state().generation().genQueue().isEmpty());

    // Unlocked, the persona's project is used as before.
    f.state().privacy().setPassInput(u"open sesame"_qs);
    run(prefs.lock().tryUnlock());
    ASSERT_TRUE(f.state().privacy().unlocked());
    // The line said the project is locked: it goes with the lock.
    EXPECT_FALSE(v->state().runError());
    EXPECT_FALSE(v->errorLine()->isVisible());
    click(button);
    ASSERT_TRUE(waitUntil([&] {
        const QList<GenJob> jobs = f.state().generation().genQueue();
        return !jobs.isEmpty() && !jobs.first().isRunning();
    }));
    EXPECT_EQ(model.selectedProject(), project);
    EXPECT_FALSE(v->state().runError());
}
