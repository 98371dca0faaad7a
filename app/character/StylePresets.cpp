/*
 * Builds the character studio's outfit and pose lists from rows of UTF-8 string literals,
 * converting each row into a StyleOption in the order written. Each accessor keeps its list in a
 * function-local static that is filled on the first call. C++ runs that initialization once, even
 * if several threads make the first call together. The returned reference stays valid until the
 * program exits. Ids are not checked for duplicates.
 */
#include "StylePresets.h"

#include <initializer_list>

namespace kelmora {

// Tables: one row per line.
// clang-format off

namespace {
// Holds pointers to string literals only; nothing is converted until table() turns the rows into
// Qt strings.
struct Row {
    const char* id;
    const char* label;
    const char* prompt;
};

// Appends rows in initializer order, so the list order is the order written below. An empty
// initializer gives an empty list.
QList<StyleOption> table(std::initializer_list<Row> rows) {
    QList<StyleOption> out;
    for (const Row& r : rows)
        out.append({QString::fromUtf8(r.id), QString::fromUtf8(r.label), QString::fromUtf8(r.prompt)});
    return out;
}
}  // namespace

// The static is filled on the first call only; later calls return the same list without rebuilding
// it.
const QList<StyleOption>& OUTFIT_PRESETS() {
    static const QList<StyleOption> rows = table({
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
    });
    // Returned by reference, so callers share the one list and should not keep copies expecting
    // them to change.
    return rows;
}

// Built the same way as the outfits: once, on first call, in the order written.
const QList<StyleOption>& POSE_PRESETS() {
    static const QList<StyleOption> rows = table({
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
    });
    // Same lifetime as the outfit list: valid until the program exits.
    return rows;
}

// clang-format on

}  // namespace kelmora
