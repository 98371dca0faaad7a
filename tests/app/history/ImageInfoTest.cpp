// The image information: its parameter rows, and the cards it shows for the featured image.
#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <limits>

#include "HistoryFixture.h"
#include "LoopbackServer.h"
#include "app/design/InfoRow.h"
#include "app/design/PanelSection.h"
#include "app/design/Typography.h"
#include "app/history/ImageInfo.h"
#include "app/history/ImageInfoSection.h"

using namespace kelmora;
using namespace kelmora::test;
using Row = ImageInfo::Row;

// Steps and guidance are left unset on this generation, and the rows leave them out; a zero seed
// and a zero elapsed time still give the rows "0" and "0s".
TEST(ImageInfoRows, AToolImageShowsNoStepsOrGuidance) {
    StoredGeneration g;
    g.modelID = QStringLiteral("tool");
    g.width = 1024;
    g.height = 768;
    g.seed = 0;
    g.elapsed = 0;
    g.prompt = QStringLiteral("Background removed");
    EXPECT_EQ(ImageInfo::rows(g),
              (QList<Row>{{"Model", "tool"}, {"Size", "1024×768"}, {"Seed", "0"}, {"Time", "0s"}}));
}

// The rows come in a fixed order: Model, Size, Seed, Steps, Guidance, Time. Size is width×height
// with a multiplication sign, a negative seed keeps its sign, and guidance always shows one
// decimal.
TEST(ImageInfoRows, FormatsEachValue) {
    StoredGeneration g;
    g.modelID = QStringLiteral("flux_2_klein_4b_q6p.ckpt");
    g.width = 832;
    g.height = 1216;
    g.seed = -42;
    g.steps = 28;
    g.guidance = 7;
    g.elapsed = 12.9;
    EXPECT_EQ(ImageInfo::rows(g), (QList<Row>{{"Model", "flux_2_klein_4b_q6p.ckpt"},
                                              {"Size", "832×1216"},
                                              {"Seed", "-42"},
                                              {"Steps", "28"},
                                              {"Guidance", "7.0"},
                                              {"Time", "12s"}}));
    // Each guidance value is formatted to one decimal place: 4.5 stays "4.5", 3.25 becomes "3.2"
    // rather than "3.3", and 10 becomes "10.0".
    const std::pair<double, const char*> guidance[] = {{4.5, "4.5"}, {3.25, "3.2"}, {10, "10.0"}};
    for (const auto& [value, text] : guidance) {
        g.guidance = value;
        // Index 4 is the Guidance row only because steps is set on g; without steps, Guidance
        // would move up to index 3.
        EXPECT_EQ(ImageInfo::rows(g).at(4).value, QString::fromUtf8(text));
    }
    // Time is cut to whole seconds toward zero, so 12.9 gives "12s", 0.4 gives "0s" and -3.7 gives
    // "-3s". A huge value like 1e12 still prints every digit, while 1e19, infinity and NaN all
    // fall back to the dash.
    const std::pair<double, const char*> times[] = {
        {12.9, "12s"},
        {0.4, "0s"},
        {-3.7, "-3s"},
        {1e12, "1000000000000s"},
        {std::numeric_limits<double>::infinity(), "—"},
        {std::numeric_limits<double>::quiet_NaN(), "—"},
        {1e19, "—"},
    };
    // Streaming value into the assertion names the failing input in the test output.
    for (const auto& [value, text] : times)
        EXPECT_EQ(ImageInfo::timeText(value), QString::fromUtf8(text)) << value;
}

// At width 190 the short size text fits on one line unchanged. At width 120 the long checkpoint id
// must come back as exactly two lines, cut in the middle so both its start and its ".ckpt" end
// survive.
TEST(InfoRowValue, WrapsToTwoLinesAndCutsTheMiddleBeyond) {
    const QFont font = Typography::font(TextStyle::caption2);
    EXPECT_EQ(InfoRow::fitLines(QStringLiteral("1024×768"), font, 190), QStringList({"1024×768"}));
    const QString id = QStringLiteral(
        "juggernaut_xl_v9_rundiffusionphoto2_lightning_4steps_"
        "q6p_very_long_checkpoint_name_for_testing.ckpt");
    const QStringList lines = InfoRow::fitLines(id, font, 120);
    ASSERT_EQ(lines.size(), 2);
    // Joining the two lines checks the text as a whole, wherever the wrap happened to fall.
    const QString joined = lines.join(QString());
    EXPECT_TRUE(joined.contains(QStringLiteral("…")));
    EXPECT_TRUE(joined.startsWith(QStringLiteral("juggernaut")));
    EXPECT_TRUE(joined.endsWith(QStringLiteral(".ckpt")));
}

