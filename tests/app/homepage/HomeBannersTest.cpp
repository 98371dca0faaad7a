// The banners' rules and words: which banner shows, when a starter model is needed, the memory
// sentence and the progress sentence.
#include <gtest/gtest.h>

#include "app/home/HomeBanners.h"

using namespace kelmora;
using namespace kelmora::homebanners;

// Offline always gives the engine banner, whatever the starter state. Online, the starter banner
// shows only when a starter is needed, and otherwise none shows.
TEST(HomeBanners, AtMostOneBannerAndTheEngineOneWinsWhileOffline) {
    struct Case {
        bool online, starterNeeded;
        Banner expected;
    };
    for (const Case& c : {Case{false, false, Banner::engine}, Case{false, true, Banner::engine},
                          Case{true, true, Banner::starter}, Case{true, false, Banner::none}})
        EXPECT_EQ(bannerFor(c.online, c.starterNeeded), c.expected)
            << c.online << " " << c.starterNeeded;
}

// The fourth field is the downloaded flag. An empty list, which is also what a failed catalogue
// gives, asks for no starter.
TEST(HomeBanners, AStarterIsNeededOnlyWhenTheCatalogueListsModelsAndNoneIsDownloaded) {
    const DownloadableModel turbo{"z-image-turbo", "Z-Image Turbo", 6, false};
    const DownloadableModel schnell{"flux-schnell", "FLUX.1 schnell", 12, false};
    DownloadableModel schnellDone = schnell;
    schnellDone.downloaded = true;
    struct Case {
        const char* name;
        QList<DownloadableModel> catalog;
        bool needed;
    };
    const QList<Case> cases{
        {"two rows, one downloaded", {turbo, schnellDone}, false},
        {"two rows, none downloaded", {turbo, schnell}, true},
        {"one row, not downloaded", {turbo}, true},
        {"empty or failed catalogue", {}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(starterNeeded(c.catalog), c.needed) << c.name;
}

// Bytes are shown in GiB, labelled GB, rounded half away from zero. For example, 15.5 GiB shows 16
// while one byte less shows 15, 64⅓ GiB shows 64, half a GiB shows 1 and 0 shows 0.
TEST(HomeBanners, TheOfferNamesTheMemoryInWholeGigabytesHalvesAwayFromZero) {
    const quint64 gib = quint64(1) << 30;
    struct Case {
        quint64 bytes;
        const char* shown;
    };
    for (const Case& c : {Case{16 * gib, "16"}, Case{8 * gib, "8"}, Case{gib * 31 / 2, "16"},
                          Case{gib * 31 / 2 - 1, "15"}, Case{gib * 64 + gib / 3, "64"},
                          Case{gib / 2, "1"}, Case{0, "0"}}) {
        const QString offer = starterOffer(c.bytes);
        EXPECT_TRUE(offer.startsWith(QStringLiteral("Your computer has ") + c.shown + " GB — "))
            << offer.toStdString();
    }
    EXPECT_EQ(starterOffer(16 * gib),
              "Your computer has 16 GB — Z-Image Turbo (~6 GB) is a great fit: fast, high "
              "quality, fully on-device. Then type a prompt and press Ctrl+↩.");
}

// Zero and negative counts read "starting". Larger counts print as plain integers with no
// thousands separators.
TEST(HomeBanners, TheProgressSentenceCountsMegabytesWithoutGrouping) {
    EXPECT_EQ(starterProgress(0), "Downloading Z-Image Turbo… starting");
    EXPECT_EQ(starterProgress(-3), "Downloading Z-Image Turbo… starting");
    EXPECT_EQ(starterProgress(1), "Downloading Z-Image Turbo… 1 MB");
    EXPECT_EQ(starterProgress(2048), "Downloading Z-Image Turbo… 2048 MB");
    EXPECT_EQ(starterProgress(123456), "Downloading Z-Image Turbo… 123456 MB");
}

// true selects the start wording and false selects the set-up wording, each with its own icon,
// title and button.
TEST(HomeBanners, TheEngineBannerFollowsTheStartScript) {
    const EngineBannerContent start = engineBannerContent(true);
    EXPECT_EQ(start.icon, "bolt.slash.fill");
    EXPECT_EQ(start.title, "The local engine is offline");
    EXPECT_EQ(start.button, "Start engine");
    const EngineBannerContent setUp = engineBannerContent(false);
    EXPECT_EQ(setUp.icon, "shippingbox.fill");
    EXPECT_EQ(setUp.title, "Set up the local engine");
    EXPECT_EQ(setUp.button, "Set up engine");
}
