// On-device cut-out: subjects found on small pictures whose answer is known (discs on a busy
// backdrop, and photo-like scenes of the labelled set: shaded, frame-filling, several subjects,
// soft and cluttered backdrops), nothing for pictures without a subject (plain, sky over
// ground, facades, soft lights) or files that are not pictures, the cut-out's size and
// transparency, and the compositing geometry; real photographs get their subject or a refusal.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFuture>
#include <QImage>
#include <QtConcurrent/QtConcurrentRun>

#include "CutoutScenes.h"
#include "VisionFixtures.h"
#include "app/tools/BackgroundRemoval.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

struct SubjectCase {
    const char* name;
    int w, h;
    QList<Disc> discs;
};

const QList<SubjectCase>& subjectCases() {
    static const QList<SubjectCase> cases = {
        {"one blue disc", 160, 120, {{QPointF(80, 60), 32, QColor(40, 90, 200)}}},
        {"one red disc off centre", 150, 150, {{QPointF(52, 48), 28, QColor(200, 60, 50)}}},
        {"dark disc on the lower edge", 160, 120, {{QPointF(80, 108), 34, QColor(30, 30, 40)}}},
        {"two discs",
         200,
         140,
         {{QPointF(55, 70), 30, QColor(40, 90, 200)}, {QPointF(150, 60), 22, QColor(60, 170, 80)}}},
        {"two discs of one colour",
         180,
         120,
         {{QPointF(45, 45), 24, QColor(200, 60, 50)}, {QPointF(130, 80), 26, QColor(200, 60, 50)}}},
    };
    return cases;
}

}  // namespace

TEST(BackgroundRemoval, FindsEverySubjectOnABusyBackdrop) {
    for (const SubjectCase& c : subjectCases()) {
        SCOPED_TRACE(c.name);
        const QImage picture = synthetic::discsOnTexture(c.w, c.h, c.discs);
        const auto mask = BackgroundRemoval::subjectMask(picture);
        ASSERT_TRUE(mask);
        EXPECT_EQ(mask->size(), picture.size());
        EXPECT_EQ(mask->format(), QImage::Format_Grayscale8);
        EXPECT_GE(iou(*mask, synthetic::discTruth(c.w, c.h, c.discs)), 0.9);
        for (const Disc& d : c.discs) EXPECT_GE(discKept(*mask, d), 0.9);
    }
}

// A few scenes of each kind from the labelled set; the benchmark measures the whole set.
TEST(BackgroundRemoval, KeepsTheSubjectOfPhotoLikeScenes) {
    const QStringList names = {
        "apple-studio",      // half of it in shade
        "dog-face-close",    // a head filling most of the frame, touching three edges
        "two-people-room",   // two people before shelves, a window and pictures
        "three-fruit",       // three subjects in a row
        "fruit-soft-field",  // a sharp subject before a soft, colourful backdrop
        "person-park",       // a person standing before sky and grass
        "animal-leaves",     // an animal among sunlit leaves brighter than it
        "dog-tongue-close",  // a furry head filling the frame, its bright tongue out
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const auto scene = cutoutScene(name);
        ASSERT_TRUE(scene && scene->hasSubject());
        // Through the file, as the fast tool and auto-select read it.
        const auto png = BackgroundRemoval::foregroundMaskPNG(scene->picturePath);
        ASSERT_TRUE(png);
        const QImage mask = QImage::fromData(*png);
        EXPECT_EQ(mask.size(), scene->truth.size());
        EXPECT_GE(maskIoU(mask, scene->truth), 0.6);
    }
}

