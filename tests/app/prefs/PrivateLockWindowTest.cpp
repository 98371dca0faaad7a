// The private-projects lock in the real window, beyond its panel's faces: what closing it takes
// off the screen, the wait while a password is made or checked, what the engine's listings show
// an assistant, the NSFW card, and the key count on a locked keyring.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include <qcoro/qcoronetworkreply.h>

#include "Coro.h"
#include "LayoutChecks.h"
#include "PrefsWindow.h"
#include "app/canvas/CanvasTopBar.h"
#include "app/generate/GenQueue.h"
#include "app/generate/GenerationRun.h"
#include "app/generate/LoraSelection.h"
#include "app/generate/PromptBar.h"
#include "app/generate/PromptField.h"
#include "app/prefs/PreferencesPanel.h"
#include "app/prefs/PrivacyPanel.h"
#include "app/shell/MCPSetup.h"
#include "kit/ProjectName.h"

using namespace kelmora;
using test::run;

namespace lockwindow {

void waitFor(const std::function<bool()>& done, int rounds = 500) {
    for (int i = 0; i < rounds && !done(); ++i) QTest::qWait(10);
}

struct Reply {
    int status = 0;
    QJsonObject body;
};

QCoro::Task<Reply> fetchJson(QUrl url) {
    QNetworkAccessManager nam;
    QNetworkReply* reply = co_await nam.get(QNetworkRequest(url));
    Reply out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
              QJsonDocument::fromJson(reply->readAll()).object()};
    reply->deleteLater();
    co_return out;
}

QStringList names(const QJsonArray& array) {
    QStringList out;
    for (const QJsonValue& v : array) out.append(v.toString());
    return out;
}

// Projects made as folders and read back by the studio model; the engine writes into the same
// projects root, with a model it runs.
void makeProjects(test::PrefsWindow& w, const QStringList& projects) {
    ASSERT_EQ(run(w.client().setOutputRoot(AppPaths::projectsRoot())), std::nullopt);
    w.model().setSelectedModelID(u"flux_2_klein_4b_q6p.ckpt"_qs);
    for (const QString& name : projects) QDir(AppPaths::projectsRoot()).mkpath(name);
    run(w.model().refresh());
}

// Sets the password through the lock and waits for the worker that makes its verifier.
void setPassword(test::PrefsWindow& w) {
    run(w.prefs().lock().setPasscode(u"open sesame"_qs));
    ASSERT_TRUE(w.state().privacy().unlocked());
}

}  // namespace lockwindow

using namespace lockwindow;

