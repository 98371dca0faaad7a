// The private-projects lock: which passwords it takes and how they are checked, what it hides
// and when, what removing the password clears, how it stores its verifier, and that values
// stored by older versions still open it once and are then replaced.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QSettings>

#include "Coro.h"
#include "ManualClock.h"
#include "app/prefs/PrivateProjectsLock.h"
#include "app/window/WindowState.h"

using namespace kelmora;
using test::run;

namespace {

// Ties a window state to a lock built on that state's settings and privacy parts, so each test
// reads back through the same objects the lock writes to. The state runs on a manual test clock.
struct Lock {
    WindowState state{std::make_shared<test::ManualClock>()};
    // Members are built in declaration order, so the state and its parts already exist when the
    // lock is given them.
    PrivateProjectsLock lock{state.settings(), state.privacy()};

    // Unlocks the way the panel does: tryUnlock takes no text and reads the privacy input, so the
    // typed text goes there first, and run waits for the check to end before unlocked() is read.
    bool tryPassword(const QString& typed) {
        state.privacy().setPassInput(typed);
        run(lock.tryUnlock());
        return state.privacy().unlocked();
    }
};

// Every case starts from empty settings, also when the whole program runs in one process.
class LockTest : public ::testing::Test {
protected:
    // A hash left by an earlier test would make a new lock start locked, as ANewWindowStartsLocked
    // shows.
    void SetUp() override { QSettings().clear(); }
};

}  // namespace

// Spaces and tabs are trimmed only at the ends, and length counts visible characters: "  abcd  "
// is kept as "abcd" (4, accepted), " abc " becomes "abc" (3, refused), and four family emoji are
// four characters even though each is several code points.
TEST_F(LockTest, SettingThePasswordTrimsSpacesAndCountsWhatTheUserSees) {
    const QString family = QString::fromUtf8("👨‍👩‍👧‍👦");
    struct Case {
        QString typed;
        bool accepted;
        QString rightLater;  // opens the lock afterwards
        QString wrongLater;  // does not
    };
    const QList<Case> cases{
        {u"  abcd  "_qs, true, u"abcd"_qs, u"  abcd  "_qs},
        {u"\tabcd\t"_qs, true, u"abcd"_qs, u"\tabcd"_qs},
        {u"ab c"_qs, true, u"ab c"_qs, u"abc"_qs},
        {u" abc "_qs, false, {}, {}},
        {u"abc"_qs, false, {}, {}},
        {family + family + family + family, true, family + family + family + family, family},
        {family + u"🙂🙂"_qs, false, {}, {}},
        {u"e\u0301e\u0301e\u0301"_qs, false, {}, {}},  // three letters with combining accents
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // An accepted case stores a verifier, so without this a later refused case would find a
        // hash and fail its isEmpty check.
        QSettings().clear();
        Lock l;
        l.state.privacy().setPassSetInput(c.typed);
        run(l.lock.setPasscode(c.typed));
        // A refused password stores nothing and leaves the typed text in the field so it can be
        // corrected.
        if (!c.accepted) {
            EXPECT_EQ(l.state.privacy().passError(), PrivateProjectsLock::tooShortText);
            EXPECT_TRUE(l.state.settings().passHash().isEmpty());
            EXPECT_EQ(l.state.privacy().passSetInput(), c.typed);
            continue;
        }
        // The user who just chose it sees the private content; the field is emptied.
        EXPECT_TRUE(l.state.privacy().unlocked());
        EXPECT_EQ(l.state.privacy().passSetInput(), QString());
        EXPECT_EQ(l.state.privacy().passError(), std::nullopt);
        l.lock.lock();
        // A wrong try keeps the typed text in the field; only a right one empties it and clears
        // the error.
        EXPECT_FALSE(l.tryPassword(c.wrongLater));
        EXPECT_EQ(l.state.privacy().passError(), PrivateProjectsLock::wrongText);
        EXPECT_EQ(l.state.privacy().passInput(), c.wrongLater);
        EXPECT_TRUE(l.tryPassword(c.rightLater));
        EXPECT_EQ(l.state.privacy().passInput(), QString());
        EXPECT_EQ(l.state.privacy().passError(), std::nullopt);
    }
}

