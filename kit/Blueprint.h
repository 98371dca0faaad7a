#pragma once
// Ready-made prompt recipes offered on the home screen: a scaffold with a "{subject}" slot,
// a negative prompt and the settings that suit it.

#include <QLatin1String>
#include <QList>
#include <QString>

#include "Hash.h"

namespace kelmora {

struct Blueprint {
    QString id;
    QString name;
    QString subtitle;
    // A symbol name looked up in the shared icon table (app/design/Icons.h).
    QString icon;
    QString promptScaffold;
    QString negativePrompt;
    int steps = 0;
    double guidance = 0;
    int width = 0;
    int height = 0;

    // The negative prompt the recipes share (a compile-time constant).
    static constexpr QLatin1String qualityNegative = QLatin1String(
        "low quality, blurry, jpeg artifacts, watermark, text, signature, deformed, bad anatomy, "
        "lowres");

    // The six recipes in the order the home screen shows them.
    static const QList<Blueprint>& all();

    // The scaffold with every "{subject}" replaced by the trimmed subject, or by
    // "your subject" when nothing is left of it.
    QString applied(const QString& subject) const;

    bool operator==(const Blueprint&) const = default;
};
size_t qHash(const Blueprint& v, size_t seed = 0);

}  // namespace kelmora
