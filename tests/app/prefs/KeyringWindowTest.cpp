// The key count and the keys panel in the real window over the keyring itself (qtkeychain on
// the session's Secret Service, a key service name of the test's own), while a keyring service
// of the test's says whether the default keyring is locked: a locked keyring with no key of
// ours answers "no such item", like an open one.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "FakeSecretService.h"
#include "PrefsWindow.h"
#include "app/prefs/KeysPanel.h"
#include "app/prefs/PreferencesPanel.h"
#include "kit/KeychainKeyStore.h"

using namespace kelmora;

namespace {

// How long the keyring may take to answer on a busy machine. The waits are QTest's, which send
// the deferred deletes of each pass of the event loop at once: every keyring call ends anyway.
constexpr int kKeyringWaitMs = 15000;

}  // namespace

TEST(KeyringWindow, ALockedOrMissingKeyringIsNamedWithNoKeySaved) {
    if (!test::secretServiceRunning())
        GTEST_SKIP() << "No Secret Service on the session bus; run through scripts/test.";
    struct Case {
        const char* what;
        bool serviceRuns;
        bool locked;
        bool named;
    };
    const Case cases[] = {
        {"locked keyring", true, true, true},
        {"no keyring service", false, false, true},
        {"unlocked keyring", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeSecretService keyring;
        ASSERT_TRUE(keyring.registered());
        keyring.locked = c.locked;
        const QString bus = c.serviceRuns ? keyring.name() : test::nobodysKeyringName();
        test::PrefsWindow w(std::make_shared<KeychainKeyStore>(
            test::testKeyService(), KeychainKeyStore::defaultJobTimeout, KeyringState(bus)));

        // Preferences: the count, and the lock named under it (or not).
        w.open(LeftPanel::prefs);
        auto* prefs = w.panel<PreferencesPanel>();
        ASSERT_NE(prefs, nullptr);
        auto* count = prefs->findChild<QLabel*>(u"keyCount"_qs);
        auto* prefsHint = prefs->findChild<QLabel*>(u"keyringLocked"_qs);
        ASSERT_NE(prefsHint, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !count->text().isEmpty(); }, kKeyringWaitMs));
        EXPECT_EQ(count->text(), u"0/4 keys set"_qs);
        EXPECT_EQ(prefsHint->isVisible(), c.named);
        EXPECT_EQ(prefsHint->text(), PreferencesPanel::keyringLockedText());

        // The keys panel it opens says the same above its blocks.
        QTest::mouseClick(prefs->findChild<QPushButton*>(u"keysButton"_qs), Qt::LeftButton);
        w.settle();
        auto* keys = w.panel<KeysPanel>();
        ASSERT_NE(keys, nullptr);
        auto* keysHint = keys->findChild<QLabel*>(u"keyringLocked"_qs);
        ASSERT_NE(keysHint, nullptr);
        QWidget* bfl = keys->findChild<QWidget*>(u"keyBlock_bfl"_qs);
        if (c.named) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return keysHint->isVisible(); }, kKeyringWaitMs));
            EXPECT_TRUE(keysHint->text().startsWith(u"The keyring is locked or not running"_qs));
            EXPECT_FALSE(bfl->findChild<QWidget*>(u"storedBadge"_qs)->isVisible());
            continue;
        }
        // An open keyring: a key saved here shows its badge, and nothing names a lock.
        auto* field = bfl->findChild<QLineEdit*>(u"keyField"_qs);
        field->setFocus();
        QTest::keyClicks(field, u"bfl-key"_qs);
        QTest::mouseClick(bfl->findChild<QPushButton*>(u"saveButton"_qs), Qt::LeftButton);
        QWidget* badge = bfl->findChild<QWidget*>(u"storedBadge"_qs);
        EXPECT_TRUE(QTest::qWaitFor([&] { return badge->isVisible(); }, kKeyringWaitMs));
        EXPECT_FALSE(keysHint->isVisible());
        // Delete leaves the keyring as it was.
        QPushButton* remove = bfl->findChild<QPushButton*>(u"deleteButton"_qs);
        QTest::mouseClick(remove, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !badge->isVisible(); }, kKeyringWaitMs));
    }
}
