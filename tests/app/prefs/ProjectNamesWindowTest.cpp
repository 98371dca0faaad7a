// Project names in the real window, from the top bar's "New project" alert and from the
// projects panel: the folder name a typed name becomes is shown before Add when it differs from
// what was typed, a name the file system cannot hold (or a folder that cannot be made) is
// refused with the reason and selects nothing, and a project is selected only once its folder
// exists.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "Coro.h"
#include "LayoutChecks.h"
#include "PrefsWindow.h"
#include "app/prefs/PrivacyPanel.h"
#include "app/prefs/ProjectsPanel.h"

using namespace kelmora;
using test::run;

namespace {

const QString kRenamed =
    QStringLiteral("Saved as “%1” (a folder name keeps letters, digits, spaces, “-” and “_”).");

struct Case {
    const char* name;
    QString typed;
    // What the note under the field says before Add; none: no note.
    std::optional<QString> noteBefore;
    // The folder made and selected; none: nothing made or selected, and the note says why.
    std::optional<QString> created;
    std::optional<QString> refusal;
    // A project already there before the name is typed.
    std::optional<QString> existing = std::nullopt;
};

// "Çalışma" with its accents typed as letters followed by combining marks, as text pasted
// from some systems comes.
const QString kComposed = QString::fromUtf8("Çalışma");
const QString kDecomposed = kComposed.normalized(QString::NormalizationForm_D);

QList<Case> cases() {
    return {
        {"as typed", "Trip", std::nullopt, "Trip", std::nullopt},
        {"a path", "../x", kRenamed.arg("-x"), "-x", std::nullopt},
        {"emoji dropped", QString::fromUtf8("Ünïcödé 🎨"),
         kRenamed.arg(QString::fromUtf8("Ünïcödé")), QString::fromUtf8("Ünïcödé"), std::nullopt},
        {"too long", QString(300, u'a'),
         "That name is too long for a folder: 300 bytes, at most 255.", std::nullopt,
         "That name is too long for a folder: 300 bytes, at most 255."},
        {"a file of that name is in the way", "Blocked", std::nullopt, std::nullopt,
         QString::fromUtf8("Couldn't create the folder “Blocked”.")},
        {"an existing project's name in other code points", kDecomposed, std::nullopt, kComposed,
         std::nullopt, kComposed},
    };
}

// Makes the case's existing project, and tells afterwards that no second folder reading the
// same was made beside it.
void makeExisting(const Case& c) {
    if (c.existing) {
        ASSERT_TRUE(QDir(AppPaths::projectsRoot()).mkpath(*c.existing));
    }
}
void expectNoTwin(const Case& c) {
    if (!c.existing) return;
    const QStringList folders =
        QDir(AppPaths::projectsRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_EQ(folders.filter(QStringLiteral("al")), QStringList{*c.existing});
}

// A plain file named "Blocked" in the projects root: no folder of that name can be made.
void blockFolder() {
    QDir().mkpath(AppPaths::projectsRoot());
    QFile file(QDir(AppPaths::projectsRoot()).filePath("Blocked"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Types the text key by key, characters beyond ASCII included (QTest's key clicks take ASCII
// only).
void typeText(QWidget* field, const QString& text) {
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, one);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, one);
        QApplication::sendEvent(field, &press);
        QApplication::sendEvent(field, &release);
    }
}

std::optional<QString> shown(QLabel* note) {
    if (!note || !note->isVisible()) return std::nullopt;
    return note->text();
}

}  // namespace

TEST(ProjectNamesWindow, TheNewProjectAlertShowsTheFolderAndSaysWhyANameIsRefused) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        test::PrefsWindow w;
        blockFolder();
        makeExisting(c);
        run(w.model().refresh());
        const QString before = w.model().selectedProject();

        w.state().overlays().setShowNewProjectAlert(true);
        w.settle();
        auto* alert = w.view().window()->findChild<QDialog*>(u"newProjectAlert"_qs);
        ASSERT_NE(alert, nullptr);
        auto* field = alert->findChild<QLineEdit*>(u"projectName"_qs);
        auto* note = alert->findChild<QLabel*>(u"projectNameNote"_qs);
        typeText(field, c.typed);
        w.settle();
        EXPECT_EQ(shown(note), c.noteBefore);
        // The alert grows with its note: no line of it, nor the buttons, is cut.
        EXPECT_EQ(test::layout::clipped(alert).join(u'\n'), QString());

        QPushButton* add = nullptr;
        for (QAbstractButton* b : alert->findChild<QDialogButtonBox*>()->buttons())
            if (b->text() == u"Add"_qs) add = qobject_cast<QPushButton*>(b);
        QTest::mouseClick(add, Qt::LeftButton);
        run(w.model().refresh());
        w.settle();

        const QString root = AppPaths::projectsRoot();
        if (c.created) {
            EXPECT_TRUE(QFileInfo(QDir(root).filePath(*c.created)).isDir());
            EXPECT_EQ(w.model().selectedProject(), *c.created);
            EXPECT_FALSE(w.state().overlays().showNewProjectAlert());
            expectNoTwin(c);
        } else {
            // The alert stays with the reason; nothing is selected.
            EXPECT_EQ(w.model().selectedProject(), before);
            EXPECT_TRUE(w.state().overlays().showNewProjectAlert());
            EXPECT_TRUE(alert->isVisible());
            EXPECT_EQ(shown(note), c.refusal);
            EXPECT_EQ(field->text(), c.typed);
            EXPECT_EQ(test::layout::clipped(alert).join(u'\n'), QString());
        }
    }
}