TEST(PrivateLockWindow, LockingLeavesAPrivateProjectAndTakesItsPromptsOffTheQueueUntilUnlocked) {
    struct Case {
        QStringList projects;
        QStringList marked;
        QString shownAfter;
    };
    const QList<Case> cases{
        // The first project still listed takes over.
        {{u"Diary"_qs, u"Work"_qs}, {u"Diary"_qs, ProjectName::defaultName}, u"Work"_qs},
        // Nothing left to list: the default project, under a fresh name when it is private too.
        {{u"Diary"_qs},
         {u"Diary"_qs, ProjectName::defaultName},
         ProjectName::defaultName + u" 2"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shownAfter.toStdString());
        test::PrefsWindow w;
        makeProjects(w, c.projects);
        StudioModel& model = w.model();
        const GenQueue queue = GenQueue::forWindow(w.context());

        // An image and a queued prompt in the private project, a prompt in another one.
        model.setSelectedProject(u"Diary"_qs);
        model.setPrompt(u"a letter to my sister"_qs);
        run(model.generate());
        run(model.refresh());
        ASSERT_FALSE(model.history().isEmpty());
        const QUuid secret = queue.enqueueJob(u"a letter to my sister"_qs);
        model.setSelectedProject(u"Elsewhere"_qs);
        const QUuid open = queue.enqueueJob(u"a harbour at dusk"_qs);
        model.setSelectedProject(u"Diary"_qs);
        run(model.refresh());

        for (const QString& name : c.marked) w.prefs().lock().setPrivate(name, true);
        setPassword(w);
        w.open(LeftPanel::privacy);
        auto* panel = w.panel<PrivacyPanel>();
        ASSERT_NE(panel, nullptr);
        QTest::mouseClick(panel->findChild<QPushButton*>(u"lockButton"_qs), Qt::LeftButton);
        w.settle();
        run(model.refresh());
        w.settle();

        EXPECT_EQ(model.selectedProject(), c.shownAfter);
        for (const StoredGeneration& g : model.history()) EXPECT_NE(g.project, u"Diary"_qs);
        auto* topBar = w.view().findChild<CanvasTopBar*>();
        ASSERT_NE(topBar, nullptr);
        EXPECT_EQ(topBar->projectButton()->text(), c.shownAfter);
        QStringList labels;
        for (const GenJob& job : w.state().generation().genQueue()) {
            if (job.id == secret) {
                EXPECT_EQ(job.label, PrefsActions::privateJobLabel);
            }
            if (job.id == open) {
                EXPECT_EQ(job.label, u"a harbour at dusk"_qs);
            }
            labels << job.label;
        }
        EXPECT_FALSE(labels.join(u'\n').contains(u"sister"_qs));

        // Unlocked, the card reads its prompt again.
        w.prefs().lock().unlockAuthenticated();
        w.settle();
        for (const GenJob& job : w.state().generation().genQueue())
            if (job.id == secret) {
                EXPECT_EQ(job.label, u"a letter to my sister"_qs);
            }
        for (const QString& name : c.projects + QStringList{ProjectName::defaultName})
            QDir(AppPaths::projectsRoot() + u'/' + name).removeRecursively();
    }
}

// The composer's prompts typed in a private project leave with it when the lock closes: the
// composer shows again what it held before that project (typed elsewhere, so nothing of it is
// lost), and the private prompts come back when the project is chosen again once unlocked. A
// prompt brought in from another project and left untouched stays where it is.
TEST(PrivateLockWindow, LockingTakesPrivatePromptsOutOfTheComposerUntilTheProjectIsBack) {
    test::PrefsWindow w;
    makeProjects(w, {u"Diary"_qs, u"Work"_qs});
    StudioModel& model = w.model();
    w.prefs().lock().setPrivate(u"Diary"_qs, true);
    setPassword(w);
    w.state().workspace().setShowHome(false);
    w.settle();
    auto* bar = w.view().findChild<PromptBar*>();
    ASSERT_NE(bar, nullptr);
    const auto typeInto = [&](PromptField* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
        w.settle();
    };
    const auto lockNow = [&] {
        w.open(LeftPanel::privacy);
        auto* panel = w.panel<PrivacyPanel>();
        ASSERT_NE(panel, nullptr);
        QTest::mouseClick(panel->findChild<QPushButton*>(u"lockButton"_qs), Qt::LeftButton);
        w.settle();
    };
    const auto unlockNow = [&] {
        w.prefs().lock().unlockAuthenticated();
        w.settle();
    };

    model.setSelectedProject(u"Work"_qs);
    typeInto(bar->promptField(), u"a harbour at dusk"_qs);
    model.setSelectedProject(u"Diary"_qs);
    w.settle();
    typeInto(bar->promptField(), u"a letter to my sister"_qs);
    model.setNegativePrompt(u"no names"_qs);

    lockNow();
    EXPECT_NE(model.selectedProject(), u"Diary"_qs);
    EXPECT_EQ(bar->promptField()->text(), u"a harbour at dusk"_qs);
    EXPECT_EQ(model.negativePrompt(), QString());

    // Unlocked and back in the private project: its prompts are there again.
    unlockNow();
    model.setSelectedProject(u"Diary"_qs);
    w.settle();
    EXPECT_EQ(bar->promptField()->text(), u"a letter to my sister"_qs);
    EXPECT_EQ(model.negativePrompt(), u"no names"_qs);

    // Typed over after the lock: what was typed then is never replaced on the way back.
    lockNow();
    unlockNow();
    typeInto(bar->promptField(), u"a market street"_qs);
    model.setSelectedProject(u"Diary"_qs);
    w.settle();
    EXPECT_EQ(bar->promptField()->text(), u"a market street"_qs);

    // Brought in from another project and untouched: the lock leaves it.
    lockNow();
    EXPECT_EQ(bar->promptField()->text(), u"a market street"_qs);
    for (const QString& name : {u"Diary"_qs, u"Work"_qs, ProjectName::defaultName})
        QDir(AppPaths::projectsRoot() + u'/' + name).removeRecursively();
}

