// What the character studio does with the persona's files in the real window: an export into
// the projects root (the persona's own folder) is refused and leaves the set as it was, a
// finished export says where it went, the folder button opens the folder itself, and personas
// whose names come out alike each get a folder of their own.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

#include "StudioWindow.h"
#include "TestEnv.h"
#include "app/character/CharacterWidgets.h"
#include "app/character/InfluencerRules.h"
#include "app/character/PersonaEditSheet.h"
#include "app/character/PersonaFolder.h"
#include "app/design/ElidedText.h"
#include "kit/AppPaths.h"
#include "tests/app/ToastRecorder.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// Takes every file URL the studio asks the desktop to open, instead of a file manager.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// A studio with the first persona's set on disk: three pictures and their kits.
struct ExportStudio {
    ScriptedStudio s;
    OpenedUrls opened;
    ToastRecorder toasts{s.view().state().toast()};
    InfluencerView* v = nullptr;
    QString folder;
    QMap<QString, QByteArray> set;

    ExportStudio() {
        v = openStudio(s.view());
        if (!v) return;
        QCoreApplication::processEvents();
        folder = v->state().folderPath(*v->state().selectedPersona());
        QDir().mkpath(folder);
        for (int i = 0; i < 3; ++i) {
            QImage img(40, 60, QImage::Format_RGB32);
            img.fill(Qt::darkCyan);
            const QString png = QDir(folder).filePath(QString("shot%1.png").arg(i));
            img.save(png, "PNG");
            QFile kit(QDir(folder).filePath(QString("shot%1.txt").arg(i)));
            kit.open(QIODevice::WriteOnly);
            kit.write("caption " + QByteArray::number(i));
        }
        set = onDisk();
    }
    ~ExportStudio() { character::setChooser({}); }
    QMap<QString, QByteArray> onDisk() const {
        QMap<QString, QByteArray> out;
        for (const QString& name : QDir(folder).entryList(QDir::Files)) {
            QFile f(QDir(folder).filePath(name));
            f.open(QIODevice::ReadOnly);
            out.insert(name, f.readAll());
        }
        return out;
    }
    // Presses "Export pack to folder" and picks `chosen` in the folder dialog.
    void exportTo(const QString& chosen) {
        character::setChooser([chosen](QWidget*, bool, const QString&,
                                       std::function<void(const QString&)> pick) { pick(chosen); });
        click(child<QPushButton>(v, "exportButton"));
        EXPECT_TRUE(waitUntil([&] { return !v->state().exporting(); }));
        QCoreApplication::processEvents();
    }
};

}  // namespace

TEST(PersonaFiles, ExportIntoTheProjectsRootIsRefusedAndKeepsEveryFile) {
    ExportStudio e;
    ASSERT_TRUE(e.v);
    ASSERT_EQ(e.set.size(), 6);
    PersonaFolder::ExportResult refused;
    refused.refused = true;
    // The projects root gives the persona's own folder as the destination; the folder itself
    // gives one inside it.
    for (const QString& chosen : {AppPaths::projectsRoot(), e.folder}) {
        e.exportTo(chosen);
        EXPECT_EQ(e.onDisk(), e.set) << chosen.toStdString();
        EXPECT_TRUE(e.v->errorLine()->isVisible());
        EXPECT_EQ(e.v->errorLine()->text(), PersonaFolder::exportMessage(refused));
        EXPECT_TRUE(e.toasts.shown.isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(e.folder).filePath(QFileInfo(e.folder).fileName())));
}

TEST(PersonaFiles, AFinishedExportSaysWhereItWent) {
    ExportStudio e;
    ASSERT_TRUE(e.v);
    QTemporaryDir out;
    e.exportTo(out.path());
    const QString destination = QDir(out.path()).filePath(QFileInfo(e.folder).fileName());
    EXPECT_EQ(QDir(destination).entryList(QDir::Files).size(), 6);
    EXPECT_EQ(e.toasts.shown, QStringList{"Exported 6 file(s) to \u201C" + destination + "\u201D"});
    EXPECT_FALSE(e.v->errorLine()->isVisible());
    EXPECT_EQ(child<QPushButton>(e.v, "exportButton")->text(), "Export pack to folder");
    EXPECT_EQ(e.onDisk(), e.set);
}

