/*
 * Holds a fixed table mapping model ids to one-line descriptions, built on first use and kept for
 * the life of the program; modelBlurb looks up a single id in it.
 */
#include "ModelBlurbs.h"

namespace kelmora {

const QHash<QString, QString>& modelBlurbs() {
    // "·" is the middle dot with one space on each side.
    static const QHash<QString, QString> blurbs = {
        {u"z-image-turbo"_qs, u"6B · fast + photorealistic · 9 steps recommended"_qs},
        {u"flux_2_klein_4b_q6p.ckpt"_qs,
         u"Draw Things engine · FLUX.2 Klein 4B · fast, good text"_qs},
        {u"flux_1_canny_dev_q5p.ckpt"_qs,
         u"ControlNet · follows the edges of a structural image (pick an image below)"_qs},
        {u"schnell"_qs, u"FLUX.1 schnell · fast draft (distilled, no CFG)"_qs},
        {u"dev"_qs, u"FLUX.1 dev · higher quality/slower · uses guidance"_qs},
        {u"gpt-image-1.5-high"_qs, u"OpenAI GPT Image · highest quality"_qs},
        {u"gpt-image-1.5-medium"_qs, u"OpenAI GPT Image · balanced"_qs},
        {u"gpt-image-1.5-low"_qs, u"OpenAI GPT Image · economical"_qs},
        {u"gemini-3-pro-image"_qs, u"Google · 4K, multimodal premium (Nano Banana Pro)"_qs},
        {u"gemini-3.1-flash-image"_qs, u"Google · fast + affordable"_qs},
        {u"gemini-2.5-flash-image"_qs, u"Google · cheapest Gemini"_qs},
        {u"grok-imagine-image"_qs, u"xAI Aurora · affordable"_qs},
        {u"grok-imagine-image-quality"_qs, u"xAI Aurora · high quality"_qs},
        {u"flux-2-pro"_qs, u"Black Forest Labs · FLUX.2 Pro"_qs},
        {u"flux-pro-1.1"_qs, u"Black Forest Labs · FLUX1.1 Pro"_qs},
    };
    return blurbs;
}

std::optional<QString> modelBlurb(const QString& modelID) {
    const auto& blurbs = modelBlurbs();
    // constFind reads the shared table without changing it. An id that is not present gives
    // nullopt, so callers can tell "no entry" apart from a description.
    auto it = blurbs.constFind(modelID);
    if (it == blurbs.constEnd()) return std::nullopt;
    return *it;
}

}  // namespace kelmora
