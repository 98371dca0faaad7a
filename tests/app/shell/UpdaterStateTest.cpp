// The update state: cleaning of release notes, and how a report reaches the fields.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include "app/shell/UpdaterState.h"

namespace kelmora {
namespace {

// One row of the table: the name is printed when the row fails, `notes` goes into cleanNotes, and
// `cleaned` is the exact string it must return.
struct NotesCase {
    const char* name;
    QString notes;
    QString cleaned;
};

// Per the rows, cleanNotes drops whole tags along with their attributes and turns line breaks,
// tabs and non-breaking spaces into spaces. It then joins each run of spaces into one and trims
// the ends, so input made only of tags and whitespace cleans to the empty string.
TEST(UpdaterStateTest, CleansReleaseNotesToOneLine) {
    const NotesCase cases[] = {
        {"paragraph and bold", "<p>Faster   <b>export</b></p>\n", "Faster export"},
        {"only tags and space", "<p> </p>\n<br/>\t", ""},
        {"plain text kept", "Fixes a crash", "Fixes a crash"},
        {"list items", "<ul><li>One</li><li>Two</li></ul>", "One Two"},
        {"line breaks and tabs", "First\r\n\tSecond", "First Second"},
        {"non-breaking spaces", QStringLiteral("A\u00a0\u00a0B"), "A B"},
        {"attributes inside tags", "<a href=\"https://x\">Notes</a>", "Notes"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(UpdaterState::cleanNotes(c.notes), c.cleaned) << c.name;
}

// The report is queued, not applied: willInstallUpdate returns true straight away, but the three
// fields are written only when the event loop runs, one after another in the order version, notes,
// install.
TEST(UpdaterStateTest, ReportSetsFieldsOnTheMainThreadAfterAnswering) {
    UpdaterState state;
    int installs = 0;
    QStringList order;
    QObject::connect(&state, &UpdaterState::pendingVersionChanged, [&] { order << "version"; });
    QObject::connect(&state, &UpdaterState::pendingNotesChanged, [&] { order << "notes"; });
    QObject::connect(&state, &UpdaterState::installBlockChanged, [&] { order << "install"; });

    EXPECT_TRUE(state.willInstallUpdate("1.4.0", QStringLiteral("<p>Faster   <b>export</b></p>"),
                                        [&] { ++installs; }));
    // Nothing is touched by the report itself.
    EXPECT_FALSE(state.pendingVersion());
    EXPECT_FALSE(state.installBlock());

    // Runs the queued write; without it every field would still be empty.
    QCoreApplication::processEvents();
    EXPECT_EQ(state.pendingVersion(), QStringLiteral("1.4.0"));
    EXPECT_EQ(state.pendingNotes(), QStringLiteral("Faster export"));
    EXPECT_EQ(order, (QStringList{"version", "notes", "install"}));
    state.install();
    EXPECT_EQ(installs, 1);
}

// Absent notes and notes that clean to "" both leave pendingNotes as an empty optional. The
// version and the install action are still set.
TEST(UpdaterStateTest, NotesThatCleanToNothingOrAreMissingStayNone) {
    for (const std::optional<QString>& notes :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("<p>  </p>"))}) {
        UpdaterState state;
        state.willInstallUpdate("2.0", notes, [] {});
        QCoreApplication::processEvents();
        EXPECT_EQ(state.pendingVersion(), QStringLiteral("2.0"));
        EXPECT_FALSE(state.pendingNotes());
        EXPECT_TRUE(bool(state.installBlock()));
    }
}

// Writing the same version again emits no pendingVersionChanged, while installBlockChanged fires
// on each write. install() then runs only the action from the latest report.
TEST(UpdaterStateTest, LaterReportReplacesAllAndInstallBlockAlwaysNotifies) {
    UpdaterState state;
    QSignalSpy versions(&state, &UpdaterState::pendingVersionChanged);
    QSignalSpy installs(&state, &UpdaterState::installBlockChanged);
    QStringList ran;
    state.willInstallUpdate("1.1", QStringLiteral("one"), [&] { ran << "first"; });
    QCoreApplication::processEvents();
    state.willInstallUpdate("1.1", QStringLiteral("one"), [&] { ran << "second"; });
    QCoreApplication::processEvents();
    EXPECT_EQ(versions.count(), 1);  // same version: no news
    EXPECT_EQ(installs.count(), 2);  // the action notifies on every write
    state.install();
    EXPECT_EQ(ran, QStringList{"second"});
}

// With no report there is no stored action, so install() returns without doing anything.
TEST(UpdaterStateTest, InstallWithoutAReportRunsNothing) {
    UpdaterState state;
    EXPECT_FALSE(state.pendingVersion());
    state.install();  // must not crash
    EXPECT_FALSE(state.installBlock());
}

}  // namespace
}  // namespace kelmora
