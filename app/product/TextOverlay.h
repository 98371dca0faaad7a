#pragma once
// Ad copy on a finished image: a dark band along the bottom (or top) edge that fades toward the
// middle, with a bold headline and an optional smaller subline centred in it. Stateless; safe to
// call from a background task (the ad-kit export runs one call per social size).
//
// The band's geometry is worked out in the image's pixels with the origin at the bottom-left
// corner and y growing upward; it is turned into Qt's top-left coordinates in one place only
// (toTopLeft) just before drawing.

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <optional>

namespace kelmora::TextOverlay {

struct Geometry {
    double width = 0;         // W
    double height = 0;        // H
    double bandHeight = 0;    // 0.34 H with a subline, 0.24 H without
    double bandY = 0;         // lower edge of the band (bottom-left origin)
    double inset = 0;         // 0.06 W on each side
    double textWidth = 0;     // W - 2 inset
    double headlineSize = 0;  // 0.075 W, bold
    double sublineSize = 0;   // 0.042 W, medium
    double gapFactor = 0.25;  // gap between the lines = 0.25 headline size, with a subline
};

Geometry geometry(QSize imageSize, bool hasSubline, bool atTop);

struct TextBlock {
    QRectF headline;  // bottom-left origin
    QRectF subline;   // empty height without a subline
    double gap = 0;
};

// Centres the headline (measured height h1) and subline (h2, 0 without one) on the band.
TextBlock textBlock(const Geometry& g, double headlineHeight, double sublineHeight,
                    bool hasSubline);

// Bottom-left rectangle to Qt's top-left rectangle in an image of height H.
QRectF toTopLeft(const QRectF& r, double imageHeight);

// Draws the band and text onto the encoded image and returns PNG data of the same pixel size
// with an alpha channel; nothing when the data is not an image or cannot be drawn. `sub` counts
// as absent when missing or empty. The texts are drawn as given, within the band and its side
// insets: wrapped between words, set smaller (down to half size) when they would not fit,
// broken inside a word only when that word is longer than a line, and at last cut short with
// an ellipsis.
std::optional<QByteArray> render(const QByteArray& image, const QString& headline,
                                 const std::optional<QString>& sub, bool atTop);
// The same on a decoded image, giving the drawn image (with an alpha channel).
std::optional<QImage> render(const QImage& image, const QString& headline,
                             const std::optional<QString>& sub, bool atTop);

}  // namespace kelmora::TextOverlay
