/*
 * Converts an aspect ratio and a size tier into a pixel size, and a pixel size back into labels.
 * dimsFor fixes the long side from the tier and scales the short side, and fitSide clamps and
 * aligns each side. The apply functions write the result into the studio model and record the
 * locked ratio in the generation state. switchTier stores the tier before reapplying, so dimsFor
 * reads the new one.
 */
#include "SizeRules.h"

#include <algorithm>
#include <cmath>

#include "GenerationState.h"
#include "app/window/WindowContext.h"
#include "kit/StudioModel.h"

namespace kelmora::SizeRules {

namespace {

int fitSide(double side) {
    // Clamped in floating point first, so a huge or undefined product never overflows an int.
    if (!(side >= minSide)) side = minSide;
    if (side > maxSide) side = maxSide;
    // Masking the low four bits rounds down to a multiple of 16: 576.7 gives 576, 1000 gives 992.
    return int(side) & ~15;
}

}  // namespace

QSize dimsFor(int a, int b, const QString& tier) {
    double longSide = 1024;
    if (tier == QLatin1String("s")) longSide = 768;
    if (tier == QLatin1String("l")) longSide = 1536;
    // For example, 16:9 at "n": height = round(1024·9/16) = 576, giving 1024×576.
    if (a <= 0 && b <= 0) a = b = 1;
    double width = longSide, height = longSide;
    // Equal terms take the else branch and give a square at the long side.
    if (a < b)
        width = std::round(longSide * double(a) / double(b));
    else
        height = std::round(longSide * double(b) / double(a));
    return {fitSide(width), fitSide(height)};
}

double ratioOf(int width, int height) {
    return double(width) / double(std::max(height, 1));
}

std::optional<int> matchingRatio(int width, int height) {
    const double r = ratioOf(width, height);
    for (int i = 0; i < int(imgRatios.size()); ++i) {
        const AspectRatio& row = imgRatios[size_t(i)];
        if (std::abs(r - double(row.a) / double(row.b)) < ratioTolerance) return i;
    }
    return std::nullopt;
}

QString sizeText(int width, int height) {
    return QString::number(width) + QChar(0x00D7) + QString::number(height);
}

QString ratioText(int width, int height) {
    if (const auto i = matchingRatio(width, height)) return imgRatios[size_t(*i)].label;
    return sizeText(width, height);
}

QString aspectLabel(int width, int height) {
    for (const AspectPreset& p : aspectPresets)
        if (p.width == width && p.height == height) return p.label;
    // A size the ratio controls wrote (a ratio at one of the tiers) keeps that ratio's name, so
    // the capsule never calls the ratio the user just chose "Custom".
    for (const AspectRatio& r : imgRatios)
        for (const SizeTier& t : sizeTiers)
            if (dimsFor(r.a, r.b, QString(t.value)) == QSize(width, height)) return r.label;
    return QStringLiteral("Custom");
}

QString sizeMenuTitle(const AspectRatio& ratio, const QString& tier) {
    const QSize size = dimsFor(ratio.a, ratio.b, tier);
    return sizeText(size.width(), size.height()) + QStringLiteral("  \u00B7  ") + ratio.label;
}

int sliderSide(double x) {
    return fitSide(std::trunc(x));
}

void applyAspect(StudioModel& model, GenerationState& generation, int a, int b) {
    const QSize size = dimsFor(a, b, generation.sizeTier());
    model.setWidth(size.width());
    model.setHeight(size.height());
    generation.setLockedRatio(ratioOf(size.width(), size.height()));
}

void applyAspect(const WindowContext& context, int a, int b) {
    applyAspect(context.model(), context.state.generation(), a, b);
}

void switchTier(StudioModel& model, GenerationState& generation, const QString& tier) {
    generation.setSizeTier(tier);
    // A match snaps to the exact table ratio. With none, the current sides become the terms:
    // 1000×1200 at "l" gives width round(1536·1000/1200) = 1280, so 1280×1536.
    if (const auto i = matchingRatio(model.width(), model.height())) {
        const AspectRatio& row = imgRatios[size_t(*i)];
        applyAspect(model, generation, row.a, row.b);
        return;
    }
    applyAspect(model, generation, model.width(), model.height());
}

}  // namespace kelmora::SizeRules
