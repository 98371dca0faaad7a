// The projects, Private Mode and API keys panels in the real window: creating projects from
// the top bar's alert and the panel, the lock's faces and what they hide, the system
// authentication when the system cannot authenticate, and saving and deleting keys.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include "Coro.h"
#include "PrefsWindow.h"
#include "TestEnv.h"
#include "app/prefs/KeysPanel.h"
#include "app/prefs/PrivacyPanel.h"
#include "app/prefs/ProjectsPanel.h"

using namespace kelmora;
using test::run;

namespace {

// Lists the names of the direct subfolders of path, sorted by name and without . and ..; a missing
// path gives an empty list, so comparing a listing taken before an action with one taken after
// shows exactly which folders appeared.
QStringList folders(const QString& path) {
    return QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Returns the first visible push button whose text matches exactly, or null; the visibility check
// skips buttons on faces or dialogs that are not shown, so "Lock" or "Add" can be looked up by
// label alone.
QPushButton* button(QWidget* in, const QString& text) {
    for (QPushButton* b : in->findChildren<QPushButton*>())
        if (b->text() == text && b->isVisible()) return b;
    return nullptr;
}

// Collects the "project" property of each visible projectRow widget, in the order findChildren
// returns them; rows that are hidden, such as a private project's row while locked, drop out, so
// the list is what the user sees.
QStringList rowNames(QWidget* panel) {
    QStringList out;
    for (QWidget* row : panel->findChildren<QWidget*>(u"projectRow"_qs))
        if (row->isVisible()) out.append(row->property("project").toString());
    return out;
}

}  // namespace

TEST(PrefsWindow, TheNewProjectAlertCreatesTheCleanedNameInsideTheProjectsRoot) {
    struct Case {
        QString typed;
        std::optional<QString> created;  // none: nothing made or selected
    };
    // A trailing dot is dropped ("Mia." gives "Mia"), "../x" becomes "-x" and so stays inside the
    // root, surrounding spaces are trimmed, and empty or blank text creates nothing and keeps the
    // old selection.
    const QList<Case> cases{
        {u"Mia."_qs, u"Mia"_qs},
        {u"../x"_qs, u"-x"_qs},
        {u"  Holiday 2026  "_qs, u"Holiday 2026"_qs},
        {u""_qs, std::nullopt},
        {u"   "_qs, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Each case builds its own window, and ClearedSettings empties the settings first, so one
        // case's selection cannot carry into the next.
        test::PrefsWindow w;
        const QString root = AppPaths::projectsRoot();
        const QStringList rootBefore = folders(root);
        // The root's parent is listed too, so a name such as "../x" that escaped the root would
        // show up there as a new folder.
        const QStringList parentBefore = folders(root + u"/.."_qs);
        const QString selectedBefore = w.model().selectedProject();

        w.state().overlays().setShowNewProjectAlert(true);
        w.settle();
        auto* alert = w.view().window()->findChild<QDialog*>(u"newProjectAlert"_qs);
        ASSERT_NE(alert, nullptr);
        auto* field = alert->findChild<QLineEdit*>(u"projectName"_qs);
        // Clearing first makes the typed text the field's whole content, whatever the alert put
        // there.
        field->clear();
        QTest::keyClicks(field, c.typed);
        QTest::mouseClick(button(alert, u"Add"_qs), Qt::LeftButton);
        w.settle();

        EXPECT_EQ(folders(root + u"/.."_qs), parentBefore);
        if (c.created) {
            EXPECT_TRUE(QDir(root).exists(*c.created));
            EXPECT_EQ(w.model().selectedProject(), *c.created);
            // The expected listing is the old one plus the new name at most once, sorted as
            // folders() sorts; a name that already existed leaves the listing as it was.
            QStringList expected = rootBefore;
            if (!expected.contains(*c.created)) expected.append(*c.created);
            expected.sort();
            EXPECT_EQ(folders(root), expected);
        } else {
            EXPECT_EQ(folders(root), rootBefore);
            EXPECT_EQ(w.model().selectedProject(), selectedBefore);
        }
        // Folders this case made are removed so the next case's rootBefore starts from the same
        // listing; rmdir only removes empty folders.
        for (const QString& f : folders(root))
            if (!rootBefore.contains(f)) QDir(root).rmdir(f);
    }
}

TEST(PrefsWindow, TheProjectsPanelCreatesChoosesAndHidesPrivateProjectsWhileLocked) {
    test::PrefsWindow w;
    w.open(LeftPanel::projects);
    auto* panel = w.panel<ProjectsPanel>();
    ASSERT_NE(panel, nullptr);
    auto* field = panel->findChild<QLineEdit*>(u"newProjectField"_qs);
    auto* add = panel->findChild<QPushButton*>(u"addProjectButton"_qs);
    // Two spaces leave Add disabled; after "Work" is typed it is enabled, and the selected name is
    // "Work" without the leading spaces.
    QTest::keyClicks(field, u"  "_qs);
    EXPECT_FALSE(add->isEnabled());
    QTest::keyClicks(field, u"Work"_qs);
    EXPECT_TRUE(add->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    // Return submits the name; awaiting refresh lets the model's project list and selection take
    // in the new folder before the checks.
    run(w.model().refresh());
    w.settle();
    EXPECT_EQ(w.model().selectedProject(), u"Work"_qs);
    EXPECT_EQ(field->text(), QString());
    // The field is empty after each add, as checked for Work, so each name is typed into an empty
    // field.
    for (const QString& name : {u"Secret"_qs, u"Zeta"_qs}) {
        QTest::keyClicks(field, name);
        QTest::mouseClick(add, Qt::LeftButton);
    }
    run(w.model().refresh());
    w.settle();
    // The visible rows follow the model's project order exactly.
    EXPECT_EQ(rowNames(panel), w.model().projects());
    EXPECT_TRUE(rowNames(panel).contains(u"Secret"_qs));

    // A click on a row makes it current and features its newest image.
    w.state().canvas().setFeaturedID(u"something"_qs);
    // Work has just been made and holds no images, so featuring its newest image leaves featuredID
    // empty, which shows the placeholder set above was replaced.
    for (QWidget* row : panel->findChildren<QWidget*>(u"projectRow"_qs))
        if (row->property("project") == u"Work"_qs)
            QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 10));
    w.settle();
    EXPECT_EQ(w.model().selectedProject(), u"Work"_qs);
    EXPECT_EQ(w.state().canvas().featuredID(), std::nullopt);

    PrefsActions& prefs = w.prefs();
    // The passcode is set while unlocked, so Secret's row stays visible until lock() is called;
    // after that it drops out and the count label follows the visible rows.
    prefs.lock().setPrivate(u"Secret"_qs, true);
    run(prefs.lock().setPasscode(u"abcd"_qs));
    w.settle();
    EXPECT_TRUE(rowNames(panel).contains(u"Secret"_qs));
    prefs.lock().lock();
    w.settle();
    EXPECT_FALSE(rowNames(panel).contains(u"Secret"_qs));
    EXPECT_EQ(panel->findChild<QLabel*>(u"projectCount"_qs)->text(),
              QString::number(rowNames(panel).size()));
}

TEST(PrefsWindow, ThePrivatePanelSetsLocksAndOpensThePassword) {
    test::PrefsWindow w;
    w.open(LeftPanel::privacy);
    auto* panel = w.panel<PrivacyPanel>();
    ASSERT_NE(panel, nullptr);
    auto* faces = panel->findChild<QStackedWidget*>();
    auto* setField = panel->findChild<QLineEdit*>(u"passSetInput"_qs);
    auto* setButton = panel->findChild<QPushButton*>(u"setPasswordButton"_qs);
    // Index 1 is the face shown with no password or while unlocked; index 0, shown while locked,
    // holds passInput and unlockButton.
    EXPECT_EQ(faces->currentIndex(), 1);

    // Three characters and a space enable the button; the lock still refuses them.
    QTest::keyClicks(setField, u"abc"_qs);
    // "abc" keeps the button disabled; the added space makes four characters, enough for the
    // button, yet the lock rejects the text with tooShortText.
    EXPECT_FALSE(setButton->isEnabled());
    QTest::keyClicks(setField, u" "_qs);
    EXPECT_TRUE(setButton->isEnabled());
    QTest::mouseClick(setButton, Qt::LeftButton);
    w.settle();
    EXPECT_EQ(w.state().privacy().passError(), PrivateProjectsLock::tooShortText);
    auto* error = panel->findChild<QLabel*>(u"passError"_qs);
    ASSERT_NE(error, nullptr);

    setField->clear();
    QTest::keyClicks(setField, u"open sesame"_qs);
    QTest::keyClick(setField, Qt::Key_Return);
    // The verifier is made off the window's thread.
    test::waitUntil([&] { return w.state().privacy().unlocked(); });
    w.settle();
    EXPECT_TRUE(w.state().privacy().unlocked());
    // Once unlocked a Lock button is visible; pressing it switches to the locked face.
    ASSERT_NE(button(panel, u"Lock"_qs), nullptr);
    QTest::mouseClick(button(panel, u"Lock"_qs), Qt::LeftButton);
    w.settle();
    EXPECT_EQ(faces->currentIndex(), 0);
    EXPECT_TRUE(w.state().privateLocked());

    auto* passField = panel->findChild<QLineEdit*>(u"passInput"_qs);
    // "open" is only the start of the passcode, so it gives wrongText and the locked face stays; "
    // sesame" is then appended to the same field, which has kept "open", to make the full
    // passcode.
    QTest::keyClicks(passField, u"open"_qs);
    QTest::keyClick(passField, Qt::Key_Return);
    test::waitUntil([&] { return bool(w.state().privacy().passError()); });
    EXPECT_EQ(w.state().privacy().passError(), PrivateProjectsLock::wrongText);
    EXPECT_EQ(faces->currentIndex(), 0);
    QTest::keyClicks(passField, u" sesame"_qs);
    QTest::mouseClick(panel->findChild<QPushButton*>(u"unlockButton"_qs), Qt::LeftButton);
    test::waitUntil([&] { return w.state().privacy().unlocked(); });
    w.settle();
    EXPECT_EQ(faces->currentIndex(), 1);

    // Removing the password empties the stored hash and brings back the set-password field, on the
    // same face.
    QTest::mouseClick(button(panel, u"Remove password"_qs), Qt::LeftButton);
    w.settle();
    EXPECT_TRUE(w.state().settings().passHash().isEmpty());
    EXPECT_EQ(faces->currentIndex(), 1);
    EXPECT_TRUE(setField->isVisible());
}

TEST(PrefsWindow, WithoutSystemAuthenticationTheLockStaysClosedAndSaysSo) {
    test::PrefsWindow w;
    // An empty temporary folder as serviceDir gives the authenticator nothing to authenticate
    // with, so authenticate() must leave the lock closed and report unavailableText.
    QTemporaryDir noRules;
    SystemAuthenticator::Options options;
    options.serviceDir = noRules.path();
    // These actions share the window's context and view, so their lock and errors land in the same
    // state the checks read.
    PrefsActions actions(w.context(), &w.view(), options);
    run(actions.lock().setPasscode(u"abcd"_qs));
    actions.lock().lock();
    run(actions.authenticate());
    EXPECT_FALSE(w.state().privacy().unlocked());
    EXPECT_TRUE(w.state().privateLocked());
    EXPECT_EQ(w.state().privacy().passError(), SystemAuthenticator::unavailableText);
}

// The keyring takes its time over a save (it may wait for the user to unlock it): what is typed
// into the field meanwhile stays there, and the next Save stores it; a field left as it was at
// the press empties once the key is stored.
TEST(PrefsWindow, AKeyTypedWhileTheKeyringSavesTheOneBeforeStaysInTheField) {
    struct Case {
        const char* name;
        QString typedMeanwhile;
    };
    // In one case "-fixed" is typed while the save is held; in the other nothing is typed.
    for (const Case& c : {Case{"typed meanwhile", u"-fixed"_qs}, Case{"left alone", QString()}}) {
        SCOPED_TRACE(c.name);
        test::PrefsWindow w;
        w.open(LeftPanel::keys);
        auto* panel = w.panel<KeysPanel>();
        ASSERT_NE(panel, nullptr);
        QWidget* bfl = panel->findChild<QWidget*>(u"keyBlock_bfl"_qs);
        ASSERT_NE(bfl, nullptr);
        auto* field = bfl->findChild<QLineEdit*>(u"keyField"_qs);
        auto* save = bfl->findChild<QPushButton*>(u"saveButton"_qs);

        QTest::keyClicks(field, u"bfl-key"_qs);
        // With holdWrites set, setKey parks on a promise until answerHeld(); waiting() being 1
        // shows the save was pressed and is now held.
        w.keys->holdWrites = true;
        QTest::mouseClick(save, Qt::LeftButton);
        w.settle();
        ASSERT_EQ(w.keys->waiting(), 1);
        // The typed text is appended, so the field reads "bfl-key-fixed" while the store still
        // gets "bfl-key".
        QTest::keyClicks(field, c.typedMeanwhile);
        // answerHeld() clears holdWrites and finishes each held promise, so the parked setKey
        // resumes and later writes are not held.
        w.keys->answerHeld();
        // Several settles give each awaited step of the save a chance to finish before the checks.
        for (int i = 0; i < 5; ++i) w.settle();
        EXPECT_EQ(w.keys->keyNow(u"bfl"_qs), u"bfl-key"_qs);
        if (c.typedMeanwhile.isEmpty()) {
            EXPECT_EQ(field->text(), QString());
            continue;
        }
        // The newer text survives the first save; the next Save stores it and, with nothing typed
        // since, empties the field.
        EXPECT_EQ(field->text(), u"bfl-key-fixed"_qs);
        QTest::mouseClick(save, Qt::LeftButton);
        for (int i = 0; i < 5; ++i) w.settle();
        EXPECT_EQ(w.keys->keyNow(u"bfl"_qs), u"bfl-key-fixed"_qs);
        EXPECT_EQ(field->text(), QString());
    }
}

TEST(PrefsWindow, KeysAreSavedOverTheOldOneDeletedByAnEmptySaveAndKeptWhenTheStoreRefuses) {
    test::PrefsWindow w;
    w.open(LeftPanel::keys);
    auto* panel = w.panel<KeysPanel>();
    ASSERT_NE(panel, nullptr);
    // Each provider's controls sit in a block named keyBlock_ plus the provider id.
    auto block = [&](const QString& id) { return panel->findChild<QWidget*>(u"keyBlock_"_qs + id); };
    auto settleKeys = [&] {
        for (int i = 0; i < 5; ++i) w.settle();
    };
    QWidget* bfl = block(u"bfl"_qs);
    QWidget* openai = block(u"openai"_qs);
    auto* field = bfl->findChild<QLineEdit*>(u"keyField"_qs);
    auto* save = bfl->findChild<QPushButton*>(u"saveButton"_qs);
    auto* remove = bfl->findChild<QPushButton*>(u"deleteButton"_qs);
    // Delete is hidden while no key is stored for the provider.
    EXPECT_FALSE(remove->isVisible());

    QTest::keyClicks(field, u"bfl-key-1"_qs);
    // The half-typed openai key checks that saving bfl leaves other providers' fields untouched.
    QTest::keyClicks(openai->findChild<QLineEdit*>(u"keyField"_qs), u"half"_qs);
    QTest::mouseClick(save, Qt::LeftButton);
    settleKeys();
    EXPECT_EQ(w.keys->keyNow(u"bfl"_qs), u"bfl-key-1"_qs);
    EXPECT_EQ(field->text(), QString());
    EXPECT_TRUE(remove->isVisible());
    EXPECT_EQ(openai->findChild<QLineEdit*>(u"keyField"_qs)->text(), u"half"_qs);

    // A refused write keeps the old key and what was typed, and says so.
    w.keys->refuse = true;
    // The field is empty after the first save, so it now holds exactly "bfl-key-2".
    QTest::keyClicks(field, u"bfl-key-2"_qs);
    QTest::mouseClick(save, Qt::LeftButton);
    settleKeys();
    EXPECT_EQ(w.keys->keyNow(u"bfl"_qs), u"bfl-key-1"_qs);
    EXPECT_EQ(field->text(), u"bfl-key-2"_qs);
    EXPECT_TRUE(w.toasts->shown.contains(PrefsActions::keySaveFailedText));
    w.keys->refuse = false;

    // A second key replaces the first.
    QTest::mouseClick(save, Qt::LeftButton);
    settleKeys();
    EXPECT_EQ(w.keys->keyNow(u"bfl"_qs), u"bfl-key-2"_qs);

    // Delete leaves a half-typed key in the field; Save with nothing typed removes the key.
    QTest::keyClicks(field, u"draft"_qs);
    // Delete removes the stored key but not the draft, and hides itself again.
    QTest::mouseClick(remove, Qt::LeftButton);
    settleKeys();
    EXPECT_EQ(w.keys->keyNow(u"bfl"_qs), std::nullopt);
    EXPECT_EQ(field->text(), u"draft"_qs);
    EXPECT_FALSE(remove->isVisible());
    // The key is put back straight into the store and the draft is emptied in the prefs state as
    // well as the field, so Save has nothing typed and deletes the key.
    field->clear();
    w.keys->setKeyNow(u"k"_qs, u"bfl"_qs);
    w.prefs().state().setKeyDraft(u"bfl"_qs, QString());
    QTest::mouseClick(save, Qt::LeftButton);
    settleKeys();
    EXPECT_EQ(w.keys->keyNow(u"bfl"_qs), std::nullopt);
}
