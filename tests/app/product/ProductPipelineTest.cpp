// The product studio's rules: scene sizes, the scene prompt, the settings a run puts back, the
// files a folder batch takes, the names and lines it writes, and the photos it can read.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "FifoProbe.h"
#include "TestEnv.h"
#include "app/product/ProductImages.h"
#include "app/product/ProductPipeline.h"
#include "kit/InMemoryKeyStore.h"
#include "kit/ProviderRegistry.h"
#include "kit/StudioModel.h"

using namespace kelmora;
namespace pp = kelmora::ProductPipeline;

// Each case is a photo's width and height and the scene size expected back. Every expected side is
// a multiple of 64. For 1080×1350, the long side 1350 comes down to 1152 and the short side to
// 1080·1152/1350 = 921.6. That is 14.4 times 64, so it lands on 14·64 = 896.
TEST(ProductPipeline, SceneSizeFollowsThePhoto) {
    struct Case {
        int w, h;
        QSize scene;
    };
    const QList<Case> cases = {
        {800, 600, {832, 576}},     // 12.5 rounds up to 13
        {3000, 2000, {1152, 768}},  // scaled down to 1152 on the long side
        {1080, 1350, {896, 1152}},
        {2000, 500, {1152, 512}},   // the short side never under 512
        {300, 300, {512, 512}},     // small photos are not enlarged past 512
        {1152, 1152, {1152, 1152}},
        {0, 600, {1024, 1024}},  // unknown size
        {600, 0, {1024, 1024}},
    };
    // The streamed size names the failing case, which the loop alone would not.
    for (const Case& c : cases)
        EXPECT_EQ(pp::sceneSize(c.w, c.h), c.scene) << c.w << "x" << c.h;
}

