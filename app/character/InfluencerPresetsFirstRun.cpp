// The first run of scenes: the studio's original everyday, travel, sport, nature, luxury and
// seasonal sets.
#include "InfluencerPresetRows.h"

namespace kelmora::influencer_rows {

// One row per line, so each scene reads whole.
// clang-format off

void appendFirstRun(QList<InfluencerScenePreset>& out) {
    // appendFirstRun is appended before the other runs, so these six blocks fix the first six
    // entries of INFLUENCER_CATEGORIES in this order. This block adds 9 rows. The category text
    // must match its key in CAPTION_TAGS_BY_CATEGORY letter for letter, or the scenes get no
    // category hashtags and a second category with the new spelling appears in the list. Each id
    // must be unique across all runs, because influencerPreset returns the first row with that id.
    block(out, "Daily Life", {
        {"cafe_outdoor", "Outdoor Cafe", "drinking a cup of coffee at a cozy outdoor cafe table, warm morning sunlight, soft bokeh background"},
        {"cafe_indoor", "Indoor Cafe", "sitting by the window inside a cozy cafe, latte on a wooden table, warm ambient lighting, soft bokeh background"},
        {"shopping_street", "Shopping Street", "strolling down a chic shopping street with shopping bags, boutique storefronts, bright daylight, candid lifestyle shot"},
        {"library_reading", "Library Reading", "reading a book between tall wooden shelves in a quiet library, soft window light, calm studious mood"},
        {"kitchen_cooking", "Home Cooking", "cooking in a bright modern kitchen, fresh vegetables on the counter, natural daylight, cozy homey atmosphere"},
        {"supermarket", "Grocery Run", "pushing a cart through a bright supermarket aisle, colorful shelves of groceries, casual everyday moment"},
        {"morning_coffee", "Morning Coffee in Bed", "sipping coffee in bed with white linen sheets, soft morning sunlight through sheer curtains, cozy relaxed mood"},
        {"park_walk", "Park Walk", "walking along a tree-lined path in a green city park, dappled sunlight, relaxed weekend mood"},
        {"bookstore", "Bookstore Browse", "browsing shelves in a charming independent bookstore, warm lamp light, stacks of books, cozy intellectual vibe"},
    });
    // Adds 10 rows, the second category in INFLUENCER_CATEGORIES. Each row is id, label, prompt,
    // in that order, and block copies them into the preset with this category between label and
    // prompt. The strings go through QString::fromUtf8, so non-ASCII text written in UTF-8 would
    // come through unchanged. Rows appear in a list in the order written here.
    block(out, "Travel & City", {
        {"paris_street", "Paris Street", "walking along a charming Paris street with the Eiffel Tower in the distance, Haussmann buildings, soft spring light"},
        {"tokyo_night", "Tokyo Night", "standing in a neon-lit Tokyo street at night, glowing signs and light rain reflections, cinematic city mood"},
        {"ny_times_square", "Times Square", "standing in the middle of Times Square in New York, bright billboards and yellow taxis, energetic city atmosphere"},
        {"santorini", "Santorini", "posing on a whitewashed terrace in Santorini, blue domes and the Aegean Sea behind, bright Mediterranean sunlight"},
        {"bali_swing", "Bali Swing", "swinging over lush Bali rice terraces on a jungle swing, flowing fabric, tropical morning light"},
        {"rome_colosseum", "Rome Colosseum", "standing in front of the Colosseum in Rome, ancient stone arches, warm golden afternoon light"},
        {"swiss_cabin", "Swiss Cabin", "on the balcony of a wooden Swiss alpine cabin, snowy peaks behind, crisp mountain air, bright clear sky"},
        {"london_bridge", "London Bridge", "walking across Tower Bridge in London, River Thames and city skyline behind, soft overcast light"},
        {"venice_gondola", "Venice Gondola", "sitting in a gondola on a Venice canal, old pastel facades and arched bridges, warm late afternoon light"},
        {"kyoto_temple", "Kyoto Temple", "walking through a Kyoto temple path lined with red torii gates, soft diffused light, serene atmosphere"},
    });
    // Adds 8 rows. The id and label are separate fields that need not match: swimming_pool is
    // shown as "Infinity Pool". Renaming a label changes only the text; changing an id changes
    // what influencerPreset finds under the old id.
    block(out, "Sports & Health", {
        {"gym_mirror", "Gym Mirror", "in a modern gym in front of a large mirror, dumbbells and equipment around, bright clean lighting, fitness lifestyle"},
        {"yoga_sunrise", "Sunrise Yoga", "doing yoga on a mat outdoors at sunrise, calm sea horizon, soft golden light, peaceful mindful mood"},
        {"tennis_court", "Tennis Court", "on a clay tennis court holding a racket, bright sunny day, sporty country club aesthetic"},
        {"jogging_park", "Park Jog", "jogging along a park trail in the early morning, trees and soft mist, energetic healthy lifestyle"},
        {"pilates_studio", "Pilates Studio", "in a bright minimalist pilates studio with reformer machines, large windows, soft natural light"},
        {"hiking_mountain", "Mountain Hike", "hiking on a rocky mountain trail with a wide valley view, backpack, clear blue sky, adventurous mood"},
        {"cycling_path", "Cycling Path", "riding a bicycle along a scenic riverside cycling path, sunny afternoon, fresh active lifestyle"},
        {"swimming_pool", "Infinity Pool", "resting on the edge of a luxury infinity pool, turquoise water, palm trees and sky reflection, summer resort aesthetic"},
    });
    // Adds 8 rows and is a separate category from the later "Beach & Bikini". Both keys exist in
    // CAPTION_TAGS_BY_CATEGORY with different hashtags, so moving a scene between them changes its
    // tags.
    block(out, "Nature & Beach", {
        {"beach_sunset", "Beach Sunset", "standing on a sandy beach at sunset, gentle waves, warm orange and pink sky, golden glow"},
        {"autumn_forest", "Autumn Forest", "walking through an autumn forest with golden and red leaves, soft diffused light, cozy fall mood"},
        {"jungle_waterfall", "Jungle Waterfall", "standing near a lush jungle waterfall, tropical green foliage, misty air, natural light"},
        {"lake_camping", "Lakeside Camping", "sitting by a tent at a calm mountain lake, campfire glow, pine trees, twilight sky"},
        {"lavender_field", "Lavender Field", "walking through rows of blooming lavender in Provence, purple fields to the horizon, warm summer light"},
        {"desert_dunes", "Desert Dunes", "standing on rolling golden sand dunes in the desert, long shadows, warm sunset light, vast open sky"},
        {"snowy_cabin_cozy", "Snowy Cabin", "outside a cozy wooden cabin in fresh snow, warm lights glowing in the windows, soft winter evening"},
        {"sunflower_field", "Sunflower Field", "standing in a vast sunflower field on a bright summer day, blue sky, cheerful warm tones"},
    });
    // Adds 8 rows. Its caption hashtags include "glam", which "Boudoir & Glam" also lists, so
    // captions from the two categories can share that tag.
    block(out, "Luxury & Leisure", {
        {"yacht_party", "Yacht Party", "on the deck of a luxury yacht at sea, turquoise water, bright summer sun, glamorous party atmosphere"},
        {"rooftop_bar", "Rooftop Bar", "at a stylish rooftop bar with a city skyline view at dusk, cocktail in hand, warm string lights"},
        {"private_jet", "Private Jet", "sitting in a cream leather seat inside a private jet cabin, champagne glass, soft window light, luxury travel"},
        {"penthouse_balcony", "Penthouse Balcony", "on a penthouse balcony overlooking a glittering city at night, modern glass railing, elegant mood"},
        {"red_carpet", "Red Carpet", "walking the red carpet at a gala event, camera flashes and press wall behind, glamorous evening lighting"},
        {"dressing_room", "Dressing Room", "in a luxurious dressing room with designer clothes on racks and a lit vanity mirror, warm soft light"},
        {"art_gallery", "Art Gallery", "viewing large contemporary paintings in a white-walled art gallery, soft gallery spotlights, refined cultured mood"},
        {"hotel_lobby", "Hotel Lobby", "in the grand marble lobby of a five-star hotel, crystal chandeliers, warm elegant lighting"},
    });
    // Adds the first run's last block of 9 rows, so this run gives 9 + 10 + 8 + 8 + 8 + 9 = 52
    // scenes of the 366 reserved for the whole table. A new row added here also shifts the stored
    // position of every row in the later runs.
    block(out, "Seasons & Special", {
        {"winter_sweater", "Winter Sweater", "holding a warm mug by a frosted window in winter, snowflakes outside, soft cozy lighting"},
        {"cherry_blossom", "Cherry Blossom", "standing under blooming cherry blossom trees, pink petals drifting in the air, soft spring daylight"},
        {"rainy_day_umbrella", "Rainy Day", "holding a transparent umbrella on a rainy city street, wet reflections, moody soft light"},
        {"summer_float", "Summer Float", "lounging on an inflatable float in a sparkling pool, bright summer sun, playful vacation mood"},
        {"cyberpunk_street", "Cyberpunk Street", "standing in a futuristic cyberpunk street with holographic signs, neon pink and cyan light, rain-soaked pavement"},
        {"retro_neon", "Retro Neon", "posing in front of a retro neon sign wall, 80s synthwave colors, glowing pink and purple light"},
        {"angelic_mist", "Angelic Mist", "surrounded by soft white mist and floating feathers, ethereal backlight, dreamy heavenly atmosphere"},
        {"gaming_room", "Gaming Room", "in a gaming room with RGB lights and a multi-monitor setup, headset on the desk, vibrant neon glow"},
        {"underwater", "Underwater", "floating underwater in clear blue water, sun rays from the surface, flowing hair and fabric, dreamlike mood"},
    });
}

// clang-format on

}  // namespace kelmora::influencer_rows
