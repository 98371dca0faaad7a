// A persona's folder: the caption kit beside the newest image (only as a bare name in the
// project's folder) and the export of the set, copied byte for byte without a handle and
// watermarked with one, skipping the manifest, never letting a watermarked JPEG overwrite an
// exported PNG, and saying when there was nothing to export or a copy failed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>

#include "Coro.h"
#include "app/character/PersonaFolder.h"

using namespace kelmora;

namespace {

QByteArray bytes(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void writeImage(const QString& path, const char* format, QColor color = Qt::darkGreen) {
    QImage img(200, 300, QImage::Format_RGB32);
    img.fill(color);
    ASSERT_TRUE(img.save(path, format));
}

void writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

PersonaFolder::ExportResult counted(int done, int failed = 0) {
    PersonaFolder::ExportResult result;
    result.done = done;
    result.failed = failed;
    return result;
}

// 10 pictures with their kits and the manifest.
struct SetFixture {
    QTemporaryDir root;
    QString source = root.filePath("Influencer - Mia");
    QString dest = root.filePath("out/Influencer - Mia");
    SetFixture() {
        QDir().mkpath(source);
        for (int i = 0; i < 10; ++i) {
            writeImage(QDir(source).filePath(QString("img%1.png").arg(i)), "PNG");
            writeText(QDir(source).filePath(QString("img%1.txt").arg(i)),
                      "kit " + QByteArray::number(i));
        }
        writeText(QDir(source).filePath("manifest.json"), "[]");
        QDir().mkpath(QDir(source).filePath("sub"));
    }
    QStringList exported() const { return QDir(dest).entryList(QDir::Files, QDir::Name); }
};

}  // namespace

TEST(PersonaFolder, ExportWithoutHandleCopiesByteForByte) {
    SetFixture f;
    const PersonaFolder::ExportResult r =
        test::run(PersonaFolder::exportSetTask(f.source, f.dest, QString()));
    EXPECT_EQ(r, counted(20));
    EXPECT_EQ(PersonaFolder::exportMessage(r), std::nullopt);
    ASSERT_EQ(f.exported().size(), 20);
    EXPECT_FALSE(f.exported().contains("manifest.json"));
    for (const QString& name : f.exported())
        EXPECT_EQ(bytes(QDir(f.dest).filePath(name)), bytes(QDir(f.source).filePath(name)));
}

// A picture deleted from the set leaves its kit behind in the folder; the export leaves that
// kit out, so the pack holds one kit per picture.
TEST(PersonaFolder, AKitWhosePictureIsGoneIsNotExported) {
    SetFixture f;
    ASSERT_TRUE(QFile::remove(QDir(f.source).filePath("img3.png")));
    const PersonaFolder::ExportResult r =
        test::run(PersonaFolder::exportSetTask(f.source, f.dest, QString()));
    EXPECT_EQ(r, counted(18));
    EXPECT_FALSE(f.exported().contains("img3.txt"));
    EXPECT_TRUE(f.exported().contains("img4.txt"));
}

TEST(PersonaFolder, ExportWithHandleWatermarksPicturesAndKeepsKits) {
    SetFixture f;
    int calls = 0;
    const PersonaFolder::ExportResult r =
        PersonaFolder::exportSet(f.source, f.dest, "@mia", [&](int done, int total) {
            ++calls;
            EXPECT_EQ(total, 20);
            EXPECT_EQ(done, calls);
        });
    EXPECT_EQ(r, counted(20));
    EXPECT_EQ(calls, 20);
    ASSERT_EQ(f.exported().size(), 20);
    for (int i = 0; i < 10; ++i) {
        const QString png = QString("img%1.png").arg(i);
        const QImage out(QDir(f.dest).filePath(png));
        ASSERT_FALSE(out.isNull());
        EXPECT_EQ(out.size(), QSize(200, 300));
        // The corner carries the handle; the far corner is the untouched picture.
        bool marked = false;
        for (int y = 260; y < 296 && !marked; ++y)
            for (int x = 100; x < 196 && !marked; ++x)
                marked = out.pixelColor(x, y) != QColor(Qt::darkGreen);
        EXPECT_TRUE(marked) << png.toStdString();
        EXPECT_EQ(out.pixelColor(5, 5), QColor(Qt::darkGreen));
        const QString txt = QString("img%1.txt").arg(i);
        EXPECT_EQ(bytes(QDir(f.dest).filePath(txt)), bytes(QDir(f.source).filePath(txt)));
    }
    // A second export replaces what the first wrote.
    EXPECT_EQ(PersonaFolder::exportSet(f.source, f.dest, "@mia").done, 20);
    EXPECT_EQ(f.exported().size(), 20);
}

TEST(PersonaFolder, WatermarkedJpegNeverOverwritesAnExportedPng) {
    QTemporaryDir root;
    const QString source = root.filePath("src");
    const QString dest = root.filePath("dest");
    QDir().mkpath(source);
    writeImage(QDir(source).filePath("shot.png"), "PNG", Qt::red);
    writeImage(QDir(source).filePath("shot.jpg"), "JPEG", Qt::blue);
    writeImage(QDir(source).filePath("other.jpeg"), "JPEG", Qt::blue);
    EXPECT_EQ(PersonaFolder::exportSet(source, dest, "brand").done, 3);
    const QStringList names = QDir(dest).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(names, (QStringList{"other.png", "shot 2.png", "shot.png"}));
    EXPECT_EQ(QImage(QDir(dest).filePath("shot.png")).pixelColor(5, 5), QColor(Qt::red));
    EXPECT_LT(QImage(QDir(dest).filePath("shot 2.png")).pixelColor(5, 5).red(), 40);
}

TEST(PersonaFolder, ExportMessages) {
    QTemporaryDir root;
    const QString empty = root.filePath("empty");
    QDir().mkpath(empty);
    const PersonaFolder::ExportResult none =
        PersonaFolder::exportSet(empty, root.filePath("d"), "");
    EXPECT_EQ(PersonaFolder::exportMessage(none), "Nothing to export");
    // A destination under a plain file cannot be made.
    writeText(root.filePath("file"), "x");
    const PersonaFolder::ExportResult blocked =
        PersonaFolder::exportSet(empty, root.filePath("file/sub"), "");
    EXPECT_TRUE(blocked.noDestination);
    EXPECT_EQ(PersonaFolder::exportMessage(blocked),
              "Export failed: couldn't create the destination folder.");
    PersonaFolder::ExportResult someFailed = counted(3, 2);
    someFailed.failedNames = QStringList{"b.png", "c.txt"};
    EXPECT_EQ(PersonaFolder::exportMessage(someFailed),
              "Exported 3 file(s); 2 failed to copy: b.png, c.txt.");
    EXPECT_EQ(PersonaFolder::exportDoneText(counted(3), "/tmp/out/Influencer - Mia"),
              "Exported 3 file(s) to \u201C/tmp/out/Influencer - Mia\u201D");
}

// The set's own folder, or a folder inside it, as the destination: nothing is written and every
// file of the set stays as it was (the destination is the same folder when the user picks the
// projects root, since both take the persona's project name).
TEST(PersonaFolder, ExportIntoTheSetItselfIsRefusedAndChangesNothing) {
    SetFixture f;
    QMap<QString, QByteArray> before;
    for (const QString& name : QDir(f.source).entryList(QDir::Files)) {
        before.insert(name, bytes(QDir(f.source).filePath(name)));
    }
    QDir().mkpath(f.root.filePath("link-parent"));
    ASSERT_TRUE(QFile::link(f.source, f.root.filePath("link-parent/alias")));
    const QString destinations[] = {
        f.source,
        f.source + "/",
        f.root.filePath("out/../Influencer - Mia"),
        QDir(f.source).filePath("sub"),
        QDir(f.source).filePath("new/deeper"),
        f.root.filePath("link-parent/alias"),
    };
    for (const QString& destination : destinations) {
        for (const QString& handle : {QString(), QString("@mia")}) {
            const PersonaFolder::ExportResult r =
                PersonaFolder::exportSet(f.source, destination, handle);
            EXPECT_TRUE(r.refused) << destination.toStdString();
            EXPECT_EQ(r.done + r.failed, 0);
            EXPECT_EQ(PersonaFolder::exportMessage(r),
                      "Export stopped: the chosen folder is this persona's own folder or lies "
                      "inside it. Pick a folder outside it; nothing was changed.");
        }
    }
    QMap<QString, QByteArray> after;
    for (const QString& name : QDir(f.source).entryList(QDir::Files))
        after.insert(name, bytes(QDir(f.source).filePath(name)));
    EXPECT_EQ(after, before);
    EXPECT_FALSE(QFileInfo::exists(QDir(f.source).filePath("new")));
    // A sibling whose name starts like the set's is not inside it.
    EXPECT_FALSE(PersonaFolder::destinationInsideSource(f.source, f.source + " 2"));
}

// A file that cannot be written is named; what the destination held under that name stays
// until a whole new copy replaces it.
TEST(PersonaFolder, FailedFilesAreNamedAndOldCopiesStayUntilReplaced) {
    SetFixture f;
    QDir().mkpath(f.dest);
    // A folder where img3.txt would go: that file cannot be written.
    QDir().mkpath(QDir(f.dest).filePath("img3.txt"));
    writeText(QDir(f.dest).filePath("img4.txt"), "older export");
    const PersonaFolder::ExportResult r = PersonaFolder::exportSet(f.source, f.dest, QString());
    EXPECT_EQ(r.done, 19);
    EXPECT_EQ(r.failedNames, QStringList{"img3.txt"});
    EXPECT_EQ(PersonaFolder::exportMessage(r), "Exported 19 file(s); 1 failed to copy: img3.txt.");
    EXPECT_EQ(bytes(QDir(f.dest).filePath("img4.txt")), "kit 4");
    // No temporary file is left behind.
    EXPECT_EQ(QDir(f.dest).entryList(QDir::Files | QDir::Hidden).size(), 19);
}

// A pipe or a link to one named like a picture would block a copy for ever: only regular files
// (and links to them) are exported.
TEST(PersonaFolder, OnlyRegularFilesAreExported) {
    SetFixture f;
    const QByteArray pipe = QFile::encodeName(QDir(f.source).filePath("stuck.png"));
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QDir(f.source).filePath("stuck.png"),
                            QDir(f.source).filePath("stuck-link.png")));
    ASSERT_TRUE(
        QFile::link(QDir(f.source).filePath("img0.png"), QDir(f.source).filePath("alias.png")));
    const PersonaFolder::ExportResult r =
        test::run(PersonaFolder::exportSetTask(f.source, f.dest, "@mia"));
    EXPECT_EQ(r.done, 21);
    EXPECT_EQ(r.failed, 0);
    EXPECT_FALSE(f.exported().contains("stuck.png"));
    EXPECT_FALSE(f.exported().contains("stuck-link.png"));
    EXPECT_TRUE(f.exported().contains("alias.png"));
}