TEST(BackgroundRemoval, RefusesScenesWithoutASubject) {
    FixtureFolder folder;
    const QImage subject =
        synthetic::discsOnTexture(120, 90, {{QPointF(60, 45), 25, QColor(40, 90, 200)}});
    const QString subjectPath = folder.save("subject.png", subject);
    const QStringList names = {
        "none-sky-grass",       // sky over a meadow: not "the band of sky"
        "none-sky-field-high",  // a light band along the horizon
        "none-street",          // repeated facades
        "none-bokeh",           // soft lights and colours, nothing in focus
        "none-planks",          // one plank unlike the others, from edge to edge
        "none-room",            // shelves, frames and a lamp, none of them the subject
        "none-street-grey-sky",  // one house of a street, no more its subject than the next
        "none-facade-sky",       // a facade's cornice along the sky
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const auto scene = cutoutScene(name);
        ASSERT_TRUE(scene && !scene->hasSubject());
        EXPECT_FALSE(BackgroundRemoval::subjectMask(QImage(scene->picturePath)));
        EXPECT_FALSE(BackgroundRemoval::cutoutPNG(scene->picturePath));
        EXPECT_FALSE(BackgroundRemoval::foregroundMaskPNG(scene->picturePath));
        EXPECT_FALSE(BackgroundRemoval::compose(scene->picturePath, subjectPath));
    }
}

// Real photographs the studio never saw: a sound subject or a refusal, never a part of the
// subject (a cup's rim, a cat's eye, the red panels of a motorcycle, a suit without its head),
// the backdrop or a piece of a pattern claimed as "the subject".
TEST(BackgroundRemoval, RealPhotographsGetTheirSubjectOrARefusal) {
    enum class Answer { Subject, SubjectOrRefusal, Refusal };
    struct PhotoCase {
        const char* name;
        Answer answer;
        double minIoU;  // for a subject cut out
    };
    using enum Answer;
    const PhotoCase cases[] = {
        {"coffee", Subject, 0.85},   // a cup on its saucer: its bright rim alone stood out
        {"camera", Subject, 0.8},    // a person and a tripod before a field and a skyline
        {"rocket", Subject, 0.7},    // a slender rocket in floodlights that glow in the sky
        {"apple", Subject, 0.85},    // a fruit on a table, a pencil in front
        {"orange", Subject, 0.6},    // a fruit with its left half in deep shade
        {"fish", Subject, 0.8},      // a drawn fish, bubbles beside it
        {"footballer", Subject, 0.6},  // a player on a pitch before a blurred crowd
        {"squirrel", SubjectOrRefusal, 0.6},  // among sunlit leaves, which are no subject
        {"astronaut", Refusal, 0},   // the flag behind her went with the suit, the head did not
        {"chelsea", Refusal, 0},     // a cat filling the frame: only its eye and nose stood out
        {"motorcycle", Refusal, 0},  // in a cluttered garage: only the red panels stood out
        {"street", Refusal, 0},      // houses under a grey sky: the sky stood out
        {"facade", Refusal, 0},      // a building filling the frame: its lower floor stood out
        {"aerial1", Refusal, 0},     // a town from the air
        {"aerial2", Refusal, 0},     // a town by the sea from the air
        {"fruits", Refusal, 0},      // a still life of cut fruit filling the frame
        {"board", Refusal, 0},       // a circuit board filling the frame
        {"painting", Refusal, 0},    // a painted night sky over a village
        {"box", Refusal, 0},         // a box's front filling the frame
        {"sweets", Refusal, 0},      // sweets scattered over a plain ground
        {"desk", Refusal, 0},        // a cap, a ball, a pencil, a coin and a lighter apart
        {"pixels", Refusal, 0},      // a scattering of small icons, one as bright as the next
        {"licorice", Refusal, 0},    // a repeated pattern with one colourful stripe
        {"grass", Refusal, 0},       // texture filling the frame
        {"gravel", Refusal, 0},
        {"brick", Refusal, 0},
        {"wood", Refusal, 0},        // a wall of wooden slats
        {"hubble", Refusal, 0},      // a field of galaxies
        {"coins", Refusal, 0},       // two dozen coins in a grid
    };
    for (const PhotoCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto photo = cutoutPhoto(QString::fromLatin1(c.name));
        ASSERT_TRUE(photo);
        const auto mask = BackgroundRemoval::subjectMask(QImage(photo->picturePath));
        if (c.answer == Refusal) {
            EXPECT_FALSE(mask);
            continue;
        }
        ASSERT_TRUE(photo->hasSubject());
        if (c.answer == Subject) {
            ASSERT_TRUE(mask);
        }
        if (mask) {
            EXPECT_GE(maskIoU(*mask, photo->truth), c.minIoU);
        }
    }
}

