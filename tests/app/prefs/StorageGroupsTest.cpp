// The storage panel's grouping of the engine's report and the wording of its confirmation.
#include <gtest/gtest.h>

#include "app/prefs/StorageGroups.h"

using namespace kelmora;

namespace {

// Fills a StorageItem in its field order (label, bytes, path, category, usage, in use), with the
// path "/m/" plus the label, 1000 bytes and not in use unless given.
StorageItem item(const QString& label, const QString& category, qint64 bytes = 1000,
                 bool inUse = false, const QString& usage = {}) {
    return {label, bytes, u"/m/"_qs + label, category, usage, inUse};
}

}  // namespace

TEST(StorageGroups, GroupsFollowTheFixedOrderKeepReportOrderAndDropUnknownCategories) {
    // The report is out of order on purpose. "image " (trailing space) and "checkpoint" match no
    // group key, so they appear nowhere in the result. The two "other" items stay in report order,
    // b then c, and their sizes add up, 5 + 11 = 16.
    const QList<StorageItem> report{
        item(u"b"_qs, u"other"_qs, 5),     item(u"x"_qs, u"image "_qs),  // not a key
        item(u"a"_qs, u"image"_qs, 7),     item(u"v"_qs, u"voice"_qs, 3),
        item(u"c"_qs, u"other"_qs, 11),    item(u"s"_qs, u"audio_ai"_qs),
        item(u"t"_qs, u"tools"_qs),        item(u"m"_qs, u"video"_qs),
        item(u"z"_qs, u"checkpoint"_qs),
    };
    QStringList seen;
    for (const StorageGroups::Group& g : StorageGroups::group(report)) {
        QStringList labels;
        for (const StorageItem& i : g.items) labels.append(i.label);
        // Writes each group as "key:labels=bytes", so a single list comparison checks group order,
        // membership and byte sums together.
        seen.append(g.key + u':' + labels.join(u',') + u'=' + QString::number(g.bytes()));
    }
    EXPECT_EQ(seen, (QStringList{u"image:a=7"_qs, u"video:m=1000"_qs, u"voice:v=3"_qs,
                                 u"audio_ai:s=1000"_qs, u"tools:t=1000"_qs, u"other:b,c=16"_qs}));
    // Only image and other items: two groups, image first, whatever the report's order.
    const auto two = StorageGroups::group({item(u"o"_qs, u"other"_qs), item(u"i"_qs, u"image"_qs)});
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0].label, u"Image models"_qs);
    EXPECT_EQ(two[1].label, u"Other"_qs);
    // An empty report gives no groups at all, not empty ones.
    EXPECT_TRUE(StorageGroups::group({}).isEmpty());
}

TEST(StorageGroups, TheConfirmationWarnsOnlyForAnItemInUse) {
    // An item in use gets the warning and its feature name: 2,500,000,000 bytes reads as 2.5 GB.
    // An idle item gets only its usage text and the size: 640,000 bytes reads as 640.0 kB.
    EXPECT_EQ(StorageGroups::confirmMessage(
                  item(u"f"_qs, u"image"_qs, 2'500'000'000, true, u"Image generation"_qs)),
              u"⚠️ In use for: Image generation. Frees 2.5 GB but it re-downloads when that "
              u"feature is next used."_qs);
    EXPECT_EQ(StorageGroups::confirmMessage(item(u"f"_qs, u"image"_qs, 640'000, false, u"LoRA"_qs)),
              u"LoRA. Frees 640.0 kB."_qs);
}
