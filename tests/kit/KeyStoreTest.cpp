#include <gtest/gtest.h>

#include <QProcess>
#include <QUuid>

#include "Coro.h"
#include "FakeSecretService.h"
#include "kit/InMemoryKeyStore.h"
#include "kit/KeychainKeyStore.h"
#include "kit/KeyringState.h"

using namespace kelmora;
using kelmora::test::run;

TEST(InMemoryKeyStore, KeepsKeysAsGivenAndEmptyRemoves) {
    InMemoryKeyStore store;
    EXPECT_EQ(run(store.key("bfl")), std::nullopt);

    EXPECT_TRUE(run(store.setKey(QString("  k-1 \n"), "bfl")));
    EXPECT_EQ(run(store.key("bfl")), QString("  k-1 \n"));
    EXPECT_EQ(run(store.key("openai")), std::nullopt);

    EXPECT_TRUE(run(store.setKey(QString(""), "bfl")));
    EXPECT_EQ(run(store.key("bfl")), std::nullopt);

    store.setKeyNow(QString("k-2"), "grok");
    EXPECT_TRUE(run(store.setKey(std::nullopt, "grok")));
    EXPECT_EQ(store.keyNow("grok"), std::nullopt);
}

namespace {

// The keyring round trips need a running Secret Service; scripts/test starts one in a private
// D-Bus session.
bool secretServiceRunning() {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return false;
    QProcess ask;
    ask.start("dbus-send",
              {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
               "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"});
    if (!ask.waitForFinished(5000)) return false;
    return ask.readAllStandardOutput().contains("boolean true");
}

}  // namespace

TEST(KeychainKeyStore, RoundTripsThroughTheSecretService) {
    if (!secretServiceRunning())
        GTEST_SKIP() << "No Secret Service on the session bus; run through scripts/test.";

    // A service name of this run only, so runs never see each other's items.
    const QString service = "kelmora-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    KeychainKeyStore store(service);
    KeychainKeyStore other(service + "-other");

    EXPECT_EQ(run(store.key("bfl")), std::nullopt) << "never stored";

    // Saved trimmed; a second save replaces the first.
    ASSERT_TRUE(run(store.setKey(QString("  first-key\n"), "bfl")));
    EXPECT_EQ(run(store.key("bfl")), QString("first-key"));
    ASSERT_TRUE(run(store.setKey(QString("second-key"), "bfl")));
    EXPECT_EQ(run(store.key("bfl")), QString("second-key"));

    // Providers and services are separate.
    EXPECT_EQ(run(store.key("openai")), std::nullopt);
    EXPECT_EQ(run(other.key("bfl")), std::nullopt);
    ASSERT_TRUE(run(store.setKey(QString("open"), "openai")));
    EXPECT_EQ(run(store.key("bfl")), QString("second-key"));

    // Blank text clears; clearing what is gone still succeeds.
    EXPECT_TRUE(run(store.setKey(QString("   "), "bfl")));
    EXPECT_EQ(run(store.key("bfl")), std::nullopt);
    EXPECT_TRUE(run(store.setKey(std::nullopt, "bfl")));
    EXPECT_TRUE(run(store.setKey(std::nullopt, "openai")));
    EXPECT_EQ(run(store.key("openai")), std::nullopt);
}

namespace {

// A bus name nobody owns and no service file starts: no keyring service at all.
QString nobodysName() {
    return "org.kelmora.test.nobody.k" + QUuid::createUuid().toString(QUuid::Id128);
}

}  // namespace

TEST(KeyringState, TellsAnOpenALockedAndAMissingKeyring) {
    test::FakeSecretService keyring;
    if (!keyring.registered()) GTEST_SKIP() << "No session bus; run through scripts/test.";
    struct Case {
        const char* what;
        bool hasDefault;
        bool locked;
        KeyringState::State expected;
    };
    const Case cases[] = {
        {"unlocked", true, false, KeyringState::State::open},
        {"locked", true, true, KeyringState::State::locked},
        // Nothing to unlock: the first save makes the keyring.
        {"no default keyring yet", false, true, KeyringState::State::open},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        keyring.hasDefault = c.hasDefault;
        keyring.locked = c.locked;
        EXPECT_EQ(run(KeyringState(keyring.name()).state()), c.expected);
    }
    EXPECT_EQ(run(KeyringState(nobodysName()).state()), KeyringState::State::absent);
}

TEST(KeychainKeyStore, NoKeyInALockedOrMissingKeyringIsUnreadableNotMissing) {
    if (!secretServiceRunning())
        GTEST_SKIP() << "No Secret Service on the session bus; run through scripts/test.";
    // The keyring itself answers "no such item" for a service of this run; whether it is
    // locked is what the stand-in keyring service says.
    test::FakeSecretService keyring;
    ASSERT_TRUE(keyring.registered());
    const QString service = "kelmora-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    KeychainKeyStore store(service, KeychainKeyStore::defaultJobTimeout,
                           KeyringState(keyring.name()));
    EXPECT_EQ(run(store.presence("bfl")), KeyStore::Presence::missing);

    keyring.locked = true;
    EXPECT_EQ(run(store.presence("bfl")), KeyStore::Presence::unreadable);
    EXPECT_EQ(run(store.key("bfl")), std::nullopt);

    KeychainKeyStore noService(service, KeychainKeyStore::defaultJobTimeout,
                               KeyringState(nobodysName()));
    EXPECT_EQ(run(noService.presence("bfl")), KeyStore::Presence::unreadable);

    // A key that can be read is stored, whatever else is said about the keyring.
    ASSERT_TRUE(run(store.setKey(QString("k-1"), "bfl")));
    EXPECT_EQ(run(store.presence("bfl")), KeyStore::Presence::stored);
    EXPECT_TRUE(run(store.setKey(std::nullopt, "bfl")));
}