// The lock closes while a run of three images goes in a private project, right after its first
// image: the window moves to another project, and the run stops there rather than making the
// rest in that project with its words. The boosted run's end leaves the composer's words (the
// other project's) as they are, so the private prompt never shows while locked; the words the
// private project gets back are the ones typed, not the boost's.
TEST(PrivateLockWindow, LockingDuringAPrivateRunStopsItAndKeepsItsPromptsOut) {
    test::PrefsWindow w;
    makeProjects(w, {u"Diary"_qs, u"Work"_qs});
    StudioModel& model = w.model();
    w.prefs().lock().setPrivate(u"Diary"_qs, true);
    setPassword(w);
    model.setSelectedProject(u"Work"_qs);
    w.settle();
    model.setPrompt(u"a harbour at dusk"_qs);
    model.setSelectedProject(u"Diary"_qs);
    w.settle();
    model.setPrompt(u"a letter to my sister"_qs);
    model.setNegativePrompt(u"no names"_qs);
    w.state().settings().setPhotorealBoost(true);
    w.state().generation().setBatch(3);

    GenerationState& generation = w.state().generation();
    const QMetaObject::Connection locking =
        QObject::connect(&generation, &GenerationState::genQueueChanged, [&] {
            for (const GenJob& job : generation.genQueue())
                if (job.status == GenJob::Status::done && w.state().privacy().unlocked())
                    w.prefs().lock().lock();
        });
    WindowActions::call(w.context().actions.runGenerate);
    ASSERT_TRUE(test::waitUntil([&] { return !generation.generateArmed(); }, 30000));
    QObject::disconnect(locking);
    w.settle();

    const auto images = [](const QString& project) {
        return QDir(AppPaths::projectsRoot() + u'/' + project)
            .entryList({u"*.png"_qs}, QDir::Files)
            .size();
    };
    EXPECT_EQ(images(u"Diary"_qs), 1);
    EXPECT_EQ(images(u"Work"_qs), 0);
    EXPECT_EQ(images(ProjectName::defaultName), 0);
    EXPECT_NE(model.selectedProject(), u"Diary"_qs);
    // The images not made are told of: the job cards alone say only "Done".
    EXPECT_TRUE(w.toasts->shown.contains(GenerationRun::lockedBatchText(1, 3)));
    EXPECT_EQ(GenerationRun::lockedBatchText(1, 3),
              u"Private project locked: 1 of 3 images made, the rest not started."_qs);
    EXPECT_EQ(model.prompt(), u"a harbour at dusk"_qs);
    EXPECT_EQ(model.negativePrompt(), QString());

    // Back in the private project once unlocked: its words as they were typed, not the boost's.
    w.prefs().lock().unlockAuthenticated();
    w.settle();
    model.setSelectedProject(u"Diary"_qs);
    w.settle();
    EXPECT_EQ(model.prompt(), u"a letter to my sister"_qs);
    EXPECT_EQ(model.negativePrompt(), u"no names"_qs);
    for (const QString& name : {u"Diary"_qs, u"Work"_qs, ProjectName::defaultName})
        QDir(AppPaths::projectsRoot() + u'/' + name).removeRecursively();
}

