// The character studio's fixed tables: counts, stored order, unique ids, and the rows whose text
// is fixed exactly.
#include <gtest/gtest.h>

#include <QSet>

#include "app/character/CaptionTables.h"
#include "app/character/InfluencerPresets.h"
#include "app/character/StylePresets.h"

using namespace kelmora;

namespace {

// One scene whose id, label, category and prompt must match the stored preset exactly; the four
// fields are given in the same order as InfluencerScenePreset's, so each row turns into one by
// brace initialisation.
struct Row {
    const char* id;
    const char* label;
    const char* category;
    const char* prompt;
};
// One outfit or pose row, turned into a StyleOption in the same id, label, prompt order for an
// exact comparison.
struct StyleRow {
    const char* id;
    const char* label;
    const char* prompt;
};

// Every literal in these tests goes through here so that non-ASCII text, such as the emoji and the
// middle dot in the caption templates or the star in "★ Favorites", is read as UTF-8.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The categories with their row counts and hashtags, in category order.
struct CategoryRow {
    // Category name exactly as INFLUENCER_CATEGORIES() and CAPTION_TAGS_BY_CATEGORY() hold it.
    const char* name;
    // Number of presets influencerPresets(name) must return for this category.
    int rows;
    // The category's hashtags in stored order, written without a leading '#'.
    QStringList tags;
};
// Shared by the category test and the hashtag test; the order must match INFLUENCER_CATEGORIES(),
// and the row counts add up to 366 (37+42+33+33+33+29+31+20+20+28+22+23+15).
const QList<CategoryRow> kCategories = {
    {"Daily Life", 37, {"dailylife", "cozy", "selfcare", "morningvibes"}},
    {"Travel & City", 42, {"travel", "wanderlust", "travelgram", "explore", "citylife"}},
    {"Sports & Health", 33, {"fitness", "fitgirl", "workout", "gymlife", "wellness"}},
    {"Nature & Beach", 33, {"nature", "beachlife", "sunset", "naturelovers", "ocean"}},
    {"Luxury & Leisure", 33, {"luxury", "luxurylife", "glam", "vip", "highlife"}},
    {"Seasons & Special", 29, {"seasonal", "mood", "holiday", "festive"}},
    {"Fashion & Shoots", 31, {"fashion", "ootd", "style", "fashionista", "editorial"}},
    {"Work & Professional", 20, {"business", "boss", "career", "workmode", "ceo"}},
    {"Nightlife & Party", 20, {"nightlife", "party", "nightout", "club", "weekend"}},
    {"Food & Kitchen", 28, {"food", "foodie", "yummy", "foodlover", "cafe"}},
    {"Beach & Bikini", 22, {"beach", "bikini", "summer", "beachvibes", "tan"}},
    {"Boudoir & Glam", 23, {"glam", "boudoir", "elegance", "selflove", "chic"}},
    {"Concept & Fantasy", 15, {"art", "fantasy", "creative", "concept", "magical"}},
};

// "prefix_from" to "prefix_to" with two-digit numbers.
QStringList run(const char* prefix, int from, int to) {
    // Empty when from is greater than to; for example run("day2", 1, 3) gives "day2_01",
    // "day2_02", "day2_03".
    QStringList out;
    // The field width of 2 pads with '0' only below 10; a number of three digits would be written
    // in full, unpadded.
    for (int i = from; i <= to; ++i)
        out << QStringLiteral("%1_%2").arg(u(prefix)).arg(i, 2, 10, QLatin1Char('0'));
    return out;
}

// Keeps the presets' order, so comparing the result checks the order and the count, not just which
// ids are present.
QStringList ids(const QList<InfluencerScenePreset>& rows) {
    QStringList out;
    for (const auto& r : rows) out << r.id;
    return out;
}

}  // namespace

