// How often the API keys panel and the Preferences key count ask the keyring, in the real
// window over a key store that counts the questions and can hold its answers: each question may
// mean a round trip to the system keyring, or even an unlock prompt.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "PrefsWindow.h"
#include "TestEnv.h"
#include "app/generate/GenerateControl.h"
#include "app/prefs/CloudProviders.h"
#include "app/prefs/KeysPanel.h"
#include "app/prefs/PreferencesPanel.h"
#include "app/window/LeftModule.h"
#include "app/window/LeftPanelHost.h"

using namespace kelmora;

namespace {

// The keys the store holds for every case: two keys, an item holding no text, and one missing.
void storeKeysOfEveryKind(test::RefusingKeyStore& keys) {
    keys.setKeyNow(u"bfl-key"_qs, u"bfl"_qs);
    keys.setKeyNow(u"grok-key"_qs, u"grok"_qs);
    keys.empty = {u"openai"_qs};
}

// What the panel shows of each provider: its badge and its Delete button, in table order, and
// the note of a keyring that cannot be read.
struct KeysShown {
    QStringList badges;
    QStringList deletes;
    bool lockNamed = false;
    bool operator==(const KeysShown&) const = default;
};

KeysShown keysShown(KeysPanel* panel) {
    KeysShown shown;
    for (const CloudProvider& p : cloudProviders()) {
        auto* block = panel->findChild<QWidget*>(u"keyBlock_"_qs + p.id);
        if (!block->findChild<QWidget*>(u"storedBadge"_qs)->isHidden()) shown.badges << p.id;
        if (!block->findChild<QPushButton*>(u"deleteButton"_qs)->isHidden()) shown.deletes << p.id;
    }
    shown.lockNamed = !panel->findChild<QLabel*>(u"keyringLocked"_qs)->isHidden();
    return shown;
}

std::ostream& operator<<(std::ostream& out, const KeysShown& s) {
    return out << "badges " << s.badges.join(u',').toStdString() << ", delete "
               << s.deletes.join(u',').toStdString() << (s.lockNamed ? ", lock named" : "");
}

// Each provider's key was asked about `times` times.
void expectAskedPerProvider(const test::RefusingKeyStore& keys, int times) {
    for (const CloudProvider& p : cloudProviders())
        EXPECT_EQ(keys.asked.value(p.id), times) << p.id.toStdString();
}

// Lets any question still to come reach the store.
void settleKeyring(test::PrefsWindow& w) {
    for (int i = 0; i < 5; ++i) w.settle();
}

}  // namespace

TEST(KeysPanelWindow, EachOpeningAsksTheKeyringOnceAndShowsItsAnswerForEveryKey) {
    enum class Answer { atOnce, late, afterTheColumnCloses };
    struct Case {
        const char* what;
        bool locked;
        // First opened from a shut column, which slides in (else chosen in the open column).
        bool slidesIn;
        Answer answer;
    };
    const Case cases[] = {
        {"open keyring, answered at once", false, false, Answer::atOnce},
        {"open keyring, answered late", false, false, Answer::late},
        {"open keyring, column sliding in, answered late", false, true, Answer::late},
        {"open keyring, answered after the column closed", false, false,
         Answer::afterTheColumnCloses},
        {"locked keyring, answered at once", true, false, Answer::atOnce},
        {"locked keyring, column sliding in, answered at once", true, true, Answer::atOnce},
        {"locked keyring, answered late", true, false, Answer::late},
        {"locked keyring, answered after the column closed", true, false,
         Answer::afterTheColumnCloses},
    };
    const KeysShown open{{u"grok"_qs, u"bfl"_qs}, {u"grok"_qs, u"bfl"_qs}, false};
    const KeysShown locked{{}, {}, true};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::PrefsWindow w;
        storeKeysOfEveryKind(*w.keys);
        w.keys->locked = c.locked;
        w.keys->hold = c.answer != Answer::atOnce;
        const KeysShown expected = c.locked ? locked : open;
        // The column slides as on screen, showing a picture of the panel meanwhile.
        LeftPanelHost* host = w.view().leftModule()->panelHost();
        auto slide = [&](bool open) {
            w.state().workspace().setShowLeftPanel(open);
            EXPECT_TRUE(host->isAnimating());
            EXPECT_TRUE(test::waitUntil([&] { return !host->isAnimating(); }));
        };

        if (c.slidesIn) {
            w.state().workspace().setShowLeftPanel(false);
            w.settle();
            w.state().workspace().setLeftPanel(LeftPanel::keys);
            slide(true);
        } else {
            w.open(LeftPanel::keys);
        }
        auto* panel = w.panel<KeysPanel>();
        ASSERT_NE(panel, nullptr);
        if (c.answer != Answer::atOnce) {
            settleKeyring(w);
            // One question waits, and nothing is claimed before its answer.
            EXPECT_EQ(w.keys->waiting(), 1);
            EXPECT_EQ(keysShown(panel), KeysShown{});
        }
        int openings = 1;
        if (c.answer == Answer::afterTheColumnCloses) {
            slide(false);
            EXPECT_FALSE(panel->isVisible());
            w.keys->answerHeld();
            settleKeyring(w);
            slide(true);
            ASSERT_EQ(w.panel<KeysPanel>(), panel);
            ++openings;
        } else {
            w.keys->answerHeld();
        }
        EXPECT_TRUE(test::waitUntil([&] { return keysShown(panel) == expected; }));
        settleKeyring(w);
        EXPECT_EQ(keysShown(panel), expected);
        expectAskedPerProvider(*w.keys, openings);
    }
}

