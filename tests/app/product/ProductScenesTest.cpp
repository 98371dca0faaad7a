// The product studio's scene and goal tables.
#include <gtest/gtest.h>

#include <QSet>

#include "app/product/ProductScenePresets.h"

using namespace kelmora;

namespace {
// Turns a UTF-8 literal into a QString, so characters beyond ASCII in the tables, such as the em
// dash in the hints, compare exactly.
QString u(const char* s) {
    return QString::fromUtf8(s);
}
// Collects the ids of the rows in their given order, so a category listing can be compared as a
// plain string list.
QStringList ids(const QList<ProductScenePreset>& rows) {
    QStringList out;
    for (const auto& r : rows) out << r.id;
    return out;
}
}  // namespace

// Every scene row must match id, label, category and prompt field by field and position by
// position, so reordering or retitling a row fails here.
TEST(ProductScenes, TablesAreStoredExactlyInOrder) {
    struct Scene {
        const char *id, *label, *category, *prompt;
    };
    const QList<Scene> scenes = {
        {"st-seamless", "Seamless", "Studio",
         "seamless studio backdrop, soft gradient, professional product photography lighting, "
         "softbox, subtle floor reflection, minimal, high-end e-commerce"},
        {"st-pedestal", "Pedestal", "Studio",
         "minimal stone pedestal on a soft neutral background, studio softbox light, gentle "
         "shadow, clean product photography, editorial"},
        {"st-gradient", "Color gradient", "Studio",
         "smooth pastel color gradient background, glossy reflective surface, crisp studio "
         "lighting, modern product photography, vibrant"},
        {"st-paper", "Textured paper", "Studio",
         "textured beige paper backdrop, soft directional light, delicate shadows, artisanal "
         "product photography, warm neutral tones"},
        {"lf-marble", "Marble counter", "Lifestyle",
         "white marble countertop, bright soft window light, minimal kitchen background blurred, "
         "fresh clean product photography"},
        {"lf-wood", "Wooden table", "Lifestyle",
         "warm rustic wooden table, morning window light, cozy blurred home interior background, "
         "natural product photography"},
        {"lf-linen", "Linen fabric", "Lifestyle",
         "soft folded linen fabric, natural daylight, gentle shadows, calm minimal product "
         "photography, beige and cream tones"},
        {"lf-bathroom", "Spa marble", "Lifestyle",
         "clean spa bathroom marble shelf, eucalyptus sprig, bright airy light, fresh wellness "
         "product photography"},
        {"na-stone", "Stone & leaf", "Nature",
         "natural stone slab with green tropical leaves, dappled sunlight, organic botanical "
         "product photography, fresh"},
        {"na-sand", "Sand & shadow", "Nature",
         "smooth beige sand with palm shadow, warm golden hour sunlight, minimal desert product "
         "photography"},
        {"na-water", "Water surface", "Nature",
         "calm water surface with ripples, bright reflective daylight, fresh clean product "
         "photography, cool blue tones"},
        {"na-forest", "Forest floor", "Nature",
         "mossy forest floor with soft green bokeh, gentle sun rays, earthy natural product "
         "photography"},
        {"lx-silk", "Silk fabric", "Luxury",
         "flowing black silk fabric, dramatic rim light, elegant reflections, luxury product "
         "photography, deep shadows"},
        {"lx-velvet", "Velvet & gold", "Luxury",
         "rich dark velvet surface with gold accents, moody spotlight, premium jewelry product "
         "photography, opulent"},
        {"lx-glass", "Glass & marble", "Luxury",
         "polished dark marble with glass podium, soft luxurious highlights, sophisticated product "
         "photography, cinematic"},
        {"lx-smoke", "Smoke & neon", "Luxury",
         "dark background with soft smoke and subtle neon accent light, dramatic modern product "
         "photography, high contrast"},
        {"se-autumn", "Autumn", "Seasonal",
         "autumn leaves and warm wooden surface, cozy golden light, seasonal fall product "
         "photography, amber tones"},
        {"se-holiday", "Holiday", "Seasonal",
         "festive background with soft bokeh lights and pine branches, warm holiday glow, "
         "Christmas product photography"},
        {"se-spring", "Spring blooms", "Seasonal",
         "fresh spring flowers and soft pastel background, bright airy daylight, cheerful seasonal "
         "product photography"},
        {"se-summer", "Summer beach", "Seasonal",
         "bright summer beach setting with soft sand and blue sky bokeh, sunny vibrant product "
         "photography"},
    };
    // ASSERT rather than EXPECT: with the sizes unequal, the loop below could index past the end
    // of the shorter list.
    ASSERT_EQ(ProductScenes::all().size(), scenes.size());
    for (qsizetype i = 0; i < scenes.size(); ++i)
        EXPECT_EQ(ProductScenes::all()[i],
                  (ProductScenePreset{u(scenes[i].id), u(scenes[i].label), u(scenes[i].category),
                                      u(scenes[i].prompt)}));

    // Goals carry an icon name, the scene they preselect, a default variation count and a hint,
    // and each row is compared as a whole ProductGoal.
    struct Goal {
        const char *id, *label, *icon, *category, *sceneID;
        int variations;
        const char* hint;
    };
    const QList<Goal> goals = {
        {"ecommerce", "E-commerce listing", "cart", "Studio", "st-seamless", 3,
         "Clean studio backdrop — ideal for marketplace listings (Amazon, Etsy)."},
        {"social", "Social ad", "camera", "Lifestyle", "lf-marble", 3,
         "Lifestyle scene — warm and real, for Instagram/Facebook ads."},
        {"luxury", "Luxury brand", "sparkles", "Luxury", "lx-silk", 2,
         "Dramatic, premium light — jewelry, cosmetics, watches."},
        {"organic", "Natural / organic", "leaf", "Nature", "na-stone", 3,
         "Natural textures — cosmetics, food, wellness."},
    };
    ASSERT_EQ(ProductScenes::goals().size(), goals.size());
    for (qsizetype i = 0; i < goals.size(); ++i) {
        const Goal& g = goals[i];
        EXPECT_EQ(ProductScenes::goals()[i],
                  (ProductGoal{u(g.id), u(g.label), u(g.icon), u(g.category), u(g.sceneID),
                               g.variations, u(g.hint)}));
    }
    // The categories come in the order in which the scene rows first use them.
    EXPECT_EQ(ProductScenes::categories(),
              (QStringList{"Studio", "Lifestyle", "Nature", "Luxury", "Seasonal"}));
}