// Checks the category list and each category's preset count, then checks that the whole table has
// exactly the summed total, so no preset sits outside the listed categories.
TEST(InfluencerTables, CategoriesInOrderWithTheirRowCounts) {
    // ASSERT rather than EXPECT, so the indexed loop below never reads past the end of
    // INFLUENCER_CATEGORIES().
    ASSERT_EQ(INFLUENCER_CATEGORIES().size(), kCategories.size());
    int total = 0;
    for (qsizetype i = 0; i < kCategories.size(); ++i) {
        const QString name = u(kCategories[i].name);
        // Names the category in any failure from the checks below.
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(INFLUENCER_CATEGORIES()[i], name);
        EXPECT_EQ(influencerPresets(name).size(), kCategories[i].rows);
        total += kCategories[i].rows;
    }
    // Guards the literal counts in kCategories themselves against an edit that keeps them in step
    // with the table but loses rows.
    EXPECT_EQ(total, 366);
    EXPECT_EQ(INFLUENCER_PRESETS().size(), 366);
}

// The presets are not grouped by category: the same category comes back in separate contiguous
// blocks. Daily Life, for example, appears as 9, 6 and 22 rows, which add up to its 37.
TEST(InfluencerTables, StoredInThreeRunsOfCategoryBlocks) {
    const QList<std::pair<const char*, int>> expected = {
        // first run
        {"Daily Life", 9},
        {"Travel & City", 10},
        {"Sports & Health", 8},
        {"Nature & Beach", 8},
        {"Luxury & Leisure", 8},
        {"Seasons & Special", 9},
        // second run
        {"Daily Life", 6},
        {"Travel & City", 7},
        {"Sports & Health", 5},
        {"Nature & Beach", 5},
        {"Luxury & Leisure", 5},
        {"Seasons & Special", 5},
        {"Fashion & Shoots", 6},
        {"Work & Professional", 5},
        {"Nightlife & Party", 5},
        {"Food & Kitchen", 5},
        // third run
        {"Travel & City", 25},
        {"Nature & Beach", 20},
        {"Daily Life", 22},
        {"Food & Kitchen", 23},
        {"Fashion & Shoots", 25},
        {"Work & Professional", 15},
        {"Sports & Health", 20},
        {"Luxury & Leisure", 20},
        {"Beach & Bikini", 22},
        {"Boudoir & Glam", 23},
        {"Seasons & Special", 15},
        {"Nightlife & Party", 15},
        {"Concept & Fantasy", 15},
    };
    // Run-length encoding of the stored categories: one entry per contiguous block, holding its
    // category and its row count.
    QList<std::pair<QString, int>> runs;
    for (const auto& p : INFLUENCER_PRESETS()) {
        // A new block starts on the first row and whenever a row's category differs from the one
        // before. The first nine Daily Life rows build {Daily Life, 9}, and the first Travel &
        // City row then opens a new block.
        if (runs.isEmpty() || runs.last().first != p.category) runs.append({p.category, 0});
        ++runs.last().second;
    }
    // A block that is split or merged changes the count, and the ASSERT keeps the paired loop
    // below within both lists.
    ASSERT_EQ(runs.size(), expected.size());
    for (qsizetype i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].first, u(expected[i].first)) << "block " << i;
        EXPECT_EQ(runs[i].second, expected[i].second) << "block " << i;
    }
}