TEST(BackgroundRemoval, SameResultEveryTimeAndOnAnyThread) {
    const QList<Disc> discs = {{QPointF(60, 50), 26, QColor(40, 90, 200)}};
    const QImage picture = synthetic::discsOnTexture(120, 100, discs);
    const auto first = BackgroundRemoval::subjectMask(picture);
    ASSERT_TRUE(first);
    EXPECT_EQ(BackgroundRemoval::subjectMask(picture), first);

    // Several at once on the worker pool, as "All sizes" and overlapping removals run.
    QList<QFuture<std::optional<QImage>>> runs;
    for (int i = 0; i < 6; ++i)
        runs.append(
            QtConcurrent::run([picture] { return BackgroundRemoval::subjectMask(picture); }));
    for (auto& run : runs) EXPECT_EQ(run.result(), first);
}

// Photographs decode to opaque 32-bit pixels, pictures made in the studio may carry alpha or
// come as packed 24-bit rows: the subject found is the same in every form.
TEST(BackgroundRemoval, SameSubjectWhateverThePixelFormat) {
    const auto photo = cutoutPhoto(QStringLiteral("apple"));
    ASSERT_TRUE(photo);
    // An odd width, so packed rows end in padding.
    const QImage picture = QImage(photo->picturePath)
                               .scaledToWidth(301, Qt::SmoothTransformation)
                               .convertToFormat(QImage::Format_RGB32);
    const auto expected = BackgroundRemoval::subjectMask(picture);
    ASSERT_TRUE(expected);
    EXPECT_GE(maskIoU(*expected, photo->truth.scaled(picture.size())), 0.85);
    for (const QImage::Format format :
         {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888,
          QImage::Format_BGR888, QImage::Format_RGBX8888}) {
        SCOPED_TRACE(int(format));
        const auto mask = BackgroundRemoval::subjectMask(picture.convertToFormat(format));
        ASSERT_TRUE(mask);
        EXPECT_EQ(*mask, *expected);
    }
}

TEST(BackgroundRemoval, NothingWithoutASubject) {
    FixtureFolder folder;
    const QImage flat = flatImage(120, 90);
    const QImage texture = synthetic::texturedBackground(120, 90);
    const QImage subject =
        synthetic::discsOnTexture(120, 90, {{QPointF(60, 45), 25, QColor(40, 90, 200)}});
    const QString flatPath = folder.save("flat.png", flat);
    const QString subjectPath = folder.save("subject.png", subject);

    EXPECT_FALSE(BackgroundRemoval::subjectMask(flat));
    EXPECT_FALSE(BackgroundRemoval::subjectMask(texture));  // backdrop only
    EXPECT_FALSE(BackgroundRemoval::cutout(flat));
    EXPECT_FALSE(BackgroundRemoval::cutout(QImage()));
    EXPECT_FALSE(BackgroundRemoval::compose(flat, subject));

    // Files: a flat picture, a missing file, bytes that are not a picture.
    const QStringList unusable = {flatPath, folder.filePath("missing.png"),
                                  folder.write("notes.png", "not a picture at all")};
    for (const QString& path : unusable) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(BackgroundRemoval::cutout(path));
        EXPECT_FALSE(BackgroundRemoval::cutoutPNG(path));
        EXPECT_FALSE(BackgroundRemoval::foregroundMaskPNG(path));
        EXPECT_FALSE(BackgroundRemoval::compose(path, subjectPath));
    }
    // A background that cannot be read gives nothing either.
    EXPECT_FALSE(BackgroundRemoval::compose(subjectPath, folder.filePath("missing.png")));
}

