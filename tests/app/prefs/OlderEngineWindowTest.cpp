// The studio against an engine made before it learnt the list of projects its assistant server
// leaves out (the route answers 404): the private lock still works and nothing claims otherwise.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

#include "Coro.h"
#include "PrefsWindow.h"
#include "app/canvas/CanvasTopBar.h"
#include "app/prefs/PrivacyPanel.h"
#include "kit/AppPaths.h"

using namespace kelmora;
using test::run;

namespace olderengine {

const QString kHiddenRoute = QStringLiteral("/api/config/hidden-projects");

test::StandinEngine::Options withoutHiddenProjects() {
    test::StandinEngine::Options options;
    options.extraArgs = {QStringLiteral("--without-route"), kHiddenRoute};
    return options;
}

}  // namespace olderengine

using namespace olderengine;

TEST(OlderEngineWindow, WithoutTheHiddenProjectsRouteTheLockWorksAndNothingIsSaid) {
    test::PrefsWindow w(nullptr, withoutHiddenProjects());
    // The engine lacks the route, as an older engine does.
    QJsonObject ask;
    ask.insert(QStringLiteral("projects"), QJsonArray{QStringLiteral("Diary")});
    ASSERT_EQ(run(w.client().postError(kHiddenRoute, ask)), QStringLiteral("Not Found"));

    ASSERT_EQ(run(w.client().setOutputRoot(AppPaths::projectsRoot())), std::nullopt);
    StudioModel& model = w.model();
    model.setSelectedModelID(QStringLiteral("flux_2_klein_4b_q6p.ckpt"));
    for (const QString& name : {QStringLiteral("Diary"), QStringLiteral("Work")})
        QDir(AppPaths::projectsRoot()).mkpath(name);
    run(model.refresh());
    model.setSelectedProject(QStringLiteral("Diary"));
    model.setPrompt(QStringLiteral("a letter to my sister"));
    run(model.generate());
    ASSERT_EQ(model.lastError(), std::nullopt);
    ASSERT_TRUE(w.client().online());
    w.toasts->shown.clear();

    // Marked private, a password set, then locked from the panel: every step sends the list the
    // engine cannot take.
    w.prefs().lock().setPrivate(QStringLiteral("Diary"), true);
    run(w.prefs().lock().setPasscode(QStringLiteral("open sesame")));
    ASSERT_TRUE(w.state().privacy().unlocked());
    w.open(LeftPanel::privacy);
    auto* panel = w.panel<PrivacyPanel>();
    ASSERT_NE(panel, nullptr);
    auto* lock = panel->findChild<QPushButton*>(QStringLiteral("lockButton"));
    ASSERT_NE(lock, nullptr);
    QTest::mouseClick(lock, Qt::LeftButton);
    w.settle();
    run(model.refresh());
    w.settle();
    QTest::qWait(100);  // lets the refused calls come back
    w.settle();

    // The window hides the private project as it always does, stays connected and says
    // nothing about the refused calls.
    EXPECT_FALSE(w.state().privacy().unlocked());
    const QString shown = model.selectedProject();
    EXPECT_NE(shown, QStringLiteral("Diary"));
    auto* topBar = w.view().findChild<CanvasTopBar*>();
    ASSERT_NE(topBar, nullptr);
    EXPECT_EQ(topBar->projectButton()->text(), shown);
    for (const StoredGeneration& g : model.history()) EXPECT_NE(g.project, QStringLiteral("Diary"));
    EXPECT_TRUE(w.client().online());
    EXPECT_EQ(w.toasts->shown, QStringList{});
    EXPECT_EQ(model.lastError(), std::nullopt);

    // Work goes on: an image in the open project, and unlocking brings the private one back.
    model.setPrompt(QStringLiteral("a harbour at dusk"));
    run(model.generate());
    EXPECT_EQ(model.lastError(), std::nullopt);
    ASSERT_FALSE(model.history().isEmpty());
    EXPECT_EQ(model.history().first().project, shown);
    w.state().privacy().setPassInput(QStringLiteral("open sesame"));
    run(w.prefs().lock().tryUnlock());
    w.settle();
    EXPECT_TRUE(w.state().privacy().unlocked());
    EXPECT_TRUE(model.projects().contains(QStringLiteral("Diary")));
    EXPECT_EQ(w.toasts->shown, QStringList{});
}
