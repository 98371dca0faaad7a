// How much memory a checkpoint needs, worked out from its file name.
#include <QRegularExpression>

#include "ModelRuleMatch.h"
#include "ModelRules.h"

namespace kelmora::ModelRules {

namespace {

// Billions of parameters: the first number in the name directly followed by "b"
// ("wan_v2.1_1.3b_480p" is 1.3, "ltx_2_19b" is 19), else what the SD names are known to hold.
std::optional<double> parameterCount(const QString& lower) {
    static const QRegularExpression count(u"([0-9]+(?:\\.[0-9]+)?)b"_qs);
    const QRegularExpressionMatch m = count.match(lower);
    if (m.hasMatch()) return m.captured(1).toDouble();
    if (match::containsAny(lower, {u"sd_xl"_qs, u"sdxl"_qs})) return 2.6;
    if (match::containsAny(lower, {u"sd_v1"_qs, u"v1.5"_qs, u"sd_v2"_qs})) return 1.0;
    return std::nullopt;
}

// Bytes per parameter of the checkpoint's precision; 8-bit when the name does not say.
double precisionFactor(const QString& lower) {
    static const QList<match::Row<double>> table = {
        {{u"f16"_qs}, 2.0}, {{u"bf16"_qs}, 2.0}, {{u"q8p"_qs}, 1.1},
        {{u"i8x"_qs}, 1.1}, {{u"q6p"_qs}, 0.85}, {{u"q5p"_qs}, 0.72},
    };
    return match::firstHit(lower, table).value_or(1.1);
}

// What the text encoders and the rest of the pipeline add on top of the model itself.
double overheadGB(const QString& lower) {
    if (match::containsAny(lower, {u"flux"_qs, u"qwen"_qs, u"ltx"_qs})) return 4.5;
    if (match::containsAny(lower, {u"sd_xl"_qs, u"sdxl"_qs})) return 0.3;
    return 0.0;
}

}  // namespace

std::optional<double> estSizeGB(const QString& ckpt) {
    const QString lower = ckpt.toLower();
    const std::optional<double> billions = parameterCount(lower);
    if (!billions) return std::nullopt;
    return *billions * precisionFactor(lower) + overheadGB(lower);
}

int recRAMTier(double estimateGB) {
    if (estimateGB < 6) return 8;
    if (estimateGB < 11) return 16;
    if (estimateGB < 20) return 32;
    return 64;
}

QString recRAM(double estimateGB) {
    return u"≥"_qs + QString::number(recRAMTier(estimateGB)) + u" GB RAM"_qs;
}

}  // namespace kelmora::ModelRules