// Each category holds its named ids, then a numbered run. Runs of one prefix are split across
// categories: trv2 01–25 belong to Travel & City and 26–45 to Nature & Beach, fit2 is split at
// 20/21, and cpt2 is split three ways, into 1–15, 16–30 and 31–45.
TEST(InfluencerTables, IdsOfEachCategoryInStoredOrder) {
    const QList<std::pair<const char*, QStringList>> expected = {
        {"Daily Life",
         QStringList{"cafe_outdoor", "cafe_indoor", "shopping_street", "library_reading",
                     "kitchen_cooking", "supermarket", "morning_coffee", "park_walk", "bookstore",
                     "brunch_table", "home_office", "balcony_plants", "dog_walk", "farmers_market",
                     "ice_cream_walk"} +
             run("day2", 1, 22)},
        {"Travel & City",
         QStringList{"paris_street", "tokyo_night", "ny_times_square", "santorini", "bali_swing",
                     "rome_colosseum", "swiss_cabin", "london_bridge", "venice_gondola",
                     "kyoto_temple", "dubai_skyline", "amsterdam_canal", "barcelona_gaudi",
                     "istanbul_bosphorus", "marrakech_souk", "maldives_overwater",
                     "iceland_waterfall"} +
             run("trv2", 1, 25)},
        {"Sports & Health",
         QStringList{"gym_mirror", "yoga_sunrise", "tennis_court", "jogging_park", "pilates_studio",
                     "hiking_mountain", "cycling_path", "swimming_pool", "boxing_gym",
                     "rock_climbing", "surfing_beach", "ski_slope", "dance_studio"} +
             run("fit2", 1, 20)},
        {"Nature & Beach",
         QStringList{"beach_sunset", "autumn_forest", "jungle_waterfall", "lake_camping",
                     "lavender_field", "desert_dunes", "snowy_cabin_cozy", "sunflower_field",
                     "rice_terraces", "northern_lights", "beach_hammock", "cherry_orchard",
                     "mountain_lake"} +
             run("trv2", 26, 45)},
        {"Luxury & Leisure",
         QStringList{"yacht_party", "rooftop_bar", "private_jet", "penthouse_balcony", "red_carpet",
                     "dressing_room", "art_gallery", "hotel_lobby", "casino_table", "opera_box",
                     "luxury_spa", "vineyard_tasting", "supercar"} +
             run("fit2", 21, 40)},
        {"Seasons & Special",
         QStringList{"winter_sweater", "cherry_blossom", "rainy_day_umbrella", "summer_float",
                     "cyberpunk_street", "retro_neon", "angelic_mist", "gaming_room", "underwater",
                     "christmas_market", "halloween_glam", "new_year_fireworks", "valentine_roses",
                     "autumn_pumpkin"} +
             run("cpt2", 1, 15)},
        {"Fashion & Shoots", QStringList{"studio_backdrop", "runway_walk", "magazine_cover",
                                         "street_style", "golden_studio", "black_white_editorial"} +
                                 run("fsh2", 1, 25)},
        {"Work & Professional", QStringList{"office_desk", "conference_stage", "coworking_cafe",
                                            "podcast_studio", "interview_setup"} +
                                    run("fsh2", 26, 40)},
        {"Nightlife & Party",
         QStringList{"nightclub", "concert_crowd", "neon_bar", "house_party", "festival_night"} +
             run("cpt2", 16, 30)},
        {"Food & Kitchen", QStringList{"fine_dining", "sushi_bar", "baking_home", "rooftop_dinner",
                                       "coffee_latte_art"} +
                               run("day2", 23, 45)},
        {"Beach & Bikini", run("glam2", 1, 22)},
        {"Boudoir & Glam", run("glam2", 23, 45)},
        {"Concept & Fantasy", run("cpt2", 31, 45)},
    };
    // Structured bindings over the pairs; category stays a const char*, which SCOPED_TRACE accepts
    // directly.
    for (const auto& [category, expectedIds] : expected) {
        SCOPED_TRACE(category);
        // QStringList equality fails on any missing, extra or reordered id.
        EXPECT_EQ(ids(influencerPresets(u(category))), expectedIds);
    }
}