TEST(BackgroundRemoval, CutoutKeepsTheSubjectAndClearsTheRest) {
    FixtureFolder folder;
    const Disc disc{QPointF(70, 50), 30, QColor(200, 60, 50)};
    const QImage picture = synthetic::discsOnTexture(140, 100, {disc});
    const QString path = folder.save("portrait.png", picture);

    const auto png = BackgroundRemoval::cutoutPNG(path);
    ASSERT_TRUE(png);
    const QImage cut = QImage::fromData(*png);
    ASSERT_FALSE(cut.isNull());
    EXPECT_EQ(cut.size(), picture.size());  // the full frame, not cropped to the subject
    EXPECT_TRUE(cut.hasAlphaChannel());

    // Inside: opaque, the picture's own colour. Outside: fully transparent.
    const QRgb centre = cut.pixel(70, 50);
    EXPECT_EQ(qAlpha(centre), 255);
    EXPECT_EQ(centre & 0xffffff, picture.pixel(70, 50) & 0xffffff);
    for (const QPoint p : {QPoint(0, 0), QPoint(139, 0), QPoint(0, 99), QPoint(139, 99),
                           QPoint(120, 50), QPoint(70, 90)})
        EXPECT_EQ(qAlpha(cut.pixel(p)), 0) << p.x() << "," << p.y();
    EXPECT_GE(iou(cut, synthetic::discTruth(140, 100, {disc})), 0.9);
}

TEST(BackgroundRemoval, MaskPngIsGreyscaleAtThePicturesSize) {
    FixtureFolder folder;
    const Disc disc{QPointF(50, 40), 22, QColor(40, 90, 200)};
    const QString path = folder.save("product.png", synthetic::discsOnTexture(110, 80, {disc}));
    const auto png = BackgroundRemoval::foregroundMaskPNG(path);
    ASSERT_TRUE(png);
    const QImage mask = QImage::fromData(*png);
    EXPECT_EQ(mask.size(), QSize(110, 80));
    EXPECT_TRUE(mask.isGrayscale());
    EXPECT_EQ(qGray(mask.pixel(50, 40)), 255);
    EXPECT_EQ(qGray(mask.pixel(2, 2)), 0);
}

TEST(BackgroundRemoval, CoverRectScalesOnceAndCutsEqualStrips) {
    struct Case {
        QSizeF frame, background;
        double scale;
    };
    const QList<Case> cases = {
        {{1024, 1024}, {1920, 1080}, 1024.0 / 1080.0},  // wide: strips off left and right
        {{1024, 1024}, {512, 512}, 2.0},                // small: enlarged
        {{832, 1216}, {1024, 1024}, 1216.0 / 1024.0},   // portrait frame: strips off the sides
        {{1216, 832}, {1024, 1024}, 1216.0 / 1024.0},   // landscape frame: top and bottom
    };
    for (const Case& c : cases) {
        const QRectF r = BackgroundRemoval::coverRect(c.frame, c.background);
        SCOPED_TRACE(QStringLiteral("%1x%2 over %3x%4")
                         .arg(c.frame.width())
                         .arg(c.frame.height())
                         .arg(c.background.width())
                         .arg(c.background.height())
                         .toStdString());
        EXPECT_NEAR(r.width() / c.background.width(), c.scale, 1e-9);
        EXPECT_NEAR(r.height() / c.background.height(), c.scale, 1e-9);
        // Covers the frame, with what overflows split evenly on both sides.
        EXPECT_LE(r.left(), 1e-9);
        EXPECT_LE(r.top(), 1e-9);
        EXPECT_NEAR(-r.left(), r.right() - c.frame.width(), 1e-9);
        EXPECT_NEAR(-r.top(), r.bottom() - c.frame.height(), 1e-9);
    }
    const QRectF wide = BackgroundRemoval::coverRect({1024, 1024}, {1920, 1080});
    EXPECT_NEAR(-wide.left(), (1920 * 1024.0 / 1080.0 - 1024) / 2, 1e-9);
}