TEST(ProjectNamesWindow, TheProjectsPanelShowsTheFolderAndSaysWhyANameIsRefused) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        test::PrefsWindow w;
        blockFolder();
        makeExisting(c);
        run(w.model().refresh());
        w.open(LeftPanel::projects);
        auto* panel = w.panel<ProjectsPanel>();
        ASSERT_NE(panel, nullptr);
        const QString before = w.model().selectedProject();
        auto* field = panel->findChild<QLineEdit*>(u"newProjectField"_qs);
        auto* add = panel->findChild<QPushButton*>(u"addProjectButton"_qs);
        auto* note = panel->findChild<QLabel*>(u"newProjectNote"_qs);
        typeText(field, c.typed);
        w.settle();
        EXPECT_EQ(shown(note), c.noteBefore);

        QTest::mouseClick(add, Qt::LeftButton);
        run(w.model().refresh());
        w.settle();
        if (c.created) {
            EXPECT_TRUE(QFileInfo(QDir(AppPaths::projectsRoot()).filePath(*c.created)).isDir());
            EXPECT_EQ(w.model().selectedProject(), *c.created);
            EXPECT_EQ(field->text(), QString());
            expectNoTwin(c);
            EXPECT_EQ(shown(note), std::nullopt);
        } else {
            EXPECT_EQ(w.model().selectedProject(), before);
            EXPECT_EQ(field->text(), c.typed);
            EXPECT_EQ(shown(note), c.refusal);
        }
        // Every project's row shows its whole name, accents and descenders included.
        EXPECT_EQ(test::layout::clipped(panel).join(u'\n'), QString());
    }
}

// At the smallest window, long project names are cut with "…" (whole in the tooltip): the
// projects and private panels keep their width, and every privacy switch stays in view.
TEST(ProjectNamesWindow, LongNamesAreCutSoThePanelsKeepTheirWidthAndSwitches) {
    test::PrefsWindow w;
    const QStringList names{QString::fromUtf8("Çok uzun bir proje adı gerçekten çok uzun"),
                            "Second very long project name that keeps going and going"};
    for (const QString& name : names) ASSERT_TRUE(QDir(AppPaths::projectsRoot()).mkpath(name));
    run(w.model().refresh());
    for (const LeftPanel which : {LeftPanel::projects, LeftPanel::privacy}) {
        w.open(which);
        QWidget* panel = which == LeftPanel::projects
                             ? static_cast<QWidget*>(w.panel<ProjectsPanel>())
                             : w.panel<PrivacyPanel>();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(test::layout::outsideParents(panel, test::layout::Axes::across)
                      .join('\n')
                      .toStdString(),
                  "");
        // Each name shows, whole or cut with its whole self in the tooltip; the longer one
        // does not fit and is cut.
        for (const QString& name : names) {
            QLabel* shown = nullptr;
            for (QLabel* label : panel->findChildren<QLabel*>("name"))
                if (label->isVisible() && (label->text() == name || label->toolTip() == name))
                    shown = label;
            ASSERT_NE(shown, nullptr) << name.toStdString();
            if (name == names.last()) {
                EXPECT_TRUE(shown->text().contains(u'…'));
            }
            // The mouse resting on a cut name (or on its row, where the name lets the mouse
            // through) is told the whole name.
            if (shown->text() != name) {
                QWidget* hovered = shown->testAttribute(Qt::WA_TransparentForMouseEvents)
                                       ? shown->parentWidget()
                                       : shown;
                const QPoint at = hovered->rect().center();
                QHelpEvent hover(QEvent::ToolTip, at, hovered->mapToGlobal(at));
                QApplication::sendEvent(hovered, &hover);
                EXPECT_EQ(hovered->toolTip(), name);
            }
        }
    }
    auto* scroll = w.panel<PrivacyPanel>()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    const QRect view = scroll->viewport()->rect();
    for (QWidget* toggle : w.panel<PrivacyPanel>()->findChildren<QWidget*>("privateSwitch")) {
        const QRect at(toggle->mapTo(scroll->viewport(), QPoint(0, 0)), toggle->size());
        EXPECT_LE(at.right(), view.right()) << toggle->accessibleName().toStdString();
    }
}