TEST(PersonaFiles, TheFolderButtonOpensThePersonasFolderItself) {
    ExportStudio e;
    ASSERT_TRUE(e.v);
    click(child(e.v, "revealFolder"));
    EXPECT_EQ(e.opened.urls, QList<QUrl>{QUrl::fromLocalFile(e.folder)});
}

// "Ana/Bel", "Ana Bel" and "Ana:Bel" each show and fill a folder of their own.
TEST(PersonaFiles, PersonasNamedAlikeShowFoldersOfTheirOwn) {
    ScriptedStudio s;
    InfluencerView* v = openStudio(s.view());
    ASSERT_TRUE(v);
    QStringList shown;
    for (const QString& name : {QString("Ana/Bel"), QString("Ana Bel"), QString("Ana:Bel")}) {
        Persona p = InfluencerRules::blankPersona(QString());
        p.name = name;
        v->state().saveFromEditor(p);
        QCoreApplication::processEvents();
        // The row cuts a name wider than the column; it holds the whole one.
        shown.append(child<ElidedLabel>(v, "projectName")->fullText());
        EXPECT_EQ(shown.last(), v->state().projectOf(p));
    }
    EXPECT_EQ(shown.first(), "Influencer - Ana Bel");
    EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), 3);
}

// Renamed to another persona's name and back through the editor, a persona shows and exports
// its own folder with its set again, and no folder it does not use is left behind.
TEST(PersonaFiles, RenamedBackAPersonaExportsItsOwnSetAgain) {
    ExportStudio e;
    ASSERT_TRUE(e.v);
    ASSERT_TRUE(e.folder.endsWith("/Influencer - Astrid"));
    auto rename = [&](const QString& name) {
        click(child<QPushButton>(e.v, "editCharacter"));
        PersonaEditSheet* sheet = e.v->editor();
        if (!sheet) return QString();
        typeInto(sheet->nameField(), name);
        click(sheet->saveButton());
        QCoreApplication::processEvents();
        return child<ElidedLabel>(e.v, "projectName")->fullText();
    };
    EXPECT_EQ(rename("Elena"), "Influencer - Elena 11111111");
    EXPECT_EQ(rename("  Astrid  "), "Influencer - Astrid");
    const QDir root(AppPaths::projectsRoot());
    EXPECT_FALSE(QFileInfo::exists(root.filePath("Influencer - Astrid 11111111")));
    EXPECT_FALSE(QFileInfo::exists(root.filePath("Influencer - Elena 11111111")));

    QTemporaryDir out;
    e.exportTo(out.path());
    const QDir destination(QDir(out.path()).filePath("Influencer - Astrid"));
    EXPECT_EQ(destination.entryList(QDir::Files).size(), 6);
    EXPECT_EQ(e.onDisk(), e.set);
}

// Renaming a persona to the name of one after it in the list leaves the other its folder and
// pictures: the renamed one gets a folder of its own.
TEST(PersonaFiles, RenamingToAnotherPersonasNameLeavesThatPersonaItsFolder) {
    ScriptedStudio s;
    InfluencerView* v = openStudio(s.view());
    ASSERT_TRUE(v);
    Persona mia = InfluencerRules::blankPersona(QString());
    mia.name = "Mia";
    v->state().saveFromEditor(mia);
    Persona noah = InfluencerRules::blankPersona(QString());
    noah.name = "Noah";
    v->state().saveFromEditor(noah);
    const QString noahFolder = v->state().folderPath(noah);
    ASSERT_TRUE(noahFolder.endsWith("/Influencer - Noah"));
    ASSERT_TRUE(QDir().mkpath(noahFolder));
    QImage(8, 8, QImage::Format_RGB32).save(QDir(noahFolder).filePath("noah.png"));

    mia.name = "Noah";
    v->state().saveFromEditor(mia);
    QCoreApplication::processEvents();
    EXPECT_EQ(v->state().folderPath(noah), noahFolder);
    const QString renamed = v->state().projectOf(mia);
    EXPECT_NE(renamed, v->state().projectOf(noah));
    EXPECT_TRUE(renamed.startsWith("Influencer - Noah ")) << renamed.toStdString();
    EXPECT_EQ(child<ElidedLabel>(v, "projectName")->fullText(), renamed);
    // So it stays after a restart, when the list is read again in the same order.
    EXPECT_TRUE(QFileInfo(v->state().folderPath(mia)).isDir());
    EXPECT_EQ(InfluencerRules::personaProject(noah, {mia, noah}, AppPaths::projectsRoot()),
              "Influencer - Noah");
}

