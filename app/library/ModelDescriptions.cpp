// The one-line description under a model's name in the library, the settings panel and the
// pickers.
#include "ModelRuleMatch.h"
#include "ModelRules.h"
#include "app/design/ModelBlurbs.h"

namespace kelmora::ModelRules {

// The text shown for an id that neither a blurb nor any table key describes.
QString defaultModelDescription() {
    return u"Local generation model. Used for generation once downloaded and selected."_qs;
}

QString modelDescription(const QString& id) {
    // A blurb for the id takes precedence, so the table below only speaks for ids that have none.
    if (auto blurb = modelBlurb(id)) return *blurb;
    // Specific names before the families that contain them: "flux_1_canny_dev" is a ControlNet
    // first and a FLUX.1 dev model second.
    static const QList<match::Row<QString>> table = {
        {{u"flux_2_klein"_qs},
         u"FLUX.2 Klein · 4B · Black Forest Labs. Fast and strong; good text and composition, "
         u"distilled."_qs},
        {{u"flux_2"_qs},
         u"FLUX.2 · Black Forest Labs. High quality, excellent prompt adherence, "
         u"photorealistic."_qs},
        {{u"flux_1_canny"_qs},
         u"FLUX.1 Canny · ControlNet. Follows the edge (canny) structure of the given image."_qs},
        {{u"flux_1_depth"_qs}, u"FLUX.1 Depth · ControlNet. Guides structure with a depth map."_qs},
        {{u"flux_1_fill"_qs}, u"FLUX.1 Fill · dedicated model for inpaint/outpaint."_qs},
        {{u"schnell"_qs},
         u"FLUX.1 schnell · distilled, very fast (no CFG). Ideal for quick drafts."_qs},
        {{u"flux_1_dev"_qs}, u"FLUX.1 dev · higher quality/slower, uses guidance (CFG)."_qs},
        {{u"flux"_qs}, u"FLUX family · strong prompt adherence, photorealistic results."_qs},
        {{u"z_image"_qs},
         u"Z-Image Turbo · 6B · Apache-2.0 (commercial use OK). Very fast, photorealistic; ~8 "
         u"steps recommended."_qs},
        {{u"z-image"_qs},
         u"Z-Image Turbo · 6B · Apache-2.0. Very fast, photorealistic; ~8 steps recommended."_qs},
        {{u"qwen_image"_qs},
         u"Qwen-Image · Alibaba. Strong text rendering and multilingual support."_qs},
        {{u"qwen"_qs}, u"Qwen-Image · Alibaba. Strong text and multilingual."_qs},
        {{u"sd_xl"_qs},
         u"SDXL · ~2.6B. Versatile, broad LoRA/ControlNet ecosystem; 1024² ideal."_qs},
        {{u"sdxl"_qs},
         u"SDXL · ~2.6B. Versatile, broad LoRA/ControlNet ecosystem; 1024² ideal."_qs},
        {{u"fooocus_inpaint"_qs}, u"Fooocus Inpaint · SDXL-based inpaint."_qs},
        {{u"sd_v2"_qs}, u"Stable Diffusion 2.x · 768² ideal."_qs},
        {{u"sd_v1"_qs},
         u"Stable Diffusion 1.5 · lightweight, widest community/LoRA support; 512² ideal."_qs},
        {{u"kolors"_qs}, u"Kwai Kolors · multilingual, photorealistic."_qs},
        {{u"ltx"_qs}, u"LTX · video generation (Lightricks). .mov/.mp4 output."_qs},
        {{u"seedvr"_qs}, u"SeedVR2 · image/video upscaling."_qs},
        {{u"ernie"_qs}, u"ERNIE Image · Baidu."_qs},
        {{u"anima"_qs}, u"Community model focused on anime/illustration."_qs},
        {{u"inpaint"_qs}, u"Inpaint · for filling/regenerating a region."_qs},
        {{u"pixart"_qs}, u"PixArt · transformer-based, efficient."_qs},
        {{u"sd3"_qs}, u"Stable Diffusion 3 · improved text and composition."_qs},
    };
    // The id is lowered before matching, so the lower-case keys also catch mixed-case names. Some
    // names are listed in two spellings (with underscore and hyphen, or with and without
    // underscore) because matching works on plain text. firstHit answers with an optional, and an
    // id matching no row falls back to the default description.
    return match::firstHit(id.toLower(), table).value_or(defaultModelDescription());
}

}  // namespace kelmora::ModelRules