// Ids must be unique across the whole table, while exactly three labels may each appear twice.
// Every label and prompt must be non-blank, and no label may carry surrounding whitespace.
TEST(InfluencerTables, IdsAreUniqueAndOnlyThreeLabelsRepeat) {
    QSet<QString> seen;
    QHash<QString, int> labelCounts;
    for (const auto& p : INFLUENCER_PRESETS()) {
        // Checked before the insert, so a duplicated id fails at its second occurrence and the
        // message names it.
        EXPECT_FALSE(seen.contains(p.id)) << p.id.toStdString();
        seen.insert(p.id);
        ++labelCounts[p.label];
        EXPECT_FALSE(p.label.trimmed().isEmpty()) << p.id.toStdString();
        EXPECT_FALSE(p.prompt.trimmed().isEmpty()) << p.id.toStdString();
        // A label equal to its own trimmed form has no leading or trailing whitespace.
        EXPECT_EQ(p.label, p.label.trimmed()) << p.id.toStdString();
    }
    QStringList repeated;
    for (auto it = labelCounts.cbegin(); it != labelCounts.cend(); ++it)
        if (it.value() > 1) repeated << it.key() + QStringLiteral(" x%1").arg(it.value());
    // QHash iteration order is unspecified, so the list is sorted before it is compared.
    repeated.sort();
    EXPECT_EQ(repeated,
              (QStringList{"Infinity Pool x2", "Marrakech Souk x2", "Morning Coffee in Bed x2"}));

    // A label can be ambiguous, an id never is.
    int pools = 0;
    // The bool from the comparison adds 0 or 1 per preset.
    for (const auto& p : INFLUENCER_PRESETS()) pools += p.label == QLatin1String("Infinity Pool");
    EXPECT_EQ(pools, 2);
    // Lookup by id finds the right row even where labels collide; ASSERT guards the dereference on
    // the next line.
    ASSERT_TRUE(influencerPreset("glam2_07"));
    EXPECT_EQ(influencerPreset("glam2_07")->category, "Beach & Bikini");
    // An unknown id gives an empty result, not a fallback preset.
    EXPECT_FALSE(influencerPreset("no_such_scene"));
}

// A sample of rows, including both members of two label pairs, compared field by field against the
// lookup by id.
TEST(InfluencerTables, GivenScenesAreStoredExactly) {
    const QList<Row> given = {
        {"cafe_outdoor", "Outdoor Cafe", "Daily Life",
         "drinking a cup of coffee at a cozy outdoor cafe table, warm morning sunlight, soft bokeh "
         "background"},
        {"swimming_pool", "Infinity Pool", "Sports & Health",
         "resting on the edge of a luxury infinity pool, turquoise water, palm trees and sky "
         "reflection, summer resort aesthetic"},
        {"glam2_07", "Infinity Pool", "Beach & Bikini",
         "infinity pool edge in sleek swimsuit, resting arms on rim, glowing sunset horizon, "
         "serene tranquil mood"},
        {"marrakech_souk", "Marrakech Souk", "Travel & City",
         "walking through a vibrant Marrakech souk, colorful textiles and lanterns, warm earthy "
         "tones, boho travel style"},
        {"trv2_24", "Marrakech Souk", "Travel & City",
         "In a vibrant Marrakesh souk alley with lanterns and rugs, flowing boho outfit, warm "
         "filtered light"},
        {"trv2_01", "Prague Bridge", "Travel & City",
         "Strolling across Charles Bridge in Prague at golden hour, wearing a chic trench coat, "
         "soft warm light"},
        {"day2_01", "Vanity Makeup", "Daily Life",
         "applying makeup at a softly lit vanity with mirror bulbs, cozy robe, scattered "
         "cosmetics, warm morning glow"},
        {"fit2_21", "Yacht Champagne", "Luxury & Leisure",
         "toasting champagne on a luxury yacht at sunset, flowing summer dress, warm golden light, "
         "glamorous mood, photoreal"},
        {"cpt2_31", "Fairytale Forest", "Concept & Fantasy",
         "Enchanted fairytale forest with glowing fireflies, flowing ethereal gown, soft magical "
         "light, dreamy cinematic mood"},
    };
    for (const Row& r : given) {
        SCOPED_TRACE(r.id);
        const auto found = influencerPreset(u(r.id));
        // ASSERT stops this row before a missing preset would be dereferenced.
        ASSERT_TRUE(found);
        // Whole-struct equality, so a change to any one of the four fields fails the row.
        EXPECT_EQ(*found, (InfluencerScenePreset{u(r.id), u(r.label), u(r.category), u(r.prompt)}));
    }
}