TEST(PersonaFolder, CaptionKitGoesBesideTheNewestImageOnly) {
    QTemporaryDir root;
    QDir().mkpath(root.filePath("Influencer - Mia"));
    StoredGeneration newest;
    newest.file = "a.b.png";
    newest.project = "Influencer - Mia";
    StoredGeneration older = newest;
    older.file = "old.png";
    EXPECT_TRUE(PersonaFolder::writeCaption("Hi\n\n#x", "@me", {newest, older}, root.path()));
    const QByteArray kit = bytes(root.filePath("Influencer - Mia/a.b.txt"));
    EXPECT_TRUE(kit.startsWith("Instagram: @me\n"));
    EXPECT_FALSE(QFile::exists(root.filePath("Influencer - Mia/old.txt")));

    // Names from the manifest never reach outside the project folder.
    StoredGeneration escape = newest;
    escape.file = "../../evil.png";
    EXPECT_FALSE(PersonaFolder::writeCaption("Hi", "", {escape}, root.path()));
    escape.file = "ok.png";
    escape.project = "../../elsewhere";
    QDir().mkpath(root.filePath("elsewhere"));
    PersonaFolder::writeCaption("Hi", "", {escape}, root.path());
    EXPECT_FALSE(QFile::exists(root.filePath("elsewhere/ok.txt")));
    EXPECT_FALSE(PersonaFolder::writeCaption("", "", {newest}, root.path()));
    EXPECT_FALSE(PersonaFolder::writeCaption("Hi", "", {}, root.path()));
}
