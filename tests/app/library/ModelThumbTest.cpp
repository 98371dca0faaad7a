// A model's thumbnail: the newest image made with it in the selected project, else its tile.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "app/design/Fonts.h"
#include "app/library/ModelThumb.h"
#include "kit/InMemoryKeyStore.h"
#include "kit/StudioModel.h"

using namespace kelmora;

namespace {

// A history entry in the Default project whose id and file are the same name, tagged with the
// model that made it.
StoredGeneration entry(const char* file, const char* modelID) {
    StoredGeneration g;
    g.id = QString::fromUtf8(file);
    g.file = QString::fromUtf8(file);
    g.project = u"Default"_qs;
    g.modelID = QString::fromUtf8(modelID);
    return g;
}

}  // namespace

TEST(ModelThumb, NewestImageOfExactlyThisModelElseTheTile) {
    QTemporaryDir root;
    auto keys = std::make_shared<InMemoryKeyStore>();
    auto registry =
        std::make_shared<ProviderRegistry>(QList<std::shared_ptr<ImageProvider>>{}, keys);
    StudioModel model(GenerationService(registry, GenerationStore(root.path())), keys);

    const QString cloud = u"gpt-image-1.5-high"_qs;
    // A cloud id with an empty history gets a tile: no image, the default family colour and the
    // cloud symbol.
    const ModelThumb tile = ModelThumb::of(model, cloud);
    EXPECT_EQ(tile,
              (ModelThumb{std::nullopt, QColor::fromRgbF(0.55f, 0.60f, 0.95f), u"cloud.fill"_qs}));

    // History is newest first; ids must match exactly.
    model.setHistory({entry("c.png", "GPT-IMAGE-1.5-HIGH"), entry("b.png", "gpt-image-1.5-high"),
                      entry("a.png", "gpt-image-1.5-high")});
    // The history is newest first: c.png has the id in upper case and is skipped, so b.png is the
    // newest exact match and a.png is never reached.
    const ModelThumb withImage = ModelThumb::of(model, cloud);
    ASSERT_TRUE(withImage.imagePath);
    // The image path is built under the project's folder, so it ends in the project name and the
    // file.
    EXPECT_TRUE(withImage.imagePath->endsWith(u"/Default/b.png"_qs))
        << withImage.imagePath->toStdString();
    EXPECT_EQ(withImage.icon, u"cloud.fill"_qs);
    // No history entry used flux-2-pro, so there is no image URL.
    EXPECT_FALSE(ModelThumb::latestImageURL(model, u"flux-2-pro"_qs));
}

TEST(ModelThumb, TilePaintsTheColourWithAWhiteSymbolInsideRoundedCorners) {
    // Loads the app fonts before painting; the test stops here if they do not load.
    ASSERT_TRUE(Fonts::load());
    QImage img(40, 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    const ModelThumb thumb = ModelThumb::tile(u"flux_2_klein_4b_q6p.ckpt"_qs);
    {
        // The painter lives in its own scope so it finishes before the pixels are read.
        QPainter p(&img);
        ModelThumb::paintTile(p, QRectF(0, 0, 40, 40), thumb);
    }
    // Converts to unpremultiplied ARGB so pixel values compare directly with QColor::rgb() and
    // qRgb.
    const QImage out = img.convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(out.pixel(0, 0)), 0);  // the rounded corner
    // A point on the left edge, halfway down and clear of the rounded corners, carries the fill
    // colour.
    EXPECT_EQ(out.pixel(2, 20), thumb.color.rgb());
    int white = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (out.pixel(x, y) == qRgb(255, 255, 255)) ++white;
    // More than 20 pure-white pixels show that the symbol was drawn over the fill.
    EXPECT_GT(white, 20);
}