// Daily Life starts with its first named id and ends with the last of its day2 run, and three
// named ids keep their relative places.
TEST(InfluencerTables, DailyLifeRunsFromOutdoorCafeToTheLastNumberedScene) {
    const QStringList daily = ids(influencerPresets("Daily Life"));
    ASSERT_EQ(daily.size(), 37);
    EXPECT_EQ(daily.first(), "cafe_outdoor");
    EXPECT_EQ(daily.last(), "day2_22");
    // indexOf counts from the front of the stored order, so brunch_table must come right after
    // bookstore.
    EXPECT_EQ(daily.indexOf("brunch_table"), daily.indexOf("bookstore") + 1);
    EXPECT_EQ(daily.indexOf("home_office"), daily.indexOf("brunch_table") + 1);
    // "All" and "Custom Scene" are picker entries, not categories: asking for them gives no
    // presets rather than every preset.
    EXPECT_TRUE(influencerPresets("All").isEmpty());
    EXPECT_TRUE(influencerPresets("Custom Scene").isEmpty());
}

// The outfit and pose tables must equal these rows exactly and in this order.
TEST(StyleTables, OutfitsAndPosesAreStoredExactlyInOrder) {
    const QList<StyleRow> outfits = {
        {"casual_jeans", "Casual Jeans", "wearing casual fitted jeans and a stylish top"},
        {"summer_dress", "Summer Dress", "wearing a flowing summer dress"},
        {"bikini", "Bikini", "wearing a stylish bikini"},
        {"one_piece_swim", "One-Piece Swimsuit", "wearing an elegant one-piece swimsuit"},
        {"evening_gown", "Evening Gown", "wearing a glamorous evening gown"},
        {"cocktail_dress", "Cocktail Dress", "wearing a chic cocktail dress"},
        {"little_black", "Little Black Dress", "wearing a sleek little black dress"},
        {"lingerie", "Lingerie (Elegant)", "wearing tasteful elegant lace lingerie"},
        {"silk_slip", "Satin Slip", "wearing a delicate satin slip dress"},
        {"activewear", "Activewear", "wearing fitted matching activewear"},
        {"yoga_set", "Yoga Set", "wearing a seamless yoga set"},
        {"business_suit", "Business Suit", "wearing a tailored business suit"},
        {"blazer_chic", "Chic Blazer", "wearing a smart blazer and tailored trousers"},
        {"cozy_knit", "Cozy Knit", "wearing a cozy oversized knit sweater"},
        {"leather_jacket", "Leather Jacket", "wearing an edgy leather jacket and jeans"},
        {"crop_top", "Crop Top", "wearing a trendy crop top and high-waist bottoms"},
        {"boho_maxi", "Boho Maxi", "wearing a bohemian flowing maxi dress"},
        {"streetwear", "Streetwear", "wearing trendy oversized streetwear"},
        {"trench_coat", "Trench Coat", "wearing a classic belted trench coat"},
        {"denim_shorts", "Denim Shorts", "wearing denim shorts and a casual tee"},
        {"sundress", "Sundress", "wearing a light floral sundress"},
        {"silk_robe", "Silk Robe", "wearing a soft silk robe"},
        {"sequin_party", "Sequin Party", "wearing a sparkling sequin party dress"},
        {"winter_coat", "Winter Coat", "wearing a warm stylish winter coat and scarf"},
    };
    const QList<StyleRow> poses = {
        {"mirror_selfie", "Mirror Selfie", "taking a mirror selfie with a phone"},
        {"full_body", "Full Body", "full body shot, standing confidently"},
        {"closeup_portrait", "Close-up Portrait", "close-up portrait, soft gaze at camera"},
        {"over_shoulder", "Over the Shoulder", "looking back over the shoulder at camera"},
        {"candid_laugh", "Natural Laugh", "candid shot laughing naturally"},
        {"sitting_relaxed", "Sitting", "sitting relaxed, casual elegant pose"},
        {"walking_motion", "Walking", "captured walking in motion, dynamic"},
        {"looking_away", "Looking Away", "looking away thoughtfully, profile angle"},
        {"hand_on_hip", "Hand on Hip", "confident pose with hand on hip"},
        {"leaning_wall", "Leaning on a Wall", "leaning casually against a wall"},
        {"three_quarter", "Three-Quarter", "three-quarter angle pose, flattering composition"},
        {"back_glance", "Back Glance", "back view glancing toward camera"},
        {"low_angle", "Low Angle", "dramatic low-angle shot"},
        {"selfie_arm", "Arm Selfie", "arm-extended selfie angle, intimate framing"},
    };
    // An ASSERT inside the lambda returns only from the lambda, so a size mismatch in the outfits
    // still lets the pose table be checked.
    const auto check = [](const QList<StyleOption>& table, const QList<StyleRow>& expected) {
        ASSERT_EQ(table.size(), expected.size());
        for (qsizetype i = 0; i < table.size(); ++i)
            EXPECT_EQ(table[i], (StyleOption{u(expected[i].id), u(expected[i].label),
                                             u(expected[i].prompt)}));
    };
    // Pins the expected literals themselves, so a row dropped from both the table and this list
    // still fails.
    EXPECT_EQ(outfits.size(), 24);
    EXPECT_EQ(poses.size(), 14);
    check(OUTFIT_PRESETS(), outfits);
    check(POSE_PRESETS(), poses);
}