TEST(BackgroundRemoval, ComposePutsTheSubjectOverTheCoveredScene) {
    FixtureFolder folder;
    const Disc disc{QPointF(64, 64), 26, QColor(40, 90, 200)};
    const QImage subject = synthetic::discsOnTexture(128, 128, {disc});
    // A wide scene whose red rises from left to right: which columns survive shows the scale
    // and the centring.
    QImage scene(240, 135, QImage::Format_RGB32);
    for (int y = 0; y < scene.height(); ++y)
        for (int x = 0; x < scene.width(); ++x)
            scene.setPixel(x, y, qRgb(int(x * 255.0 / 239.0), 200, 40));
    const auto png = BackgroundRemoval::compose(folder.save("subject.png", subject),
                                                folder.save("scene.png", scene));
    ASSERT_TRUE(png);
    const QImage out = QImage::fromData(*png);
    ASSERT_EQ(out.size(), QSize(128, 128));

    // Scale 128/135; 52.5 scene columns are cut off on each side.
    const double s = 128.0 / 135.0;
    for (int x : {2, 20, 107, 125}) {
        const double sceneX = (x + 0.5) / s + 52.5 - 0.5;
        EXPECT_NEAR(qRed(out.pixel(x, 5)), sceneX * 255.0 / 239.0, 3.0) << x;
        EXPECT_EQ(qAlpha(out.pixel(x, 5)), 255);
    }
    // The subject on top, in its own colour.
    EXPECT_EQ(out.pixel(64, 64) & 0xffffff, subject.pixel(64, 64) & 0xffffff);
}

// The tools' PNGs hold exactly the pixels Qt's own writer stores (its alpha unpremultiplied the
// same way), in the same kind of PNG, at most a little larger: for the studio's 32-bit pictures,
// which take the quicker writer, and for the pictures that keep Qt's.
TEST(BackgroundRemoval, PngsHoldThePixelsQtsWriterStores) {
    const QImage photo =
        synthetic::discsOnTexture(301, 217, {Disc{QPointF(150, 110), 60, QColor(40, 90, 200)}}, 7);
    QImage translucent = photo.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < translucent.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(translucent.scanLine(y));
        for (int x = 0; x < translucent.width(); ++x) {
            // Every alpha level, colours premultiplied by it.
            const int a = (x + 3 * y) % 256;
            const QRgb p = row[x];
            row[x] = qPremultiply(qRgba(qRed(p), qGreen(p), qBlue(p), a));
        }
    }
    QImage withProfile = photo.convertToFormat(QImage::Format_RGB32);
    withProfile.setColorSpace(QColorSpace::SRgb);
    QImage withText = photo.convertToFormat(QImage::Format_RGB32);
    withText.setText(QStringLiteral("Title"), QStringLiteral("a shot"));
    struct Case {
        const char* name;
        QImage image;
    };
    const QList<Case> cases = {
        {"opaque photo", photo.convertToFormat(QImage::Format_RGB32)},
        {"premultiplied, every alpha", translucent},
        {"straight alpha", translucent.convertToFormat(QImage::Format_ARGB32)},
        {"one pixel", photo.copy(5, 5, 1, 1).convertToFormat(QImage::Format_RGB32)},
        {"grey", photo.convertToFormat(QImage::Format_Grayscale8)},
        {"24-bit", photo.convertToFormat(QImage::Format_RGB888)},
        {"colour profile", withProfile},
        {"text", withText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QByteArray> ours = BackgroundRemoval::png(c.image);
        ASSERT_TRUE(ours);
        EXPECT_TRUE(ours->startsWith("\x89PNG\r\n\x1a\n"));
        QByteArray qts;
        {
            QBuffer buffer(&qts);
            ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
            ASSERT_TRUE(c.image.save(&buffer, "PNG", 70));
        }
        const QImage read = QImage::fromData(*ours, "PNG");
        const QImage expected = QImage::fromData(qts, "PNG");
        ASSERT_FALSE(read.isNull());
        EXPECT_EQ(read.format(), expected.format());
        EXPECT_EQ(read.size(), c.image.size());
        EXPECT_TRUE(read == expected);
        EXPECT_EQ(read.colorSpace(), expected.colorSpace());
        EXPECT_EQ(read.text(), expected.text());
        EXPECT_LE(ours->size(), qts.size() * 5 / 4 + 256) << qts.size();
    }
}
