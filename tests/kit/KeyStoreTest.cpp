#include <gtest/gtest.h>

#include <QtCore/qtestsupport_core.h>
#include <memory>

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

TEST(KeychainKeyStore, RoundTripsThroughTheSecretService) {
    if (!test::secretServiceRunning())
        GTEST_SKIP() << "No Secret Service on the session bus; run through scripts/test.";

    const QString service = test::testKeyService();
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
    EXPECT_EQ(run(KeyringState(test::nobodysKeyringName()).state()), KeyringState::State::absent);
}

TEST(KeychainKeyStore, NoKeyInALockedOrMissingKeyringIsUnreadableNotMissing) {
    if (!test::secretServiceRunning())
        GTEST_SKIP() << "No Secret Service on the session bus; run through scripts/test.";
    // The keyring itself answers "no such item" for a service of this run; whether it is
    // locked is what the stand-in keyring service says.
    test::FakeSecretService keyring;
    ASSERT_TRUE(keyring.registered());
    const QString service = test::testKeyService();
    KeychainKeyStore store(service, KeychainKeyStore::defaultJobTimeout,
                           KeyringState(keyring.name()));
    EXPECT_EQ(run(store.presence("bfl")), KeyStore::Presence::missing);

    keyring.locked = true;
    EXPECT_EQ(run(store.presence("bfl")), KeyStore::Presence::unreadable);
    EXPECT_EQ(run(store.key("bfl")), std::nullopt);

    KeychainKeyStore noService(service, KeychainKeyStore::defaultJobTimeout,
                               KeyringState(test::nobodysKeyringName()));
    EXPECT_EQ(run(noService.presence("bfl")), KeyStore::Presence::unreadable);

    // A key that can be read is stored, whatever else is said about the keyring.
    ASSERT_TRUE(run(store.setKey(QString("k-1"), "bfl")));
    EXPECT_EQ(run(store.presence("bfl")), KeyStore::Presence::stored);
    EXPECT_TRUE(run(store.setKey(std::nullopt, "bfl")));
}

namespace {

template <class T>
QCoro::Task<> keep(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> out) {
    out->emplace(co_await std::move(task));
}

// The task's value once it has ended, driving the event loop as QTest::qWait does: after each
// pass the deferred deletes it posted are sent at once, ahead of the queued calls it posted.
// Nothing when it has not ended within `ms`.
template <class T>
std::optional<T> valueWithin(QCoro::Task<T> task, int ms) {
    auto out = std::make_shared<std::optional<T>>();
    keep(std::move(task), out);
    (void)QTest::qWaitFor([&] { return out->has_value(); }, ms);
    return *out;
}

}  // namespace

TEST(KeychainKeyStore, EveryCallEndsWhenDeferredDeletesAreSentAheadOfQueuedCalls) {
    if (!test::secretServiceRunning())
        GTEST_SKIP() << "No Secret Service on the session bus; run through scripts/test.";
    test::FakeSecretService keyring;
    ASSERT_TRUE(keyring.registered());
    // Within its time limit at the latest, whatever the keyring does.
    constexpr int limitMs = 5000;
    KeychainKeyStore store(test::testKeyService(), std::chrono::milliseconds(limitMs),
                           KeyringState(keyring.name()));
    constexpr int waitMs = 3 * limitMs;
    using MaybeKey = std::optional<QString>;

    const std::optional<MaybeKey> none = valueWithin(store.key("bfl"), waitMs);
    ASSERT_TRUE(none) << "a read never ended";
    EXPECT_EQ(*none, std::nullopt);
    EXPECT_EQ(valueWithin(store.presence("bfl"), waitMs), KeyStore::Presence::missing);
    EXPECT_EQ(valueWithin(store.setKey(QString("k-1"), "bfl"), waitMs), true);
    const std::optional<MaybeKey> saved = valueWithin(store.key("bfl"), waitMs);
    ASSERT_TRUE(saved) << "a read never ended";
    EXPECT_EQ(*saved, QString("k-1"));
    EXPECT_EQ(valueWithin(store.presence("bfl"), waitMs), KeyStore::Presence::stored);
    EXPECT_EQ(valueWithin(store.setKey(std::nullopt, "bfl"), waitMs), true);
    keyring.locked = true;
    EXPECT_EQ(valueWithin(store.presence("bfl"), waitMs), KeyStore::Presence::unreadable);
}
