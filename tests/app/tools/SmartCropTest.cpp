// Social crops: the four formats, the saliency centre, the crop and logo geometry for the
// sizes the menu offers, and rendered exports.
#include <gtest/gtest.h>

#include <QImage>
#include <QSet>

#include "VisionFixtures.h"
#include "app/tools/SmartCrop.h"

using namespace kelmora;
using namespace kelmora::test;

TEST(SmartCrop, PresetsInMenuOrder) {
    const auto& presets = SmartCrop::presets();
    ASSERT_EQ(presets.size(), 4);
    struct Row {
        QString label;
        int w, h;
    };
    const QList<Row> expected = {
        {QStringLiteral("Square · 1080×1080"), 1080, 1080},
        {QStringLiteral("Portrait 4:5 · 1080×1350"), 1080, 1350},
        {QStringLiteral("Story 9:16 · 1080×1920"), 1080, 1920},
        {QStringLiteral("Wide 16:9 · 1920×1080"), 1920, 1080},
    };
    QSet<QUuid> ids;
    for (qsizetype i = 0; i < presets.size(); ++i) {
        EXPECT_EQ(presets[i].label, expected[i].label);
        EXPECT_EQ(presets[i].w, expected[i].w);
        EXPECT_EQ(presets[i].h, expected[i].h);
        EXPECT_FALSE(presets[i].id.isNull());
        ids.insert(presets[i].id);
    }
    EXPECT_EQ(ids.size(), 4);
    // Built once: the same list (ids included) on every call.
    EXPECT_EQ(&SmartCrop::presets(), &presets);

    // Equal only with the same id.
    SmartCrop::Preset copy = presets[0];
    EXPECT_EQ(copy, presets[0]);
    EXPECT_EQ(qHash(copy), qHash(presets[0]));
    copy.id = QUuid::createUuid();
    EXPECT_NE(copy, presets[0]);
}

TEST(SmartCrop, CropGeometry) {
    struct Case {
        const char* name;
        QSizeF image;
        int tw, th;
        QPointF centre;
        QRectF crop;
    };
    const QList<Case> cases = {
        // A 1024 square: Story takes the full height, 576 wide, scaled ×1.875.
        {"story centred", {1024, 1024}, 1080, 1920, {0.5, 0.5}, {224, 0, 576, 1024}},
        {"story on a subject at 0.3", {1024, 1024}, 1080, 1920, {0.3, 0.5}, {19.2, 0, 576, 1024}},
        {"story clamped at the left edge",
         {1024, 1024},
         1080,
         1920,
         {0.05, 0.5},
         {0, 0, 576, 1024}},
        {"story clamped at the right edge",
         {1024, 1024},
         1080,
         1920,
         {1.0, 0.5},
         {448, 0, 576, 1024}},
        // Wide keeps the full width, 576 tall.
        {"wide centred", {1024, 1024}, 1920, 1080, {0.5, 0.5}, {0, 224, 1024, 576}},
        {"wide clamped at the top", {1024, 1024}, 1920, 1080, {0.5, 0.1}, {0, 0, 1024, 576}},
        {"square is the whole picture", {1024, 1024}, 1080, 1080, {0.2, 0.9}, {0, 0, 1024, 1024}},
        {"portrait 4:5 of a square", {1024, 1024}, 1080, 1350, {0.5, 0.5}, {102.4, 0, 819.2, 1024}},
        // A portrait picture too short for its full width as a Story: full height instead.
        {"story of 832x1216", {832, 1216}, 1080, 1920, {0.5, 0.5}, {74, 0, 684, 1216}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF r = SmartCrop::cropRect(c.image, c.tw, c.th, c.centre);
        EXPECT_NEAR(r.x(), c.crop.x(), 1e-9);
        EXPECT_NEAR(r.y(), c.crop.y(), 1e-9);
        EXPECT_NEAR(r.width(), c.crop.width(), 1e-9);
        EXPECT_NEAR(r.height(), c.crop.height(), 1e-9);
        EXPECT_NEAR(c.tw / r.width(), c.th / r.height(), 1e-9);  // one scale factor
    }
    const QRectF story = SmartCrop::cropRect({1024, 1024}, 1080, 1920, {0.5, 0.5});
    EXPECT_DOUBLE_EQ(1080 / story.width(), 1.875);
    const QRectF wide = SmartCrop::cropRect({1024, 1024}, 1920, 1080, {0.5, 0.5});
    EXPECT_DOUBLE_EQ(1920 / wide.width(), 1.875);
}

TEST(SmartCrop, LogoCorners) {
    // Story 1080×1920 with a 2:1 logo: 192 tall, 384 wide, 32.4 from the nearest edges.
    struct Case {
        QString corner;
        QPointF topLeft;
    };
    const double m = 32.4;
    const QList<Case> cases = {
        {"tl", {m, m}},
        {"tr", {1080 - 384 - m, m}},
        {"bl", {m, 1920 - 192 - m}},
        {"br", {1080 - 384 - m, 1920 - 192 - m}},
        {"", {1080 - 384 - m, 1920 - 192 - m}},
        {"TL", {1080 - 384 - m, 1920 - 192 - m}},
        {"top-left", {1080 - 384 - m, 1920 - 192 - m}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corner.toStdString());
        const QRectF r = SmartCrop::logoRect({400, 200}, 1080, 1920, c.corner);
        EXPECT_NEAR(r.height(), 192, 1e-9);
        EXPECT_NEAR(r.width(), 384, 1e-9);
        EXPECT_NEAR(r.x(), c.topLeft.x(), 1e-9);
        EXPECT_NEAR(r.y(), c.topLeft.y(), 1e-9);
    }
}

TEST(SmartCrop, SaliencyCentreFollowsTheSubject) {
    FixtureFolder folder;
    const QImage upper =
        synthetic::discsOnTexture(160, 160, {{QPointF(80, 36), 24, QColor(30, 30, 40)}});
    const QImage left =
        synthetic::discsOnTexture(160, 120, {{QPointF(30, 60), 22, QColor(200, 60, 50)}});

    const QPointF u = SmartCrop::saliencyCenter(folder.save("upper.png", upper));
    EXPECT_LT(u.y(), 0.5);
    EXPECT_NEAR(u.y(), 36.0 / 160.0, 0.06);
    EXPECT_NEAR(u.x(), 0.5, 0.06);
    const QPointF l = SmartCrop::saliencyCenter(left);
    EXPECT_NEAR(l.x(), 30.0 / 160.0, 0.06);
    EXPECT_NEAR(l.y(), 0.5, 0.06);

    // Nothing to go by: the middle.
    EXPECT_EQ(SmartCrop::saliencyCenter(flatImage(120, 90)), QPointF(0.5, 0.5));
    EXPECT_EQ(SmartCrop::saliencyCenter(folder.save("flat.png", flatImage(64, 64))),
              QPointF(0.5, 0.5));
    EXPECT_EQ(SmartCrop::saliencyCenter(folder.filePath("missing.png")), QPointF(0.5, 0.5));
    EXPECT_EQ(SmartCrop::saliencyCenter(folder.write("bad.png", "not a picture")),
              QPointF(0.5, 0.5));
    EXPECT_EQ(SmartCrop::saliencyCenter(QImage()), QPointF(0.5, 0.5));
}

TEST(SmartCrop, RenderCropsAroundTheCentreAndStampsTheLogo) {
    // Left half red, right half blue: a 9:16 crop centred at the far left shows only red.
    QImage picture(160, 160, QImage::Format_RGB32);
    picture.fill(QColor(20, 20, 220));
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 80; ++x) picture.setPixel(x, y, qRgb(220, 20, 20));
    // A logo whose right half is transparent: the photo shows through there.
    QImage logo(40, 20, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) logo.setPixel(x, y, qRgba(20, 220, 20, 255));

    const auto out = SmartCrop::render(picture, 90, 160, {0.0, 0.5}, logo, "tl");
    ASSERT_TRUE(out);
    EXPECT_EQ(out->size(), QSize(90, 160));
    EXPECT_FALSE(out->hasAlphaChannel());       // an opaque photo stays opaque
    EXPECT_EQ(qRed(out->pixel(70, 150)), 220);  // the crop is x 0–90 of the picture: red
    // Logo: 16 tall, 32 wide, 2.7 from the top left; its opaque half green, the rest photo.
    EXPECT_EQ(out->pixel(8, 10) & 0xffffff, qRgb(20, 220, 20) & 0xffffff);
    EXPECT_EQ(out->pixel(26, 10) & 0xffffff, qRgb(220, 20, 20) & 0xffffff);

    // Centred on the right: blue.
    const auto right = SmartCrop::render(picture, 90, 160, {1.0, 0.5}, QImage(), "br");
    ASSERT_TRUE(right);
    EXPECT_EQ(qBlue(right->pixel(20, 10)), 220);

    EXPECT_FALSE(SmartCrop::render(QImage(), 90, 160, {0.5, 0.5}, QImage(), "tr"));
    EXPECT_FALSE(SmartCrop::render(picture, 0, 160, {0.5, 0.5}, QImage(), "tr"));
}