TEST(KeysPanelWindow, SavingAKeyAsksOnceAndTheHiddenPreferencesCountWhenTheyShowAgain) {
    test::PrefsWindow w;
    storeKeysOfEveryKind(*w.keys);
    w.open(LeftPanel::prefs);
    auto* prefs = w.panel<PreferencesPanel>();
    ASSERT_NE(prefs, nullptr);
    auto* count = prefs->findChild<QLabel*>(u"keyCount"_qs);
    EXPECT_TRUE(test::waitUntil([&] { return count->text() == u"2/4 keys set"_qs; }));
    QTest::mouseClick(prefs->findChild<QPushButton*>(u"keysButton"_qs), Qt::LeftButton);
    w.settle();
    auto* panel = w.panel<KeysPanel>();
    ASSERT_NE(panel, nullptr);
    auto* google = panel->findChild<QWidget*>(u"keyBlock_google"_qs);
    QWidget* badge = google->findChild<QWidget*>(u"storedBadge"_qs);
    EXPECT_TRUE(test::waitUntil([&] { return !keysShown(panel).badges.isEmpty(); }));
    settleKeyring(w);
    w.keys->asked.clear();

    auto* field = google->findChild<QLineEdit*>(u"keyField"_qs);
    field->setFocus();
    QTest::keyClicks(field, u"google-key"_qs);
    QTest::mouseClick(google->findChild<QPushButton*>(u"saveButton"_qs), Qt::LeftButton);
    EXPECT_TRUE(test::waitUntil([&] { return badge->isVisible(); }));
    settleKeyring(w);
    expectAskedPerProvider(*w.keys, 1);

    w.open(LeftPanel::prefs);
    EXPECT_TRUE(test::waitUntil([&] { return count->text() == u"3/4 keys set"_qs; }));
    settleKeyring(w);
    expectAskedPerProvider(*w.keys, 2);
}

// The Generate button asks again whether the chosen cloud model's key is stored as soon as a key
// is saved or deleted in the panel, not on the next change of panel.
TEST(KeysPanelWindow, GenerateFollowsAKeySavedOrDeletedInThePanel) {
    test::PrefsWindow w;
    w.model().setPrompt(u"a lighthouse at dusk"_qs);
    w.model().setSelectedModelID(u"flux-2-pro"_qs);
    w.open(LeftPanel::keys);
    auto* generate = w.view().findChild<GenerateButton*>();
    ASSERT_NE(generate, nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return !generate->isEnabled(); }));
    auto* panel = w.panel<KeysPanel>();
    ASSERT_NE(panel, nullptr);
    auto* bfl = panel->findChild<QWidget*>(u"keyBlock_bfl"_qs);

    auto* field = bfl->findChild<QLineEdit*>(u"keyField"_qs);
    field->setFocus();
    QTest::keyClicks(field, u"bfl-key"_qs);
    QTest::mouseClick(bfl->findChild<QPushButton*>(u"saveButton"_qs), Qt::LeftButton);
    EXPECT_TRUE(test::waitUntil([&] { return generate->isEnabled(); }));

    auto* remove = bfl->findChild<QPushButton*>(u"deleteButton"_qs);
    ASSERT_TRUE(test::waitUntil([&] { return remove->isVisible(); }));
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_TRUE(test::waitUntil([&] { return !generate->isEnabled(); }));
    EXPECT_EQ(w.state().workspace().leftPanel(), LeftPanel::keys);
}
