/*
 * Maps each TextStyle to a pixel size and builds every studio font through system(), so font()
 * differs from a direct system() call only in choosing the size and the default weight.
 */
#include "Typography.h"

#include <QtMath>

#include "Fonts.h"

namespace kelmora {

int Typography::pixelSize(TextStyle style) {
    switch (style) {
        case TextStyle::largeTitle:
            return 26;
        case TextStyle::title:
            return 22;
        case TextStyle::title2:
            return 17;
        case TextStyle::title3:
            return 15;
        case TextStyle::headline:
            return 13;
        case TextStyle::body:
            return 13;
        case TextStyle::callout:
            return 12;
        case TextStyle::subheadline:
            return 11;
        case TextStyle::footnote:
            return 11;
        case TextStyle::caption:
            return 11;
        case TextStyle::caption2:
            return 10;
    }
    // Only a value outside the enumerators gets here; it falls back to body's 13.
    return 13;
}

QFont Typography::font(TextStyle style, std::optional<QFont::Weight> weight) {
    const QFont::Weight w =
        weight.value_or(style == TextStyle::headline ? QFont::DemiBold : QFont::Normal);
    return system(pixelSize(style), w);
}

QFont Typography::system(qreal pixels, QFont::Weight weight) {
    QFont f;
    f.setFamilies(Fonts::textFamilies());
    // Rounded to the nearest pixel and kept at least 1, so 12.6 gives 13 and 0.3 gives 1.
    f.setPixelSize(qMax(1, qRound(pixels)));
    f.setWeight(weight);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

}  // namespace kelmora
