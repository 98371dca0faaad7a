// A persona's folder: the caption kit beside the newest image (only as a bare name in the
// project's folder) and the export of the set, copied byte for byte without a handle and
// watermarked with one, skipping the manifest, never letting a watermarked JPEG overwrite an
// exported PNG, and saying when there was nothing to export or a copy failed.
#include <gtest/gtest.h>

#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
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
    EXPECT_EQ(r, (PersonaFolder::ExportResult{20, 0, false}));
    EXPECT_EQ(PersonaFolder::exportMessage(r), std::nullopt);
    ASSERT_EQ(f.exported().size(), 20);
    EXPECT_FALSE(f.exported().contains("manifest.json"));
    for (const QString& name : f.exported())
        EXPECT_EQ(bytes(QDir(f.dest).filePath(name)), bytes(QDir(f.source).filePath(name)));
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
    EXPECT_EQ(r, (PersonaFolder::ExportResult{20, 0, false}));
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
    EXPECT_EQ(PersonaFolder::exportMessage({3, 2, false}), "Exported 3 file(s); 2 failed to copy.");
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
