/*
 * Holds the product studio's fixed tables: five category names, twenty background scenes that each
 * carry one of those categories and a generation prompt, and four goals that each point at a
 * category, a scene id and a variation count. Each table is a function-local static, built once on
 * its first call and then returned by const reference, so every caller shares the same rows.
 * inCategory filters the scene table by category, and the studio's applyGoal looks a goal's scene
 * id up in that same table, so scene ids must stay unique and goal ids must match them.
 */
#include "ProductScenePresets.h"

namespace kelmora::ProductScenes {

// Tables: one row per line.
// clang-format off

const QStringList& categories() {
    // The order here is the order the categories are offered in; each scene's category field must
    // equal one of these texts exactly, because inCategory compares them case by case.
    static const QStringList list = {"Studio", "Lifestyle", "Nature", "Luxury", "Seasonal"};
    return list;
}

const QList<ProductScenePreset>& all() {
    // Rows are grouped by category in the order of categories(), four each, with the id prefix
    // repeating the category; the prompt is what composePrompt starts from before any extra detail
    // is appended.
    static const QList<ProductScenePreset> rows = {
        {"st-seamless", "Seamless", "Studio", "seamless studio backdrop, soft gradient, professional product photography lighting, softbox, subtle floor reflection, minimal, high-end e-commerce"},
        {"st-pedestal", "Pedestal", "Studio", "minimal stone pedestal on a soft neutral background, studio softbox light, gentle shadow, clean product photography, editorial"},
        {"st-gradient", "Color gradient", "Studio", "smooth pastel color gradient background, glossy reflective surface, crisp studio lighting, modern product photography, vibrant"},
        {"st-paper", "Textured paper", "Studio", "textured beige paper backdrop, soft directional light, delicate shadows, artisanal product photography, warm neutral tones"},
        {"lf-marble", "Marble counter", "Lifestyle", "white marble countertop, bright soft window light, minimal kitchen background blurred, fresh clean product photography"},
        {"lf-wood", "Wooden table", "Lifestyle", "warm rustic wooden table, morning window light, cozy blurred home interior background, natural product photography"},
        {"lf-linen", "Linen fabric", "Lifestyle", "soft folded linen fabric, natural daylight, gentle shadows, calm minimal product photography, beige and cream tones"},
        {"lf-bathroom", "Spa marble", "Lifestyle", "clean spa bathroom marble shelf, eucalyptus sprig, bright airy light, fresh wellness product photography"},
        {"na-stone", "Stone & leaf", "Nature", "natural stone slab with green tropical leaves, dappled sunlight, organic botanical product photography, fresh"},
        {"na-sand", "Sand & shadow", "Nature", "smooth beige sand with palm shadow, warm golden hour sunlight, minimal desert product photography"},
        {"na-water", "Water surface", "Nature", "calm water surface with ripples, bright reflective daylight, fresh clean product photography, cool blue tones"},
        {"na-forest", "Forest floor", "Nature", "mossy forest floor with soft green bokeh, gentle sun rays, earthy natural product photography"},
        {"lx-silk", "Silk fabric", "Luxury", "flowing black silk fabric, dramatic rim light, elegant reflections, luxury product photography, deep shadows"},
        {"lx-velvet", "Velvet & gold", "Luxury", "rich dark velvet surface with gold accents, moody spotlight, premium jewelry product photography, opulent"},
        {"lx-glass", "Glass & marble", "Luxury", "polished dark marble with glass podium, soft luxurious highlights, sophisticated product photography, cinematic"},
        {"lx-smoke", "Smoke & neon", "Luxury", "dark background with soft smoke and subtle neon accent light, dramatic modern product photography, high contrast"},
        {"se-autumn", "Autumn", "Seasonal", "autumn leaves and warm wooden surface, cozy golden light, seasonal fall product photography, amber tones"},
        {"se-holiday", "Holiday", "Seasonal", "festive background with soft bokeh lights and pine branches, warm holiday glow, Christmas product photography"},
        {"se-spring", "Spring blooms", "Seasonal", "fresh spring flowers and soft pastel background, bright airy daylight, cheerful seasonal product photography"},
        {"se-summer", "Summer beach", "Seasonal", "bright summer beach setting with soft sand and blue sky bokeh, sunny vibrant product photography"},
    };
    return rows;
}

const QList<ProductGoal>& goals() {
    // Each goal's sceneID names a row of all() whose category equals the goal's own (for example
    // "lx-silk" is a Luxury scene). applyGoal leaves no scene selected when the id matches no row,
    // and clamps the variation count to the studio's range. No goal points at Seasonal.
    static const QList<ProductGoal> rows = {
        {"ecommerce", "E-commerce listing", "cart", "Studio", "st-seamless", 3,
         QStringLiteral("Clean studio backdrop \u2014 ideal for marketplace listings (Amazon, Etsy).")},
        {"social", "Social ad", "camera", "Lifestyle", "lf-marble", 3,
         QStringLiteral("Lifestyle scene \u2014 warm and real, for Instagram/Facebook ads.")},
        {"luxury", "Luxury brand", "sparkles", "Luxury", "lx-silk", 2,
         QStringLiteral("Dramatic, premium light \u2014 jewelry, cosmetics, watches.")},
        {"organic", "Natural / organic", "leaf", "Nature", "na-stone", 3,
         QStringLiteral("Natural textures \u2014 cosmetics, food, wellness.")},
    };
    return rows;
}

QList<ProductScenePreset> inCategory(const QString& category) {
    QList<ProductScenePreset> out;
    // The rows are copied out in table order; an unknown or differently cased category, such as
    // "studio", gives an empty list.
    for (const ProductScenePreset& p : all())
        if (p.category == category) out.append(p);
    return out;
}

// clang-format on

}  // namespace kelmora::ProductScenes