TEST(ImageInfoSectionView, FollowsTheFeaturedImage) {
    HistoryFixture f(closedPortBase());
    ImageInfoSection view(f.context, nullptr);
    view.resize(276, 900);
    // isVisible is only true for a shown widget, so the view must be shown before its cards'
    // visibility can be checked.
    view.show();
    // An empty history: only the hint.
    EXPECT_TRUE(view.emptyLabel()->isVisible());
    EXPECT_EQ(view.emptyLabel()->text(), QStringLiteral("Select an image"));
    EXPECT_FALSE(view.imageCard()->isVisible());
    EXPECT_FALSE(view.parametersCard()->isVisible());
    EXPECT_FALSE(view.promptCard()->isVisible());
    EXPECT_FALSE(view.negativeCard()->isVisible());

    // The prompt contains HTML-like tags so the prompt card can be checked for showing it as plain
    // text.
    StoredGeneration withNegative = f.image(QStringLiteral("a <b>bold</b> fox"));
    withNegative.negativePrompt = QStringLiteral("blurry");
    StoredGeneration bare = f.image(QString());
    bare.negativePrompt = QString();
    // The first image given to seed is treated as the newest, which is why withNegative is what
    // the view shows when nothing is featured.
    f.seed({withNegative, bare});

    // Nothing featured: the newest.
    EXPECT_EQ(view.shown()->id, withNegative.id);
    EXPECT_FALSE(view.emptyLabel()->isVisible());
    EXPECT_TRUE(view.imageCard()->isVisible());
    EXPECT_TRUE(view.promptCard()->isVisible());
    EXPECT_EQ(view.promptText()->text(), withNegative.prompt);  // shown as typed, not as markup
    EXPECT_EQ(view.promptText()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(view.negativeCard()->isVisible());
    EXPECT_EQ(view.negativeText()->text(), QStringLiteral("blurry"));
    QStringList labels;
    // Labels are collected from the InfoRow children of the parameters card, in the order
    // findChildren returns them.
    for (auto* row : view.parametersCard()->findChildren<InfoRow*>()) labels.append(row->label());
    EXPECT_EQ(labels, QStringList({"Model", "Size", "Seed", "Steps", "Guidance", "Time"}));

    // An empty prompt and an empty negative prompt: neither card.
    f.canvas().setFeaturedID(bare.id);
    EXPECT_EQ(view.shown()->id, bare.id);
    EXPECT_TRUE(view.imageCard()->isVisible());
    EXPECT_FALSE(view.promptCard()->isVisible());
    EXPECT_FALSE(view.negativeCard()->isVisible());

    // An id no longer in the history: the newest again.
    f.canvas().setFeaturedID(QStringLiteral("deleted"));
    EXPECT_EQ(view.shown()->id, withNegative.id);
}

TEST(ImageInfoSectionView, LoadSettingsLoadsTheShownImage) {
    HistoryFixture f(closedPortBase());
    ImageInfoSection view(f.context, nullptr);
    view.resize(276, 900);
    view.show();
    StoredGeneration older = f.image(QStringLiteral("an older prompt"));
    older.seed = 4242;
    f.seed({f.image(QStringLiteral("newest")), older});
    // The older image is featured so the button must act on it, not on the newest; the prompt is
    // then typed over so the load can be seen replacing it.
    f.canvas().setFeaturedID(older.id);
    f.model().setPrompt(QStringLiteral("typed"));
    QTest::mouseClick(view.loadSettingsButton(), Qt::LeftButton);
    EXPECT_EQ(f.model().prompt(), QStringLiteral("an older prompt"));
    EXPECT_EQ(f.model().seedText(), QStringLiteral("4242"));
    EXPECT_EQ(f.canvas().featuredID(), older.id);
}
