/*
 * Holds the caption kit's constant texts: the caption templates, the generic hashtags and the
 * hashtags of each scene category. Each table is a function-local static that is built on its
 * first call and returned by const reference, so every caller shares one copy and none can change
 * it.
 */
#include "CaptionTables.h"

namespace kelmora {

// Tables: one row per line.
// clang-format off

const QStringList& CAPTION_TEMPLATES() {
    // The fifth and sixth end in a symbol plus the emoji variation selector (U+FE0F); the sixth
    // holds a middle dot (U+00B7) between two blanks.
    static const QStringList templates = {
        QStringLiteral("{scene} \u2728"),
        QStringLiteral("Today: {scene} \U0001F49B"),
        QStringLiteral("{scene} \U0001F338 New post!"),
        QStringLiteral("Soak up the moment: {scene} \U0001F31F"),
        QStringLiteral("{scene} vibes \u270C\uFE0F"),
        QStringLiteral("Life is good \u00B7 {scene} \u2600\uFE0F"),
        QStringLiteral("{scene} \U0001F4F8 #mycorner"),
        QStringLiteral("A little {scene} does everyone good \U0001F4AB"),
        QStringLiteral("{scene} \U0001F98B what do you think?"),
        QStringLiteral("New day, new shot: {scene} \U0001F90D"),
    };
    // C++ runs this initialisation once, on the first call, even when several threads call at
    // once; later calls return the same list.
    return templates;
}

// The callers are given these tags whatever the category, so a tag also listed under a category
// can appear in both lists.
const QStringList& CAPTION_GENERIC_TAGS() {
    static const QStringList tags = {
        QStringLiteral("influencer"),    QStringLiteral("instagood"), QStringLiteral("photooftheday"),
        QStringLiteral("model"),         QStringLiteral("lifestyle"), QStringLiteral("aesthetic"),
        QStringLiteral("vibes"),
    };
    return tags;
}

// Lookup is by exact QString. Each key must match the category text written in the scene table's
// block calls, such as "Daily Life", or that category gets no hashtags.
const QHash<QString, QStringList>& CAPTION_TAGS_BY_CATEGORY() {
    // The 13 keys match the 13 categories. QHash does not keep this written order when iterated.
    // "glam" is listed under both "Luxury & Leisure" and "Boudoir & Glam".
    static const QHash<QString, QStringList> tags = {
        {QStringLiteral("Daily Life"), {"dailylife", "cozy", "selfcare", "morningvibes"}},
        {QStringLiteral("Travel & City"), {"travel", "wanderlust", "travelgram", "explore", "citylife"}},
        {QStringLiteral("Sports & Health"), {"fitness", "fitgirl", "workout", "gymlife", "wellness"}},
        {QStringLiteral("Nature & Beach"), {"nature", "beachlife", "sunset", "naturelovers", "ocean"}},
        {QStringLiteral("Luxury & Leisure"), {"luxury", "luxurylife", "glam", "vip", "highlife"}},
        {QStringLiteral("Seasons & Special"), {"seasonal", "mood", "holiday", "festive"}},
        {QStringLiteral("Fashion & Shoots"), {"fashion", "ootd", "style", "fashionista", "editorial"}},
        {QStringLiteral("Work & Professional"), {"business", "boss", "career", "workmode", "ceo"}},
        {QStringLiteral("Nightlife & Party"), {"nightlife", "party", "nightout", "club", "weekend"}},
        {QStringLiteral("Food & Kitchen"), {"food", "foodie", "yummy", "foodlover", "cafe"}},
        {QStringLiteral("Beach & Bikini"), {"beach", "bikini", "summer", "beachvibes", "tan"}},
        {QStringLiteral("Boudoir & Glam"), {"glam", "boudoir", "elegance", "selflove", "chic"}},
        {QStringLiteral("Concept & Fantasy"), {"art", "fantasy", "creative", "concept", "magical"}},
    };
    return tags;
}

// clang-format on

}  // namespace kelmora
