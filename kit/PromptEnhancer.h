#pragma once
// The prompt bar's "enhance" step: appends the quality phrases a prompt does not already hold.

#include <QLatin1String>
#include <QString>
#include <array>

namespace kelmora::PromptEnhancer {

// Appended in this order. A compile-time constant, usable by tables built before main().
inline constexpr std::array<QLatin1String, 8> enhancers = {
    QLatin1String("highly detailed"),
    QLatin1String("sharp focus"),
    QLatin1String("professional photography"),
    QLatin1String("dramatic cinematic lighting"),
    QLatin1String("intricate details"),
    QLatin1String("rich colors"),
    QLatin1String("high quality"),
    QLatin1String("8k")};

// The trimmed prompt followed by every phrase it does not contain (in any letter case); an
// empty text for a blank prompt, the trimmed prompt when it already holds them all.
QString enhance(const QString& prompt);

}  // namespace kelmora::PromptEnhancer