// With no password stored, tryUnlock refuses rather than opening, and reports the same
// wrong-password text as a failed check.
TEST_F(LockTest, AnEmptyFieldOrNoPasswordIsAWrongPassword) {
    Lock l;
    EXPECT_FALSE(l.tryPassword(QString()));
    EXPECT_EQ(l.state.privacy().passError(), PrivateProjectsLock::wrongText);

    run(l.lock.setPasscode(u"secret"_qs));
    l.lock.lock();
    // The error is cleared first, so the next check proves this try set it again and it is not
    // left over from the first.
    l.state.privacy().setPassError(std::nullopt);
    EXPECT_FALSE(l.tryPassword(QString()));
    EXPECT_EQ(l.state.privacy().passError(), PrivateProjectsLock::wrongText);
}

TEST_F(LockTest, ThePasswordIsKeptOnlyAsAnArgon2idVerifierInAnOwnerOnlyFile) {
    Lock l;
    run(l.lock.setPasscode(u"correct horse"_qs));
    // The verifier is kept under privatePassHash in the "$argon2id$" text form, never the password
    // itself.
    const QString stored = QSettings().value(u"privatePassHash"_qs).toString();
    EXPECT_TRUE(stored.startsWith(u"$argon2id$"_qs)) << stored.toStdString();
    EXPECT_FALSE(stored.contains(u"correct"_qs));
    // Setting the same password again makes a new verifier (a new salt each time).
    run(l.lock.setPasscode(u"correct horse"_qs));
    EXPECT_NE(QSettings().value(u"privatePassHash"_qs).toString(), stored);
    QSettings settings;
    // sync writes the settings to disk, so the file whose permissions are read exists and is
    // current.
    settings.sync();
    const QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Every group and other bit must be off, while the owner can still read.
    EXPECT_EQ(QFile::permissions(settings.fileName()) & others, QFileDevice::Permissions());
    EXPECT_TRUE(QFile::permissions(settings.fileName()) & QFileDevice::ReadOwner);
}

// The older form is the SHA-256 of the password followed by a salt kept under its own key;
// "hunter2" is a prefix of the right "hunter22" and must not match.
TEST_F(LockTest, AnOlderDigestOpensOnceAndIsReplacedByAVerifier) {
    const QString salt = u"5F0C6F4A-9B1E-4C53-A1B2-0D9E8F7A6B5C"_qs;
    QSettings().setValue(u"privatePassSalt"_qs, salt);
    QSettings().setValue(u"privatePassHash"_qs, PrivateProjectsLock::sha256(u"hunter22"_qs + salt));
    Lock l;
    // A stored digest counts as a password, so the lock starts closed.
    ASSERT_TRUE(l.lock.hidePrivate());

    EXPECT_FALSE(l.tryPassword(u"hunter2"_qs));
    // Nothing was rewritten by a wrong try.
    EXPECT_EQ(l.state.settings().passSalt(), salt);
    EXPECT_TRUE(l.tryPassword(u"hunter22"_qs));
    // After the one successful old-style check, the stored value is an argon2id verifier.
    EXPECT_TRUE(l.state.settings().passHash().startsWith(u"$argon2id$"_qs));

    // The replaced value opens with the same password, and only with it.
    l.lock.lock();
    EXPECT_FALSE(l.tryPassword(u"hunter2"_qs));
    EXPECT_TRUE(l.tryPassword(u"hunter22"_qs));
}