TEST(PrivateLockWindow, AWindowStartingLockedNeverShowsAPrivateDefaultProject) {
    QSettings().clear();
    QDir(AppPaths::projectsRoot()).mkpath(u"Work"_qs);
    // A password from an earlier session, and the default project marked private.
    QSettings().setValue(u"privatePassHash"_qs, PrivateProjectsLock::makeVerifier(u"abcd"_qs));
    QSettings().setValue(u"privateProjects"_qs, QStringList{ProjectName::defaultName});
    test::WindowFixture w;
    StudioModel& model = w.view().model();
    ASSERT_TRUE(w.state().privateLocked());
    run(model.refresh());
    QCoreApplication::processEvents();
    EXPECT_EQ(model.selectedProject(), u"Work"_qs);
    QDir(AppPaths::projectsRoot() + u"/Work"_qs).removeRecursively();
    QSettings().clear();
}

TEST(PrivateLockWindow, SettingAndCheckingThePasswordShowTheWorkAtOnce) {
    test::PrefsWindow w;
    w.open(LeftPanel::privacy);
    auto* panel = w.panel<PrivacyPanel>();
    ASSERT_NE(panel, nullptr);
    auto* setField = panel->findChild<QLineEdit*>(u"passSetInput"_qs);
    auto* setButton = panel->findChild<QPushButton*>(u"setPasswordButton"_qs);
    QTest::keyClicks(setField, u"open sesame"_qs);
    QTest::mouseClick(setButton, Qt::LeftButton);
    // The click returns at once, with the button saying why nothing opened yet.
    EXPECT_EQ(setButton->text(), u"Setting password…"_qs);
    EXPECT_FALSE(setButton->isEnabled());
    EXPECT_FALSE(w.state().privacy().unlocked());
    waitFor([&] { return w.state().privacy().unlocked(); });
    EXPECT_TRUE(w.state().privacy().unlocked());

    w.prefs().lock().lock();
    w.settle();
    auto* passField = panel->findChild<QLineEdit*>(u"passInput"_qs);
    auto* unlock = panel->findChild<QPushButton*>(u"unlockButton"_qs);
    QTest::keyClicks(passField, u"open sesame"_qs);
    QTest::mouseClick(unlock, Qt::LeftButton);
    EXPECT_EQ(unlock->text(), u"Unlocking…"_qs);
    EXPECT_FALSE(unlock->isEnabled());
    // Return while the check runs starts no second one.
    QTest::keyClick(passField, Qt::Key_Return);
    waitFor([&] { return w.state().privacy().unlocked(); });
    EXPECT_TRUE(w.state().privacy().unlocked());
    EXPECT_EQ(unlock->text(), u"Unlock"_qs);
    EXPECT_TRUE(unlock->isEnabled());
    EXPECT_EQ(setButton->text(), u"Set password"_qs);
}

TEST(PrivateLockWindow, AssistantsNeverSeePrivateProjectsWhileAPasswordIsSet) {
    test::PrefsWindow w;
    makeProjects(w, {u"Diary"_qs, u"Work"_qs});
    StudioModel& model = w.model();
    model.setSelectedProject(u"Diary"_qs);
    model.setPrompt(u"a letter to my sister"_qs);
    run(model.generate());
    model.setSelectedProject(u"Work"_qs);

    const QUrl projects(w.engine.baseUrl() + u"/api/projects"_qs);
    const QUrl diary(w.engine.baseUrl() + u"/api/projects/images?project=Diary"_qs);
    auto listed = [&] { return names(run(fetchJson(projects)).body[u"projects"_qs].toArray()); };
    // Marked private without a password: nothing is hidden, from the window or an assistant.
    w.prefs().lock().setPrivate(u"Diary"_qs, true);
    waitFor([&] { return listed().contains(u"Diary"_qs); }, 50);
    EXPECT_TRUE(listed().contains(u"Diary"_qs));
    EXPECT_EQ(run(fetchJson(diary)).status, 200);

    // With a password, open or closed, the listings leave it out.
    setPassword(w);
    waitFor([&] { return !listed().contains(u"Diary"_qs); });
    EXPECT_FALSE(listed().contains(u"Diary"_qs));
    EXPECT_TRUE(listed().contains(u"Work"_qs));
    w.prefs().lock().lock();
    const Reply images = run(fetchJson(diary));
    EXPECT_EQ(images.status, 404);
    EXPECT_FALSE(QJsonDocument(images.body).toJson().contains("sister"));

    // Removing the password shows it again.
    w.prefs().lock().removePasscode();
    waitFor([&] { return listed().contains(u"Diary"_qs); });
    EXPECT_TRUE(listed().contains(u"Diary"_qs));
    EXPECT_EQ(run(fetchJson(diary)).status, 200);
}