TEST(SmartCrop, ExportPngOfAFile) {
    FixtureFolder folder;
    const QString path = folder.save(
        "shot.png",
        synthetic::discsOnTexture(128, 128, {{QPointF(20, 64), 16, QColor(200, 60, 50)}}));
    QImage logo(30, 30, QImage::Format_ARGB32);
    logo.fill(QColor(255, 255, 255));
    const QString logoPath = folder.save("logo.png", logo);

    const auto png = SmartCrop::exportPNG(path, 108, 192, logoPath, "br");
    ASSERT_TRUE(png);
    const QImage out = QImage::fromData(*png);
    ASSERT_EQ(out.size(), QSize(108, 192));
    // The subject sits at the left, so the crop starts at the left edge: the disc's red shows.
    EXPECT_GT(qRed(out.pixel(int(20 * 1.5), 96)), 150);
    // The logo: 19.2 square at 3.24 from the bottom-right corner.
    EXPECT_EQ(out.pixel(108 - 4 - 9, 192 - 4 - 9) & 0xffffff, 0xffffff);

    // No logo, an empty logo path or an unreadable logo: exported without one.
    for (const std::optional<QString>& noLogo :
         {std::optional<QString>(), std::optional<QString>(QString()),
          std::optional<QString>(folder.filePath("missing-logo.png"))}) {
        const auto plain = SmartCrop::exportPNG(path, 108, 192, noLogo, "br");
        ASSERT_TRUE(plain);
        EXPECT_NE(QImage::fromData(*plain).pixel(108 - 4 - 9, 192 - 4 - 9) & 0xffffff, 0xffffffu);
    }

    EXPECT_FALSE(SmartCrop::exportPNG(folder.filePath("missing.png"), 108, 192, {}, "tr"));
    EXPECT_FALSE(SmartCrop::exportPNG(folder.write("bad.png", "nope"), 108, 192, {}, "tr"));
}
