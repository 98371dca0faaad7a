// The vision module: found beside the build, loaded on first use with OpenCV behind it, and a
// module that is not there answering nothing with a reason instead of failing the process.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include "app/tools/BackgroundRemoval.h"
#include "app/tools/VisionModule.h"
#include "kit/StudioModule.h"
#include "tests/support/LoadedLibraries.h"

namespace kelmora {
namespace {


TEST(StudioModule, AMissingModuleAnswersNothingAndSaysWhy) {
    StudioModule missing(QStringLiteral("kelmora_not_there"));
    EXPECT_EQ(missing.entry<void()>("kelmora_not_there_module"), nullptr);
    EXPECT_TRUE(missing.error().contains(QStringLiteral("kelmora_not_there.so is missing")))
        << missing.error().toStdString();
    // Asked again, it stays missing.
    EXPECT_EQ(missing.entry<void()>("kelmora_not_there_module"), nullptr);

    StudioModule vision(QStringLiteral("kelmora_vision"));
    EXPECT_EQ(vision.entry<void()>("kelmora_no_such_entry"), nullptr);
    EXPECT_TRUE(vision.error().contains(QStringLiteral("kelmora_no_such_entry")));
}

TEST(VisionModule, LoadsWithOpenCVAndFindsTheSubject) {
    const VisionModule* vision = VisionModule::get();
    ASSERT_NE(vision, nullptr) << VisionModule::unavailableText().toStdString();
    EXPECT_TRUE(test::isLoaded("/libopencv_imgproc.so"));
    EXPECT_EQ(VisionModule::get(), vision);  // loaded once

    // A red disc on grey: a subject in the middle; one flat colour: none.
    QImage picture(200, 160, QImage::Format_RGB32);
    picture.fill(QColor(128, 128, 128));
    QImage flat = picture;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if ((x - 100) * (x - 100) + (y - 80) * (y - 80) < 40 * 40)
                picture.setPixel(x, y, qRgb(220, 30, 30));
    const auto mask = vision->subjectMask(picture, BackgroundRemoval::kWorkingSide);
    ASSERT_TRUE(mask.has_value());
    EXPECT_EQ(mask->size(), picture.size());
    EXPECT_EQ(qGray(mask->pixel(100, 80)), 255);
    EXPECT_EQ(qGray(mask->pixel(5, 5)), 0);
    EXPECT_FALSE(vision->subjectMask(flat, BackgroundRemoval::kWorkingSide).has_value());
    const auto bounds = vision->salientBounds(picture, 320);
    ASSERT_TRUE(bounds.has_value());
    EXPECT_NEAR(bounds->center().x(), 0.5, 0.05);
    EXPECT_NEAR(bounds->center().y(), 0.5, 0.05);
}

}  // namespace
}  // namespace kelmora