// Ids must be unique across the table, and each category must hold exactly four scenes. Each
// goal's scene must sit in the goal's own category, so picking a goal can show its scene among
// that category's chips.
TEST(ProductScenes, EveryRowPointsAtAKnownCategoryAndScene) {
    QSet<QString> seen;
    for (const auto& s : ProductScenes::all()) {
        EXPECT_TRUE(ProductScenes::categories().contains(s.category)) << s.id.toStdString();
        EXPECT_FALSE(seen.contains(s.id));
        seen.insert(s.id);
    }
    for (const QString& c : ProductScenes::categories())
        EXPECT_EQ(ProductScenes::inCategory(c).size(), 4);
    for (const auto& g : ProductScenes::goals()) {
        SCOPED_TRACE(g.id.toStdString());
        EXPECT_TRUE(ids(ProductScenes::inCategory(g.category)).contains(g.sceneID));
    }
}

// Category matching is exact: a different case, a trailing space, empty text or an All category
// each match nothing.
TEST(ProductScenes, InCategoryMatchesTheNameExactly) {
    EXPECT_EQ(ids(ProductScenes::inCategory("Luxury")),
              (QStringList{"lx-silk", "lx-velvet", "lx-glass", "lx-smoke"}));
    for (const char* other : {"luxury", "", "Luxury ", "All"})
        EXPECT_TRUE(ProductScenes::inCategory(u(other)).isEmpty()) << other;
}

// Equality and qHash both take the prompt into account, so presets that share an id but differ in
// prompt stay distinct. Goals likewise differ by their variation count alone.
TEST(ProductScenes, PresetsWithOneIdButAnotherPromptDiffer) {
    ProductScenePreset a = ProductScenes::all().first();
    ProductScenePreset b = a;
    b.prompt += QStringLiteral(", moody");
    EXPECT_NE(a, b);
    EXPECT_NE(qHash(a), qHash(b));
    ProductGoal g = ProductScenes::goals().first();
    ProductGoal h = g;
    h.variations = 4;
    EXPECT_NE(g, h);
}