TEST(PrivateLockWindow, TheNsfwCardSelectsTogglesAndAddsModels) {
    test::PrefsWindow w;
    QTemporaryDir files;
    for (const char* name : {"grain_xl.safetensors", "boudoir.safetensors"}) {
        QFile f(files.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("weights");
    }
    ASSERT_TRUE(run(w.client().importLoRA(files.filePath(u"grain_xl.safetensors"_qs))));
    ASSERT_TRUE(run(w.client().importLoRA(files.filePath(u"boudoir.safetensors"_qs))));
    run(w.client().refreshLoras());
    run(w.client().refreshDTModels());
    w.open(LeftPanel::privacy);
    auto* panel = w.panel<PrivacyPanel>();
    ASSERT_NE(panel, nullptr);
    auto* card = panel->findChild<QWidget*>(u"nsfwCard"_qs);
    ASSERT_NE(card, nullptr);
    auto shown = [&](const QString& name) {
        QList<QWidget*> out;
        for (QWidget* row : card->findChildren<QWidget*>(name))
            if (row->isVisible()) out.append(row);
        return out;
    };
    EXPECT_TRUE(shown(u"markedLora"_qs).isEmpty());

    // "Add Model..." lists what is not marked yet; choosing a LoRA moves it into the card.
    auto* add = card->findChild<QPushButton*>(u"addModelMenu"_qs);
    ASSERT_NE(add, nullptr);
    ASSERT_NE(add->menu(), nullptr);
    QAction* boudoir = nullptr;
    for (QAction* a : add->menu()->actions())
        if (a->text() == u"boudoir.safetensors"_qs) boudoir = a;
    ASSERT_NE(boudoir, nullptr);
    boudoir->trigger();
    w.settle();
    EXPECT_TRUE(w.state().library().nsfwModels().contains(u"boudoir.safetensors"_qs));
    QList<QWidget*> rows = shown(u"markedLora"_qs);
    ASSERT_EQ(rows.size(), 1);
    // The card's rows show whole in the smallest window.
    const QStringList cut = test::layout::clipped(panel);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
    EXPECT_EQ(rows[0]->findChild<QLabel*>(u"name"_qs)->text(), u"boudoir.safetensors"_qs);

    // On adds it to the generation settings, then Off takes it out.
    auto toggle = [&] {
        for (QPushButton* b : shown(u"markedLora"_qs)[0]->findChildren<QPushButton*>())
            if (b->text() == u"On"_qs || b->text() == u"Off"_qs) return b;
        return static_cast<QPushButton*>(nullptr);
    };
    ASSERT_NE(toggle(), nullptr);
    EXPECT_EQ(toggle()->text(), u"On"_qs);
    QTest::mouseClick(toggle(), Qt::LeftButton);
    w.settle();
    EXPECT_TRUE(LoraSelection::isLoraOn(w.model(), u"boudoir.safetensors"_qs));
    EXPECT_EQ(toggle()->text(), u"Off"_qs);
    QTest::mouseClick(toggle(), Qt::LeftButton);
    w.settle();
    EXPECT_FALSE(LoraSelection::isLoraOn(w.model(), u"boudoir.safetensors"_qs));

    // A marked downloaded checkpoint gets a row whose Select makes it the model.
    const QList<DTModel> models = w.client().dtModels();
    const auto downloaded =
        std::find_if(models.begin(), models.end(), [](const DTModel& m) { return m.downloaded; });
    if (downloaded != models.end()) {
        const QString ckpt = downloaded->ckpt;
        WindowActions::call(w.context().actions.toggleNSFW, ckpt);
        w.settle();
        const QList<QWidget*> checkpoints = shown(u"markedCheckpoint"_qs);
        ASSERT_EQ(checkpoints.size(), 1);
        QPushButton* select = nullptr;
        for (QPushButton* b : checkpoints[0]->findChildren<QPushButton*>())
            if (b->text() == u"Select"_qs) select = b;
        ASSERT_NE(select, nullptr);
        QTest::mouseClick(select, Qt::LeftButton);
        EXPECT_EQ(w.model().selectedModelID(), ckpt);
    }

    // The red shield takes the LoRA back out of the category.
    QPushButton* shield = shown(u"markedLora"_qs)[0]->findChild<QPushButton*>(u"unmarkButton"_qs);
    ASSERT_NE(shield, nullptr);
    QTest::mouseClick(shield, Qt::LeftButton);
    w.settle();
    EXPECT_FALSE(w.state().library().nsfwModels().contains(u"boudoir.safetensors"_qs));
    EXPECT_TRUE(shown(u"markedLora"_qs).isEmpty());
}

TEST(PrivateLockWindow, ALockedKeyringIsNamedUnderTheKeyCount) {
    test::PrefsWindow w;
    w.keys->setKeyNow(u"stored"_qs, u"bfl"_qs);
    w.keys->locked = true;
    w.open(LeftPanel::prefs);
    auto* panel = w.panel<PreferencesPanel>();
    ASSERT_NE(panel, nullptr);
    auto* hint = panel->findChild<QLabel*>(u"keyringLocked"_qs);
    ASSERT_NE(hint, nullptr);
    waitFor([&] { return hint->isVisible(); }, 100);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), PreferencesPanel::keyringLockedText());

    // Once the keyring answers, the count is real and the hint goes.
    w.keys->locked = false;
    w.open(LeftPanel::keys);
    w.open(LeftPanel::prefs);
    waitFor([&] { return !hint->isVisible(); }, 100);
    EXPECT_FALSE(hint->isVisible());
    EXPECT_EQ(panel->findChild<QLabel*>(u"keyCount"_qs)->text(), u"1/4 keys set"_qs);
}

TEST(PrivateLockWindow, TheAssistantCardsNameOnlyWhatConnectWrites) {
    test::PrefsWindow w;
    w.open(LeftPanel::prefs);
    auto* panel = w.panel<PreferencesPanel>();
    ASSERT_NE(panel, nullptr);
    QStringList texts;
    for (QLabel* label : panel->findChildren<QLabel*>()) texts << label->text();
    const QString all = texts.join(u'\n');
    // Every assistant named has a row with a Connect button; no other is named.
    const QList<MCPSetup::Client> clients = MCPSetup::clients();
    for (const MCPSetup::Client& client : clients) {
        EXPECT_NE(panel->findChild<QWidget*>(u"clientRow_"_qs + client.id), nullptr);
        EXPECT_TRUE(
            PreferencesPanel::definitionText().contains(QFileInfo(client.configPath).fileName()));
    }
    EXPECT_FALSE(all.contains(u"Claude Code"_qs));
    // Connect never writes ~/.claude.json, so no card names it.
    EXPECT_FALSE(all.contains(u".claude.json"_qs));
    EXPECT_FALSE(PreferencesPanel::definitionText().contains(u".claude.json"_qs));
}