// A preset's prompt and the typed detail are joined with a comma and a space, and a detail of only
// blanks adds nothing. With no preset, the detail comes back exactly as typed, unless it is all
// blanks, which gives an empty prompt.
TEST(ProductPipeline, ComposePromptJoinsSceneAndExtraDetail) {
    // The first preset of the table; its label, checked below, pins which one it is.
    const ProductScenePreset scene = ProductScenes::all().first();
    struct Case {
        std::optional<ProductScenePreset> scene;
        QString extra, prompt;
    };
    const QList<Case> cases = {
        {scene, "", scene.prompt},
        {std::nullopt, "  cool tones ", "  cool tones "},  // as typed, spaces kept
        {scene, "top-down", scene.prompt + ", top-down"},
        {scene, " \t ", scene.prompt},  // only spaces and tabs count as none
        {std::nullopt, " \t", ""},
        {std::nullopt, "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(pp::composePrompt(c.scene, c.extra), c.prompt);
    // sceneLabel gives the preset's label, or custom when no preset is chosen.
    EXPECT_EQ(pp::sceneLabel(scene), "Seamless");
    EXPECT_EQ(pp::sceneLabel(std::nullopt), "custom");
}

TEST(ProductPipeline, TheSixSceneSettingsArePutBackAsSaved) {
    QTemporaryDir root;
    auto keys = std::make_shared<InMemoryKeyStore>();
    auto registry =
        std::make_shared<ProviderRegistry>(QList<std::shared_ptr<ImageProvider>>{}, keys);
    // No providers are registered and the store sits in a temporary folder, so the model here only
    // holds settings and nothing is generated.
    StudioModel model(GenerationService(registry, GenerationStore(root.path())), keys);
    model.setSelectedModelID("flux_2_klein_4b_q6p.ckpt");
    model.setPrompt("a cat");
    model.setWidth(640);
    model.setHeight(832);
    model.setInitImagePath(QStringLiteral("/tmp/init.png"));
    model.setSeedText("42");
    model.setSteps(9);
    // The snapshot covers the model id, prompt, width, height, init image path and seed text; the
    // step count is outside it.
    const pp::SceneSettings saved = pp::SceneSettings::of(model);

    model.setSelectedModelID("dev");
    model.setPrompt("a scene");
    model.setWidth(1152);
    model.setHeight(768);
    model.setInitImagePath(std::nullopt);
    model.setSeedText("");
    model.setSteps(20);  // not one of the six: left as it is
    // restore writes every one of the six back, so the cleared init path and the empty seed are
    // overwritten as well as the changed values.
    saved.restore(model);

    // Round trip: a fresh snapshot equals the saved one, while the steps keep the value set after
    // the snapshot was taken.
    EXPECT_EQ(pp::SceneSettings::of(model), saved);
    EXPECT_EQ(model.selectedModelID(), "flux_2_klein_4b_q6p.ckpt");
    EXPECT_EQ(model.initImagePath(), "/tmp/init.png");
    EXPECT_EQ(model.seedText(), "42");
    EXPECT_EQ(model.steps(), 20);
}

TEST(ProductPipeline, BatchTakesImagesDirectlyInTheFolderInByteOrder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList names = {"a.JPG",  "B.png",    "notes.txt", "2.jpg",  "10.jpg",
                               "c.heic", "d.HEIF",   "e.webp",    "f.tiff", "g.jpeg",
                               "h.gif",  "noext",    "i.tif"};
    for (const QString& n : names) {
        QFile f(dir.filePath(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A subfolder whose name ends in .png is not listed, and the file inside it is not reached
    // either, since the listing does not descend.
    ASSERT_TRUE(QDir(dir.path()).mkpath("sub.png"));  // a folder, whatever its name
    QFile inner(dir.filePath("sub.png/inner.png"));
    ASSERT_TRUE(inner.open(QIODevice::WriteOnly));

    QStringList got;
    for (const QString& path : pp::batchFiles(dir.path())) got << QFileInfo(path).fileName();
    EXPECT_EQ(got, (QStringList{"10.jpg", "2.jpg", "B.png", "a.JPG", "c.heic", "d.HEIF",
                                "e.webp", "f.tiff", "g.jpeg"}));
    // Listed paths are absolute, and a folder that does not exist yields an empty list rather than
    // a failure.
    EXPECT_TRUE(QFileInfo(pp::batchFiles(dir.path()).first()).isAbsolute());
    EXPECT_TRUE(pp::batchFiles(dir.filePath("missing")).isEmpty());
}

// A named pipe given a photo's name must be told apart by its file type before any open, because
// opening a FIFO for reading blocks until a writer appears.
TEST(ProductPipeline, APipeNamedLikeAPhotoIsNeitherListedNorOpened) {
    QTemporaryDir dir;
    QImage photo(30, 20, QImage::Format_RGB32);
    photo.fill(Qt::green);
    ASSERT_TRUE(photo.save(dir.filePath("p.png")));
    // made tells whether the pipe could be created; wasOpened is checked last, after every call
    // that might have touched it.
    test::FifoProbe pipe(dir.filePath("x.png"));
    ASSERT_TRUE(pipe.made());

    QStringList listed;
    for (const QString& path : pp::batchFiles(dir.path())) listed << QFileInfo(path).fileName();
    EXPECT_EQ(listed, QStringList{"p.png"});
    EXPECT_TRUE(ProductImages::read(dir.filePath("x.png")).isNull());
    EXPECT_TRUE(ProductImages::size(dir.filePath("x.png")).isEmpty());
    EXPECT_FALSE(pipe.wasOpened());
}

// Scene files are product_ plus six upper-case hex digits, and kit files put their size before the
// same kind of suffix. Two kit names asked for the same size differ, so each call draws a fresh
// suffix.
TEST(ProductPipeline, FileNamesAndLabels) {
    const QRegularExpression scene("^product_[0-9A-F]{6}\\.png$");
    const QRegularExpression kit("^social_1080x1350_[0-9A-F]{6}\\.png$");
    const QString first = pp::sceneFileName();
    EXPECT_TRUE(scene.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(kit.match(pp::kitFileName(1080, 1350)).hasMatch());
    EXPECT_NE(pp::kitFileName(1080, 1350), pp::kitFileName(1080, 1350));
    // Labels put the multiplication sign between width and height, not the letter x.
    EXPECT_EQ(pp::kitLabel(1920, 1080), "Social 1920×1080");
    EXPECT_EQ(pp::sceneFileLabel("custom"), "Product scene: custom");
}

// runFailure falls back to a generic reason when given none or an empty one. batchSuccess names
// the sizes only when its third flag is set, and the logo only beside them. batchSkipped lists
// eight names and counts the rest, so ten names give eight and 2 more.
TEST(ProductPipeline, StatusLines) {
    // batchMisses takes whether anything succeeded, then lists of names by cause: not an image
    // first, scene made but product not placed third, no longer there fourth. When nothing
    // succeeded it leads with the failure line, whose parenthesis is dropped when every miss is a
    // non-image. photoNotImage keeps a long name's first 19 and last 19 characters around an
    // ellipsis.
    const QList<std::pair<QString, QString>> cases = {
        {pp::runProgress(2, 3), "Generating scene… (2/3)"},
        {pp::runSuccess(1), "✓ 1 variations ready — pick one and hit “Ad kit”"},
        {pp::runFailure(std::nullopt), "Couldn't generate: no subject found or a model problem."},
        {pp::runFailure(QString()), "Couldn't generate: no subject found or a model problem."},
        {pp::runFailure("No usable model selected"),
         "Couldn't generate: No usable model selected."},
        // The line always ends in its own full stop, after whatever the reason ends in.
        {pp::runFailure("Network error: Connection refused."),
         "Couldn't generate: Network error: Connection refused.."},
        {pp::runFailure("Generation cancelled."), "Couldn't generate: Generation cancelled.."},
        {pp::runFailure("Is the engine running?"), "Couldn't generate: Is the engine running?."},
        {pp::batchProgress(1, 4), "Generating campaign… product 1/4"},
        {pp::batchSuccess(2, 3, true, true), "✓ 2/3 product campaigns ready · all sizes + logo"},
        {pp::batchSuccess(2, 3, true, false), "✓ 2/3 product campaigns ready · all sizes"},
        {pp::batchSuccess(2, 3, false, true), "✓ 2/3 product campaigns ready"},
        {pp::batchFailure(),
         "No products could be processed (no subject found or a model problem)."},
        {pp::batchSkipped({"c.png"}), "Not processed (no subject found or a model problem): c.png"},
        {pp::batchSkipped({"1.png", "2.png", "3.png", "4.png", "5.png", "6.png", "7.png", "8.png",
                           "9.png", "10.png"}),
         "Not processed (no subject found or a model problem): 1.png, 2.png, 3.png, 4.png, "
         "5.png, 6.png, 7.png, 8.png and 2 more"},
        {pp::batchNotImages({"notes.png", "x.webp"}), "Not an image: notes.png, x.webp"},
        {*pp::batchMisses(true, {{}, {}, {"e.png"}}),
         "Scene made but the product could not be placed on it (the scene is kept in the "
         "project): e.png"},
        {*pp::batchMisses(false, {{"n.png"}, {}, {"e.png"}}),
         "No products could be processed (no subject found or a model problem).\n"
         "Not an image: n.png\n"
         "Scene made but the product could not be placed on it (the scene is kept in the "
         "project): e.png"},
        {*pp::batchMisses(false, {{"n.png"}, {}, {}}),
         "No products could be processed.\nNot an image: n.png"},
        {*pp::batchMisses(true, {{"n.png"}, {}, {}, {"moved.png"}}),
         "Not an image: n.png\nNo longer there: moved.png"},
        {pp::kitSuccess(4, true), "✓ 4 social sizes added to the gallery (branded)"},
        {pp::kitSuccess(3, false), "✓ 3 social sizes added to the gallery"},
        {pp::kitSuccess(4, true, "Summer"), "✓ 4 social sizes added to project “Summer” (branded)"},
        {pp::kitSuccess(2, false, "Summer"), "✓ 2 social sizes added to project “Summer”"},
        {pp::photoNotImage("/tmp/a/notes.png"),
         "“notes.png” is not an image — choose a photo of the product."},
        {pp::photoNotImage("/tmp/" + QString(60, u'n') + ".png"),
         "“" + QString(19, u'n') + "…" + QString(15, u'n') +
             ".png” is not an image — choose a photo of the product."},
        {pp::photoGone("/tmp/a/moved.png"),
         "“moved.png” is no longer there (moved or deleted?) — choose it again."},
        {pp::kitNotListed(1),
         "Saved 1 social size in the project's folder, but couldn't add it to the gallery."},
        {pp::kitNotListed(4),
         "Saved 4 social sizes in the project's folder, but couldn't add them to the gallery."},
    };
    // Each pair is the text a builder returned and the exact line expected.
    for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
    // The kit failure line must not start with the check mark that every success line uses.
    EXPECT_FALSE(pp::kitFailure().startsWith(u'✓'));
    // With no names at all, batchMisses gives no line, an empty optional that converts to false.
    EXPECT_FALSE(pp::batchMisses(true, {}));
}

// The HEIC sample is 64×48; isHeif, read and size must all agree on it.
TEST(ProductImages, ReadsHeicAndCommonFormatsAndRefusesTheRest) {
    const QString heic = test::dataPath("product-64x48.heic");
    EXPECT_TRUE(ProductImages::isHeif(heic));
    const QImage decoded = ProductImages::read(heic);
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.size(), QSize(64, 48));
    EXPECT_EQ(ProductImages::size(heic), QSize(64, 48));
    // Left half red, right half blue (lossy, so only roughly).
    EXPECT_GT(qRed(decoded.pixel(8, 24)), 150);
    EXPECT_GT(qBlue(decoded.pixel(56, 24)), 150);

    QTemporaryDir dir;
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::green);
    // Each format is written by QImage and read back through both read and size, so a format the
    // reader cannot decode shows up as a size mismatch.
    for (const char* format : {"png", "jpg", "webp", "tiff"}) {
        const QString path = dir.filePath(QStringLiteral("p.%1").arg(format));
        ASSERT_TRUE(image.save(path, format)) << format;
        EXPECT_EQ(ProductImages::read(path).size(), QSize(30, 20)) << format;
        EXPECT_EQ(ProductImages::size(path), QSize(30, 20)) << format;
    }
    QFile junk(dir.filePath("junk.heic"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    // A .heic name over plain text, a missing file and an empty path must each give a null image
    // and an empty size, not a failure.
    for (const QString& bad : {dir.filePath("junk.heic"), dir.filePath("missing.png"), QString()}) {
        EXPECT_TRUE(ProductImages::read(bad).isNull());
        EXPECT_TRUE(ProductImages::size(bad).isEmpty());
    }
}

// The product's place in a cut-out: the middle of the bounds of what shows (alpha of at least
// half), normalised; nothing for a cut-out that shows nothing.
TEST(ProductPipeline, TheProductCentreIsTheMiddleOfWhatShows) {
    QImage cut(200, 100, QImage::Format_ARGB32);
    cut.fill(Qt::transparent);
    EXPECT_FALSE(ProductPipeline::productCentre(cut));
    // Faint pixels (a soft edge) count for nothing.
    cut.setPixelColor(199, 99, QColor(255, 0, 0, 100));
    EXPECT_FALSE(ProductPipeline::productCentre(cut));
    for (int y = 20; y < 40; ++y)
        for (int x = 10; x < 50; ++x) cut.setPixelColor(x, y, QColor(0, 0, 255, 255));
    // The opaque block covers x 10 to 49 and y 20 to 39, so its bounds run 10 to 50 and 20 to 40,
    // with their middle at (30, 30). Divided by 200×100, that gives (0.15, 0.3). The faint corner
    // pixel stays out of the bounds.
    EXPECT_EQ(ProductPipeline::productCentre(cut), QPointF(0.15, 0.3));
}
