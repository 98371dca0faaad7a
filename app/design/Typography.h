#pragma once
// Text styles of the studio, mapped to fixed pixel sizes in this one place. Views name a style
// ("caption", "headline") or a plain size and weight; they never build a QFont by hand, so the
// whole window keeps one typeface (Inter, with emoji falling back to Noto Color Emoji).
//
//     label->setFont(Typography::font(TextStyle::callout, QFont::Medium));
//     painter.setFont(Typography::system(13, QFont::DemiBold));

#include <QFont>
#include <optional>

namespace kelmora {

enum class TextStyle {
    largeTitle,   // 26 px
    title,        // 22 px
    title2,       // 17 px
    title3,       // 15 px
    headline,     // 13 px, semibold
    body,         // 13 px
    callout,      // 12 px
    subheadline,  // 11 px
    footnote,     // 11 px
    caption,      // 11 px
    caption2,     // 10 px
};

class Typography {
public:
    // The pixel size of a style.
    static int pixelSize(TextStyle style);
    // The style's font; the headline is semibold unless another weight is asked for.
    static QFont font(TextStyle style, std::optional<QFont::Weight> weight = std::nullopt);
    // "The system font at size 13": Inter at that many pixels (fractions round to the nearest
    // pixel).
    static QFont system(qreal pixels, QFont::Weight weight = QFont::Normal);
};

}  // namespace kelmora