// The caption templates must match exactly, and each must hold "{scene}" exactly once.
TEST(CaptionTables, TemplatesAreExactAndHoldTheScenePlaceholderOnce) {
    const QStringList expected = {
        u("{scene} ✨"),
        u("Today: {scene} 💛"),
        u("{scene} 🌸 New post!"),
        u("Soak up the moment: {scene} 🌟"),
        u("{scene} vibes ✌️"),
        u("Life is good · {scene} ☀️"),
        u("{scene} 📸 #mycorner"),
        u("A little {scene} does everyone good 💫"),
        u("{scene} 🦋 what do you think?"),
        u("New day, new shot: {scene} 🤍"),
    };
    EXPECT_EQ(CAPTION_TEMPLATES(), expected);
    // One placeholder per template means a substitution fills exactly one place; none would leave
    // the scene out, and two would repeat it.
    for (const QString& t : CAPTION_TEMPLATES())
        EXPECT_EQ(t.count(QStringLiteral("{scene}")), 1) << t.toStdString();
    // Emoji variation selectors and the middle dot survive as code points, not look-alikes.
    EXPECT_TRUE(CAPTION_TEMPLATES()[4].endsWith(QString::fromUcs4(U"\u270C\uFE0F")));
    // Template 5 must hold a real middle dot with a space on each side, not a look-alike
    // character.
    EXPECT_TRUE(CAPTION_TEMPLATES()[5].contains(QString::fromUcs4(U" \u00B7 ")));
}

// The generic tags and the per-category tags must match exactly, with no '#' stored on any tag.
TEST(CaptionTables, GenericAndCategoryHashtags) {
    EXPECT_EQ(CAPTION_GENERIC_TAGS(), (QStringList{"influencer", "instagood", "photooftheday",
                                                   "model", "lifestyle", "aesthetic", "vibes"}));
    // Same size as kCategories, so the map holds no key beyond the thirteen categories checked
    // below.
    EXPECT_EQ(CAPTION_TAGS_BY_CATEGORY().size(), kCategories.size());
    for (const CategoryRow& c : kCategories) {
        SCOPED_TRACE(c.name);
        // value() gives an empty list for a missing key, so a category without tags fails here
        // instead of crashing.
        EXPECT_EQ(CAPTION_TAGS_BY_CATEGORY().value(u(c.name)), c.tags);
        for (const QString& tag : c.tags) EXPECT_FALSE(tag.startsWith('#'));
    }
    // Picker-only entries get no hashtags of their own.
    for (const char* notACategory : {"All", "★ Favorites", "Custom Scene"})
        EXPECT_FALSE(CAPTION_TAGS_BY_CATEGORY().contains(u(notACategory)));
}