// A folder left behind by a persona renamed since (or deleted) is not taken by a new persona of
// that name: its pictures are not the new one's set, nor in its export. A persona saved again
// under its own name keeps its folder.
TEST(PersonaFiles, ANewPersonaDoesNotTakeAFolderLeftWithAnothersPictures) {
    ScriptedStudio s;
    InfluencerView* v = openStudio(s.view());
    ASSERT_TRUE(v);
    Persona first = InfluencerRules::blankPersona(QString());
    first.name = "Lena";
    v->state().saveFromEditor(first);
    const QString left = v->state().folderPath(first);
    ASSERT_TRUE(left.endsWith("/Influencer - Lena"));
    ASSERT_TRUE(QDir().mkpath(left));
    QImage(8, 8, QImage::Format_RGB32).save(QDir(left).filePath("lena.png"));
    v->state().saveFromEditor(first);  // saved again as it is: still its folder
    EXPECT_EQ(v->state().folderPath(first), left);

    first.name = "Lena Nova";
    v->state().saveFromEditor(first);
    Persona second = InfluencerRules::blankPersona(QString());
    second.name = "Lena";
    v->state().saveFromEditor(second);
    QCoreApplication::processEvents();
    const QString own = v->state().projectOf(second);
    EXPECT_TRUE(own.startsWith("Influencer - Lena ")) << own.toStdString();
    EXPECT_TRUE(QFileInfo(v->state().folderPath(second)).isDir());
    EXPECT_TRUE(QFile::exists(QDir(left).filePath("lena.png")));
}

// The reference image takes only a PNG or JPEG picture: a file of another kind typed into the
// dialog is named on the row and leaves the reference as it was.
TEST(PersonaFiles, TheReferenceImageTakesOnlyAPicture) {
    ScriptedStudio s;
    QTemporaryDir files;
    const QString notes = QDir(files.path()).filePath("notes.png");
    QFile text(notes);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("shopping list\n");
    text.close();
    const QString face = QDir(files.path()).filePath("face.jpg");
    ASSERT_TRUE(QImage(16, 16, QImage::Format_RGB32).save(face, "JPEG"));
    QString answer;
    character::setChooser([&](QWidget*, bool, const QString&,
                              std::function<void(const QString&)> chosen) { chosen(answer); });
    InfluencerView* v = openStudio(s.view());
    ASSERT_TRUE(v);
    Persona p = InfluencerRules::blankPersona(QString());
    p.name = "Mia";
    v->state().saveFromEditor(p);
    click(child<QPushButton>(v, "editCharacter"));
    PersonaEditSheet* sheet = v->editor();
    ASSERT_TRUE(sheet);
    auto* choose = sheet->findChild<QPushButton*>("chooseReference");
    ASSERT_TRUE(choose);

    answer = face;
    click(choose);
    EXPECT_EQ(sheet->persona().referenceImagePath, face);
    answer = notes;
    click(choose);
    EXPECT_EQ(sheet->persona().referenceImagePath, face);
    QStringList rowTexts;
    for (QLabel* label : sheet->findChildren<QLabel*>())
        if (label->isVisible()) rowTexts << label->text();
    EXPECT_TRUE(rowTexts.contains(PersonaEditSheet::referenceRefusalText(notes)));
    character::setChooser({});
}

#include "PersonaFilesTest.moc"
