// The model panels' lists: the library's family sections under the filter and the private lock,
// and the video models panel's catalogue order.
#include <gtest/gtest.h>

#include "app/library/LibraryList.h"

using namespace kelmora;

namespace {

// Builds a row whose label copies the checkpoint. Family defaults to Community and downloaded to
// false.
DTModel dt(const QString& ckpt, const QString& family = u"Community"_qs, bool downloaded = false) {
    DTModel m;
    m.ckpt = ckpt;
    m.label = ckpt;
    m.family = family;
    m.downloaded = downloaded;
    return m;
}

// Headers as "# TITLE", rows as their checkpoint.
QStringList outline(const QList<LibraryListItem>& items) {
    QStringList out;
    for (const LibraryListItem& item : items)
        out.append(item.kind == LibraryListItem::Kind::section ? u"# "_qs + item.text
                                                               : item.model.ckpt);
    return out;
}

QStringList ckpts(const QList<DTModel>& models) {
    QStringList out;
    for (const DTModel& m : models) out.append(m.ckpt);
    return out;
}

}  // namespace

TEST(LibrarySections, FamiliesInOrderWithCountsAndNoEmptySections) {
    const QList<DTModel> models{dt(u"mine.ckpt"_qs, u"Homebrew"_qs),
                                dt(u"xl_a.ckpt"_qs, u"SDXL"_qs), dt(u"z.ckpt"_qs, u"Z-Image"_qs),
                                dt(u"xl_b.ckpt"_qs, u"SDXL"_qs),
                                dt(u"anime.ckpt"_qs, u"Community"_qs)};
    // Sections come in a fixed family order, not input order: Homebrew is first in the input but
    // last here. Rows keep input order within a family, and each header is the family in capitals
    // followed by "  ·  " and its count.
    EXPECT_EQ(outline(LibraryList::sections(models, {}, {})),
              (QStringList{u"# Z-IMAGE  ·  1"_qs, u"z.ckpt"_qs, u"# SDXL  ·  2"_qs, u"xl_a.ckpt"_qs,
                           u"xl_b.ckpt"_qs, u"# COMMUNITY  ·  1"_qs, u"anime.ckpt"_qs,
                           u"# HOMEBREW  ·  1"_qs, u"mine.ckpt"_qs}));
    // A search leaves only the sections that still have rows, counted anew.
    EXPECT_EQ(outline(LibraryList::sections(models, {u"xl_b"_qs, u"All"_qs}, {})),
              (QStringList{u"# SDXL  ·  1"_qs, u"xl_b.ckpt"_qs}));
    // When no row matches the filter, no headers remain either.
    EXPECT_TRUE(LibraryList::sections(models, {u"nothing"_qs, u"All"_qs}, {}).isEmpty());
}

TEST(LibrarySections, ClosedLockHidesMarkedRowsAndTheirEmptyFamily) {
    const QList<DTModel> models{dt(u"a.ckpt"_qs, u"Qwen"_qs), dt(u"b.ckpt"_qs, u"SDXL"_qs)};
    const PrivateLock closed{true, {u"a.ckpt"_qs}};
    // The locked a.ckpt is hidden, and Qwen's section, left without rows, goes with it.
    EXPECT_EQ(outline(LibraryList::sections(models, {}, closed)),
              (QStringList{u"# SDXL  ·  1"_qs, u"b.ckpt"_qs}));
    const PrivateLock open{false, {u"a.ckpt"_qs}};
    // With the lock given false, both families show: two headers plus two rows make 4 items.
    EXPECT_EQ(LibraryList::sections(models, {}, open).size(), 4);
}

TEST(VideoModelCatalog, RecommendedFirstThenDownloadedVideoCheckpointsOnce) {
    const QList<DTModel> engine{
        dt(u"mochi_preview_q8p.ckpt"_qs, u"Community"_qs, true),
        dt(u"hunyuan_video_t2v_720p_q5p_svd.ckpt"_qs),
        dt(u"cogvideox_5b.ckpt"_qs, u"Community"_qs, false),  // not downloaded: not listed
        dt(u"wan_v2.1_1.3b_480p_q8p.ckpt"_qs, u"Official"_qs, true),
        dt(u"animatediff_v3.ckpt"_qs, u"Community"_qs, true),  // "animate" is no video key
        dt(u"sdxl_base.ckpt"_qs, u"SDXL"_qs, true),
        dt(u"wan_v2.1_1.3b_480p_q8p.ckpt"_qs, u"Official"_qs, true),  // listed twice by the engine
        dt(u"skyreels_v1.ckpt"_qs, u"Community"_qs, true),
    };
    // The expected order puts wan first though it is fourth in the input. Hunyuan appears though
    // not downloaded, and the duplicate wan and the undownloaded cogvideox are left out.
    EXPECT_EQ(
        ckpts(LibraryList::videoModelCatalog(engine)),
        (QStringList{u"wan_v2.1_1.3b_480p_q8p.ckpt"_qs, u"hunyuan_video_t2v_720p_q5p_svd.ckpt"_qs,
                     u"mochi_preview_q8p.ckpt"_qs, u"skyreels_v1.ckpt"_qs}));
}

TEST(VideoModelCatalog, AllSevenRecommendedInFixedOrderOrNothing) {
    QList<DTModel> engine;
    // Feeding the recommended list in reverse checks that the output follows the list's own order,
    // not the engine's.
    for (auto it = LibraryList::recommendedVideoCheckpoints().crbegin();
         it != LibraryList::recommendedVideoCheckpoints().crend(); ++it)
        engine.append(dt(*it));
    EXPECT_EQ(ckpts(LibraryList::videoModelCatalog(engine)),
              LibraryList::recommendedVideoCheckpoints());
    // A downloaded non-video checkpoint alone yields an empty catalogue.
    EXPECT_TRUE(LibraryList::videoModelCatalog({dt(u"sdxl.ckpt"_qs, u"SDXL"_qs, true)}).isEmpty());
}
