// The character studio's error line in the real window tells only of the studio's own work: a
// failure elsewhere in the window (a key the keyring refused in the Keys panel) stays where that
// panel's own messages go, and does not come back when the studio's own refusal clears.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "Coro.h"
#include "StudioWindow.h"
#include "TestEnv.h"
#include "app/character/InfluencerRules.h"
#include "app/character/InfluencerRuns.h"
#include "app/generate/PromptBar.h"
#include "app/prefs/KeysPanel.h"
#include "tests/app/prefs/PrefsWindow.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// Saves a key in the Keys panel while the keyring refuses every change.
void saveKeyTheKeyringRefuses(PrefsWindow& w) {
    w.keys->refuse = true;
    w.open(LeftPanel::keys);
    auto* panel = w.panel<KeysPanel>();
    ASSERT_NE(panel, nullptr);
    auto* block = panel->findChild<QWidget*>(QStringLiteral("keyBlock_google"));
    ASSERT_NE(block, nullptr);
    auto* field = block->findChild<QLineEdit*>(QStringLiteral("keyField"));
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("sk-typed"));
    QTest::mouseClick(block->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return w.model().lastError().has_value(); }));
    ASSERT_EQ(w.model().lastError(), PrefsActions::keySaveFailedText);
}

}  // namespace

TEST(PersonaErrorLine, AKeyringFailureNeverShowsInTheStudioNorComesBackAfterItsOwnRefusal) {
    freshStudioFiles();
    QSettings().setValue(QStringLiteral("coach_persona"), true);
    PrefsWindow w;
    run(w.view().autoStartEngineOnce());
    ASSERT_TRUE(waitUntil([&] { return w.client().online(); }, 10000));
    // An installed model for "Pick the most realistic" to offer.
    const QString installed = QStringLiteral("z_image_turbo_1.0_q6p.ckpt");
    ASSERT_FALSE(run(w.client().downloadDTModel(installed)));
    ASSERT_TRUE(waitUntil([&] {
        run(w.client().refreshDTModels());
        return InfluencerRules::isInstalled(installed, w.client().dtModels());
    }));
    saveKeyTheKeyringRefuses(w);

    // The prompt bar is where the window shows the studio model's last error.
    auto* promptError = w.view().findChild<PromptBar*>()->findChild<QLabel*>(u"lastError"_qs);
    ASSERT_NE(promptError, nullptr);
    EXPECT_EQ(promptError->text(), PrefsActions::keySaveFailedText);

    InfluencerView* v = openStudio(w.view());
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->errorLine()->isHidden()) << v->errorLine()->text().toStdString();

    // The studio's own refusal: the persona's model is not installed.
    Persona p = *v->state().selectedPersona();
    p.modelCkpt = QStringLiteral("not_here.ckpt");
    v->state().store().update(p);
    QCoreApplication::processEvents();
    click(v->findChild<QWidget*>(u"generateButton"_qs));
    ASSERT_TRUE(waitUntil([&] { return v->errorLine()->isVisible(); }));
    EXPECT_EQ(v->errorLine()->text(), InfluencerRuns::notInstalledText);

    // Picking an installed model takes the refusal away; nothing of the Keys panel comes back.
    auto* realistic = v->findChild<QPushButton*>(u"pickRealistic"_qs);
    ASSERT_TRUE(realistic && realistic->isVisible());
    click(realistic);
    EXPECT_TRUE(v->errorLine()->isHidden()) << v->errorLine()->text().toStdString();
    EXPECT_EQ(w.model().lastError(), PrefsActions::keySaveFailedText);
}
