// The second run of scenes: more of the first six categories, and the first fashion, work,
// nightlife and food scenes.
#include "InfluencerPresetRows.h"

namespace kelmora::influencer_rows {

// One row per line, so each scene reads whole.
// clang-format off

void appendSecondRun(QList<InfluencerScenePreset>& out) {
    // Each row gives the id, the label and the prompt in that order; influencerPreset and the
    // favourites set look scenes up by the id, so renaming an id such as "brunch_table" leaves a
    // favourites set holding the old id with nothing that scenesIn can match.
    block(out, "Daily Life", {
        {"brunch_table", "Brunch Table", "enjoying brunch at a sunny table with pancakes, fresh fruit and juice, bright cheerful morning light"},
        {"home_office", "Home Office", "working on a laptop at a tidy home office desk, plants and shelves behind, soft daylight"},
        {"balcony_plants", "Balcony Garden", "watering potted plants on a sunny city balcony garden, green leaves, relaxed morning light"},
        {"dog_walk", "Dog Walk", "walking a happy dog along a leafy neighborhood street, sunny afternoon, candid lifestyle moment"},
        {"farmers_market", "Farmers Market", "browsing fresh produce at a colorful farmers market stall, baskets of fruit, warm morning light"},
        {"ice_cream_walk", "Ice Cream Walk", "holding an ice cream cone on a sunny seaside promenade, pastel tones, carefree summer mood"},
    });
    // The third string is the text sceneDescription hands back unchanged, so the place names and
    // light cues here go straight into the prompt; this category has seven rows, while most of the
    // others have five.
    block(out, "Travel & City", {
        {"dubai_skyline", "Dubai Skyline", "on a high terrace overlooking the Dubai skyline and Burj Khalifa, golden desert sunset, luxury city vibe"},
        {"amsterdam_canal", "Amsterdam Canal", "standing on a bridge over an Amsterdam canal, narrow gabled houses and bicycles, soft daylight"},
        {"barcelona_gaudi", "Barcelona Gaudi", "walking through Park Guell in Barcelona among colorful Gaudi mosaics, bright Mediterranean sun"},
        {"istanbul_bosphorus", "Istanbul Bosphorus", "on a waterfront terrace by the Bosphorus in Istanbul, mosques and minarets on the skyline, warm evening light"},
        {"marrakech_souk", "Marrakech Souk", "walking through a vibrant Marrakech souk, colorful textiles and lanterns, warm earthy tones, boho travel style"},
        {"maldives_overwater", "Maldives Villa", "on the deck of an overwater villa in the Maldives, crystal clear turquoise lagoon, bright tropical sun"},
        {"iceland_waterfall", "Iceland Waterfall", "standing before a powerful Icelandic waterfall, dramatic cliffs and green moss, misty cool light"},
    });
    // scenesIn keeps a preset only when its category equals the chosen menu entry exactly, so this
    // name, ampersand and spaces included, has to match the entry that INFLUENCER_CATEGORIES()
    // supplies for the menu.
    block(out, "Sports & Health", {
        {"boxing_gym", "Boxing Gym", "in a gritty boxing gym wearing boxing gloves, punching bag and ring ropes, dramatic overhead light"},
        {"rock_climbing", "Rock Climbing", "climbing an indoor bouldering wall with colorful holds, chalked hands, focused athletic mood"},
        {"surfing_beach", "Surfing Beach", "carrying a surfboard along the shoreline of a surf beach, rolling waves, bright sunny day"},
        {"ski_slope", "Ski Slope", "on a snowy ski slope with skis and goggles, alpine peaks, bright winter sun, crisp clear air"},
        {"dance_studio", "Dance Studio", "dancing in a bright dance studio with wooden floor and wall mirrors, graceful movement, soft daylight"},
    });
    // The second string is the label sceneLabel returns, and packJobLabel puts it into a job's
    // name, as in "Pack 2/5: Rice Terraces", so it is the scene name the user reads there.
    block(out, "Nature & Beach", {
        {"rice_terraces", "Rice Terraces", "standing among green rice terraces in Bali, layered fields and palm trees, soft morning haze"},
        {"northern_lights", "Northern Lights", "standing in a snowy landscape under the green northern lights, starry night sky, magical arctic glow"},
        {"beach_hammock", "Beach Hammock", "relaxing in a hammock between palm trees on a white sand beach, turquoise sea, lazy tropical afternoon"},
        {"cherry_orchard", "Cherry Orchard", "picking ripe cherries in a sunlit orchard, green leaves and red fruit, warm summer countryside mood"},
        {"mountain_lake", "Mountain Lake", "standing on the shore of a clear alpine mountain lake, reflections of snowy peaks, fresh crisp air"},
    });
    // captionCategory takes the preset's own category for a caption's hashtags, so moving a row
    // such as "supercar" to another block also changes which hashtags its captions get, whatever
    // category the screen shows.
    block(out, "Luxury & Leisure", {
        {"casino_table", "Casino Night", "at a casino roulette table with chips and cards, elegant evening atmosphere, warm dramatic lighting"},
        {"opera_box", "Opera Box", "seated in a red velvet opera box, gilded balconies and chandeliers, refined evening elegance"},
        {"luxury_spa", "Luxury Spa", "relaxing in a luxury spa with candles and a steaming pool, white towels, serene soft light"},
        {"vineyard_tasting", "Vineyard Tasting", "tasting red wine on a vineyard terrace, rolling rows of grapevines, golden late afternoon light"},
        {"supercar", "Supercar", "leaning against a sleek luxury supercar on a city street at night, glossy reflections, bold glamorous mood"},
    });
    // Each id has to differ from every other row's in the preset table, because influencerPreset
    // resolves an id to a single preset and sceneAfterCategoryChange hands back only the id.
    block(out, "Seasons & Special", {
        {"christmas_market", "Christmas Market", "strolling through a festive Christmas market with wooden stalls and twinkling lights, snowy evening, mulled wine"},
        {"halloween_glam", "Halloween Glam", "glamorous Halloween look among carved glowing pumpkins and candles, moody purple and orange light"},
        {"new_year_fireworks", "New Year Fireworks", "celebrating New Year's Eve on a rooftop with champagne, colorful fireworks bursting in the night sky"},
        {"valentine_roses", "Valentine Roses", "holding a bouquet of red roses in a romantic setting with candles and hearts, soft pink glow"},
        {"autumn_pumpkin", "Pumpkin Patch", "in an autumn pumpkin patch with hay bales and orange pumpkins, warm golden fall light"},
    });
    // Row order matters: scenesIn lists a category's presets in table order, and
    // sceneAfterCategoryChange picks the first of them when the user switches to this category.
    block(out, "Fashion & Shoots", {
        {"studio_backdrop", "Studio Backdrop", "professional photo studio with a seamless backdrop, softbox lighting, clean high-end fashion shoot"},
        {"runway_walk", "Runway Walk", "walking the catwalk at a fashion show, audience and photographers on both sides, bright runway spotlights"},
        {"magazine_cover", "Magazine Cover", "magazine cover shoot with bold studio lighting, clean colored background, high-fashion editorial pose"},
        {"street_style", "Street Style", "street style shot on a city sidewalk during fashion week, stylish passers-by blurred, natural daylight"},
        {"golden_studio", "Golden Studio", "studio shoot with warm golden lighting and an amber backdrop, glowing skin tones, luxurious editorial mood"},
        {"black_white_editorial", "Black & White Editorial", "black and white fashion editorial, high contrast studio lighting, dramatic shadows, timeless elegant mood"},
    });
    // The prompts here name the place, the action and the light but nothing about the person's
    // looks.
    block(out, "Work & Professional", {
        {"office_desk", "Office Desk", "working at a modern office desk with a laptop and notebook, glass walls, bright professional lighting"},
        {"conference_stage", "Conference Stage", "speaking on a conference stage with a microphone, large screen and audience behind, confident keynote moment"},
        {"coworking_cafe", "Coworking Cafe", "working on a laptop in a busy coworking cafe, coffee cup and notebook, warm modern interior"},
        {"podcast_studio", "Podcast Studio", "recording a podcast in a studio with a professional microphone and headphones, acoustic panels, warm light"},
        {"interview_setup", "Interview Setup", "seated for a professional interview with studio lights and cameras, neutral backdrop, polished look"},
    });
    // Under "★ Favorites", these rows appear mixed with other categories, still in table order,
    // because scenesIn then tests only the id against the favourites set.
    block(out, "Nightlife & Party", {
        {"nightclub", "Nightclub", "dancing in a packed nightclub, colorful laser lights and haze, energetic late-night atmosphere"},
        {"concert_crowd", "Concert Crowd", "in the crowd at a live concert, stage lights and confetti overhead, euphoric night energy"},
        {"neon_bar", "Neon Bar", "sitting at a moody cocktail bar lit by neon signs, glowing drinks, stylish night out"},
        {"house_party", "House Party", "at a lively house party with friends, string lights and drinks, candid fun night mood"},
        {"festival_night", "Festival Night", "at a music festival at night, glowing stage and light beams over the crowd, festival glitter look"},
    });
    // categoryEntries places the table's categories between "★ Favorites" and "Custom Scene", and
    // scenesIn and sceneLabel test for "All", "★ Favorites" and "Custom Scene" before looking at
    // any preset, so no block may use one of those three names.
    block(out, "Food & Kitchen", {
        {"fine_dining", "Fine Dining", "dining at an elegant fine dining restaurant, plated gourmet dish and wine glass, candlelit ambiance"},
        {"sushi_bar", "Sushi Bar", "seated at a wooden sushi bar with chef-prepared nigiri, minimalist Japanese interior, warm light"},
        {"baking_home", "Home Baking", "baking at home with flour on the counter and fresh pastries, cozy kitchen, soft morning light"},
        {"rooftop_dinner", "Rooftop Dinner", "having dinner at a rooftop restaurant at sunset, city lights below, candles on the table"},
        {"coffee_latte_art", "Latte Art", "holding a cappuccino with latte art at a specialty coffee bar, espresso machine behind, warm tones"},
    });
}

// clang-format on

}  // namespace kelmora::influencer_rows
