// The LoRA selection: switching files on and off, their weights, and the list's note and rows.
#include <gtest/gtest.h>

#include "app/generate/LoraSelection.h"
#include "tests/app/generate/PrintQt.h"

using namespace kelmora;
using namespace kelmora::LoraSelection;

namespace {

using List = QList<LoRARef>;
const QString a = u"a.safetensors"_qs, b = u"b.safetensors"_qs, c = u"c.safetensors"_qs;

TEST(LoraSelection, ToggleTable) {
    const struct {
        List before;
        QString file;
        List after;
    } cases[] = {
        {{}, a, {{a, 1.0}}},
        {{{a, 0.5}}, a, {}},
        // A file switched on goes to the end at weight 1.0.
        {{{a, 0.5}, {b, 0.7}}, c, {{a, 0.5}, {b, 0.7}, {c, 1.0}}},
        // Removing one keeps the others in order.
        {{{a, 0.5}, {b, 0.7}, {c, 0.2}}, b, {{a, 0.5}, {c, 0.2}}},
        // Names are compared exactly: another letter case is another file.
        {{{a, 0.5}}, u"A.safetensors"_qs, {{a, 0.5}, {u"A.safetensors"_qs, 1.0}}},
        {{{a, 0.5}}, u" a.safetensors"_qs, {{a, 0.5}, {u" a.safetensors"_qs, 1.0}}},
        // A duplicate another writer made: one toggle removes the first only.
        {{{a, 0.5}, {b, 0.7}, {a, 0.9}}, a, {{b, 0.7}, {a, 0.9}}},
    };
    for (const auto& t : cases) {
        EXPECT_EQ(toggleLora(t.before, t.file), t.after) << t.file.toStdString();
        EXPECT_EQ(isLoraOn(t.before, t.file), t.before.size() > t.after.size());
    }
    // Twice: as before, except that a file from the middle comes back last at 1.0.
    const List middle{{a, 0.5}, {b, 0.7}, {c, 0.2}};
    EXPECT_EQ(toggleLora(toggleLora(middle, b), b), (List{{a, 0.5}, {c, 0.2}, {b, 1.0}}));
    // After removing the first of a duplicate the file still reads on.
    EXPECT_TRUE(isLoraOn(toggleLora(List{{a, 0.5}, {a, 0.9}}, a), a));
}

TEST(LoraSelection, WeightTable) {
    EXPECT_DOUBLE_EQ(loraWeight(List{}, a), 1.0);
    EXPECT_DOUBLE_EQ(loraWeight(List{{a, 0.5}}, a), 0.5);
    EXPECT_DOUBLE_EQ(loraWeight(List{{a, 0.5}}, u"A.safetensors"_qs), 1.0);
    EXPECT_DOUBLE_EQ(loraWeight(List{{a, 0.5}, {a, 0.9}}, a), 0.5);

    const struct {
        List before;
        QString file;
        double weight;
        std::optional<List> after;
    } cases[] = {
        {{{a, 0.5}}, a, 1.25, List{{a, 1.25}}},
        // Off: nothing is made.
        {{}, a, 0.3, std::nullopt},
        {{{a, 0.5}}, b, 0.3, std::nullopt},
        // In place, keeping its position; only the first of a duplicate.
        {{{a, 0.5}, {b, 0.7}}, a, 0.0, List{{a, 0.0}, {b, 0.7}}},
        {{{a, 0.5}, {a, 0.9}}, a, 1.5, List{{a, 1.5}, {a, 0.9}}},
    };
    for (const auto& t : cases) EXPECT_EQ(setLoraWeight(t.before, t.file, t.weight), t.after);
}

TEST(LoraSelection, DeletingAFileRemovesEveryEntryOfIt) {
    EXPECT_EQ(withoutFile({{a, 0.5}, {b, 0.7}, {a, 0.9}}, a), (List{{b, 0.7}}));
    EXPECT_EQ(withoutFile({{b, 0.7}}, a), (List{{b, 0.7}}));
}

TEST(LoraSelection, ModelNote) {
    EXPECT_EQ(modelNote(u"flux_2_klein_4b_q6p.ckpt"_qs), std::nullopt);
    EXPECT_EQ(modelNote(u"dev"_qs),
              (ModelNote{u"FLUX dev: LoRA is applied (the model is rebuilt each generation, a bit "
                         u"slow)."_qs,
                         false}));
    EXPECT_EQ(modelNote(u"schnell"_qs)->warning, false);
    for (const QString& id : {u"z-image-turbo"_qs, u"Dev"_qs, u"gemini-2.5-flash-image"_qs})
        EXPECT_EQ(modelNote(id),
                  (ModelNote{u"This model doesn't apply LoRAs (Z-Image). For LoRA, pick a DT "
                             u"model or FLUX schnell/dev."_qs,
                             true}))
            << id.toStdString();
}

TEST(LoraSelection, ShownRowsLeaveMarkedFilesOutOnlyWhileLocked) {
    const QList<LoRAFile> all{{a, 10, {}}, {b, 20, u"SDXL"_qs}, {c, 30, {}}};
    const QSet<QString> marked{b};
    EXPECT_EQ(shownLoras(all, false, marked), all);
    EXPECT_EQ(shownLoras(all, true, marked), (QList<LoRAFile>{all[0], all[2]}));
    EXPECT_EQ(nsfwIcon(true), u"exclamationmark.shield.fill"_qs);
    EXPECT_EQ(nsfwTooltip(false), u"Mark as NSFW"_qs);
}

}  // namespace
