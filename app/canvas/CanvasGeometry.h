#pragma once
// Geometry of the zoomable canvas: the board the image and the generation area stand on, the
// region of the image the area selects, the sizes of the area's handles at a magnification,
// and how the view fits, zooms and scrolls. One board unit is one image pixel; board
// coordinates grow downwards from the board's top-left corner.
//
// The view shows the board through a viewport: a screen point p shows the board point
// origin + p / zoom. The top and bottom of the viewport lie under the canvas area's bars
// (contentInsets), so fitting centres what it fits in the part between them.

#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace kelmora::CanvasGeometry {

// The magnification range of the view; the lower bound drops below minZoom only as far as
// needed to show a very large image whole (fitZoomFloor).
inline constexpr qreal minZoom = 0.1;
inline constexpr qreal maxZoom = 8;
// Room left around the generation area (and image) when fitting.
inline constexpr qreal fitMargin = 90;
// The smallest board side; larger images get a larger board.
inline constexpr qreal minBoardSide = 5000;
// A selected region must be at least this wide and high …
inline constexpr qreal regionMinSide = 32;
// … and cover less than this share of the image.
inline constexpr qreal regionNearlyAll = 0.92;
// The viewport's parts under the top bar and the prompt bar.
inline constexpr QMarginsF contentInsets{0, 56, 0, 104};

// The board: at least minBoardSide a side, and twice the image's or the area's larger side, so
// every image stands whole on it with room to scroll around it.
QSizeF boardSize(const std::optional<QSizeF>& image, const QSizeF& genSize);

// A rectangle of `size` centred on the board (the generation area, the image).
QRectF centred(const QSizeF& board, const QSizeF& size);

// The part of the image the generation area covers, in image pixels from the image's top-left
// corner; none without an image, when the overlap is empty or under regionMinSide on a side,
// or when it covers regionNearlyAll or more of the image.
std::optional<QRectF> regionReport(const QRectF& genRect, const std::optional<QRectF>& imageRect);

// Sizes in board units that keep a constant size on screen within bounds.
// The distance from an edge at which a press grabs it: max(14 / zoom, 8).
qreal handleTolerance(qreal zoom);
// The side of a corner handle, max(8 / zoom, 5), and its outline, max(1 / zoom, 0.5).
qreal handleSide(qreal zoom);
qreal handleStroke(qreal zoom);
// Half the width of the band along an edge that shows a resize cursor: max(10 / zoom, 6).
qreal cursorBand(qreal zoom);

// What a fit frames: the generation area, joined with the image when there is one, grown by
// fitMargin on every side.
QRectF fitTarget(const QRectF& genRect, const std::optional<QRectF>& imageRect);

// The magnification at which `target` just fits the viewport's part between the insets
// (unbounded).
qreal fitZoom(const QRectF& target, const QSizeF& viewport, const QMarginsF& insets);

// The lowest magnification the view allows for that fit target framed between `insets` (those
// fitInsets gives, so a card in the corner counts too): minZoom, or less when the target would
// not fit even at minZoom.
qreal zoomFloor(const QRectF& target, const QSizeF& viewport, const QMarginsF& insets);

// How much larger a fit beside the card in the corner must show the target than a centred one
// before it is framed off the middle.
inline constexpr qreal offsetFitGain = 1.25;

// The insets a fit frames `target` between when, besides the bars (`insets`), a card covers
// the viewport's top-right corner (`corner`: its width from the right edge and its height from
// the top): either the card's width stays clear on both sides, so what is framed stays in the
// middle, or the frame starts below the card, whichever shows the target larger; but when the
// room left of the card alone shows it offsetFitGain times larger than both, the frame is that
// room, off the middle. Without a card, `insets` themselves. A card in the top-left corner
// (`leftCorner`, measured from that corner) is kept clear the same way: both cards' widths on
// both sides, or the frame below the lower one; off the middle, the room between them, or the
// room beside one card and below the other.
QMarginsF fitInsets(const QRectF& target, const QSizeF& viewport, const QMarginsF& insets,
                    const QSizeF& corner, const QSizeF& leftCorner = QSizeF());

// The scroll origin that centres `target` between the insets at `zoom`.
QPointF originCentring(const QRectF& target, qreal zoom, const QSizeF& viewport,
                       const QMarginsF& insets);

// Keeps the board under the viewport: the board may slide under the insets but no further;
// a board smaller than the part between the insets is centred there.
QPointF clampOrigin(const QPointF& origin, qreal zoom, const QSizeF& board, const QSizeF& viewport,
                    const QMarginsF& insets);
// The same, where a fit frames between `framed` (fitInsets: the bars and a card in the corner):
// the board may always stand centred between those, where a fit leaves it, and a board smaller
// than the part between the insets is centred between those. A very large image fitted at a
// low magnification stands on a board little larger than itself, so the bars' own limits would
// pull it back under the card.
QPointF clampOrigin(const QPointF& origin, qreal zoom, const QSizeF& board, const QSizeF& viewport,
                    const QMarginsF& insets, const QMarginsF& framed);

// The origin after changing the magnification from `from` to `to` so that the board point
// under the screen point `anchor` stays under it.
QPointF originZoomedAt(const QPointF& origin, qreal from, qreal to, const QPointF& anchor);

}  // namespace kelmora::CanvasGeometry
