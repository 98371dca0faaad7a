#pragma once
// The prompt bar's "enhance" step: appends the quality phrases a prompt does not already hold.

#include <QString>
#include <QStringList>

namespace kelmora::PromptEnhancer {

// Appended in this order.
inline const QStringList enhancers = {
    QStringLiteral("highly detailed"),   QStringLiteral("sharp focus"),
    QStringLiteral("professional photography"), QStringLiteral("dramatic cinematic lighting"),
    QStringLiteral("intricate details"), QStringLiteral("rich colors"),
    QStringLiteral("high quality"),      QStringLiteral("8k")};

// The trimmed prompt followed by every phrase it does not contain (in any letter case); an
// empty text for a blank prompt, the trimmed prompt when it already holds them all.
QString enhance(const QString& prompt);

}  // namespace kelmora::PromptEnhancer