// "abc" gives the standard SHA-256 test digest, in lowercase hex; "ğ" is hashed as its two UTF-8
// bytes, not as one UTF-16 unit.
TEST_F(LockTest, TheDigestIsTheHexOfTheUtf8Bytes) {
    EXPECT_EQ(PrivateProjectsLock::sha256(u"abc"_qs),
              u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"_qs);
    EXPECT_EQ(PrivateProjectsLock::sha256(u"ğ"_qs),
              QString::fromLatin1(QCryptographicHash::hash(QByteArray("\xc4\x9f"),
                                                           QCryptographicHash::Sha256)
                                      .toHex()));
}

TEST_F(LockTest, VisibleProjectsKeepTheOrderAndHidePrivateNamesOnlyWhileLocked) {
    Lock l;
    const QStringList projects{u"Genel"_qs, u"Secret"_qs, u"Work"_qs, u"Diary"_qs};
    l.lock.setPrivate(u"Secret"_qs, true);
    l.lock.setPrivate(u"Diary"_qs, true);
    l.lock.setPrivate(u"Gone"_qs, true);  // no longer a project: simply not listed
    // No password: nothing hidden even with marks.
    EXPECT_EQ(l.lock.visibleProjects(projects), projects);
    run(l.lock.setPasscode(u"pass word"_qs));
    // Setting a password leaves the lock open for its setter, so nothing is hidden yet.
    EXPECT_EQ(l.lock.visibleProjects(projects), projects);
    l.lock.lock();
    EXPECT_TRUE(l.lock.hidePrivate());
    EXPECT_EQ(l.lock.visibleProjects(projects), (QStringList{u"Genel"_qs, u"Work"_qs}));
    l.lock.setPrivate(u"Secret"_qs, false);
    EXPECT_EQ(l.lock.visibleProjects(projects),
              (QStringList{u"Genel"_qs, u"Secret"_qs, u"Work"_qs}));
    // The stored list keeps marks in the order they were made, including "Gone", and drops only
    // the unmarked "Secret".
    EXPECT_EQ(QSettings().value(u"privateProjects"_qs).toStringList(),
              (QStringList{u"Diary"_qs, u"Gone"_qs}));
}

TEST_F(LockTest, ANewWindowStartsLockedWhenAPasswordIsStored) {
    {
        // The scope ends the first lock, so the second sees only what reached the settings.
        Lock first;
        run(first.lock.setPasscode(u"abcd"_qs));
        first.lock.setPrivate(u"Secret"_qs, true);
        EXPECT_FALSE(first.lock.hidePrivate());
    }
    Lock second;
    EXPECT_TRUE(second.lock.hidePrivate());
    EXPECT_TRUE(second.state.privateLocked());
    EXPECT_EQ(second.state.privacy().privateProjects(), QStringList{u"Secret"_qs});
    EXPECT_EQ(second.lock.visibleProjects({u"Genel"_qs, u"Secret"_qs}), QStringList{u"Genel"_qs});
}

TEST_F(LockTest, RemovingThePasswordClearsEveryPrivateMarkButNotTheNsfwMarks) {
    QSettings().setValue(u"nsfwModels"_qs, QStringList{u"a.ckpt"_qs, u"b.safetensors"_qs});
    Lock l;
    run(l.lock.setPasscode(u"abcd"_qs));
    l.lock.setPrivate(u"Secret"_qs, true);
    l.lock.removePasscode();
    EXPECT_TRUE(l.state.settings().passHash().isEmpty());
    EXPECT_TRUE(l.state.settings().passSalt().isEmpty());
    EXPECT_FALSE(l.state.privacy().unlocked());
    EXPECT_FALSE(l.lock.hidePrivate());
    EXPECT_TRUE(l.state.privacy().privateProjects().isEmpty());
    // The key stays in the settings, holding an empty list rather than being removed.
    EXPECT_TRUE(QSettings().contains(u"privateProjects"_qs));
    EXPECT_TRUE(WindowState::readStringList(u"privateProjects"_qs).isEmpty());
    EXPECT_EQ(QSettings().value(u"nsfwModels"_qs).toStringList(),
              (QStringList{u"a.ckpt"_qs, u"b.safetensors"_qs}));
    // A new password hides nothing until projects are marked again.
    run(l.lock.setPasscode(u"efgh"_qs));
    l.lock.lock();
    // The earlier mark on "Secret" is gone, so a new password alone hides nothing.
    EXPECT_EQ(l.lock.visibleProjects({u"Genel"_qs, u"Secret"_qs}),
              (QStringList{u"Genel"_qs, u"Secret"_qs}));
}
