#pragma once
// The inpaint mask as a picture: black where the image is to stay, white where it is to change.
// The committed strokes are drawn in order over black at the image's pixel size, with the
// stroke model's geometry (points scale with the width and height, widths with the shorter
// side): a paint stroke white, an erase stroke (a black one) black, so erasing over paint gives
// black again; parts outside the frame are cut off. The stroke in progress is never part of it.
//
// The engine reads the mask from a PNG in the user's private temporary folder, under a new
// unique name for every rasterizing; whoever hands the file on removes it when the edit is over.
//
//     const QImage mask = renderMask(state, {1024, 768});
//     if (!MaskRaster::marksAnything(mask)) return;        // only erased strokes: no mask
//     const auto file = MaskRaster::writePNG(mask);         // none: nothing written

#include <QImage>
#include <QSizeF>
#include <QString>
#include <optional>

namespace kelmora {

class SketchState;
struct SketchStroke;

// The committed strokes at `size` (rounded to whole pixels), as an 8-bit grey picture; a null
// picture for a size without pixels.
QImage renderMask(const SketchState& state, QSizeF size);

// renderMask written as a new PNG in the private temporary folder; none when nothing could be
// written (no folder, no picture, no file).
std::optional<QString> rasterizeMask(const SketchState& state, QSizeF size);

namespace MaskRaster {

// A pixel at least this bright marks the area to change.
inline constexpr int markedLevel = 128;
// The longest side the editor renders at when it only asks whether the strokes leave any area
// marked (every stroke commit); the Generate and Erase presses render at the full size.
inline constexpr int checkSide = 1024;

// The name the mask files are made under (the X's become a unique part).
inline const QString nameTemplate = QStringLiteral("kelmora-mask-XXXXXX.png");

// An eraser stroke: the editor draws it in black.
bool isEraseStroke(const SketchStroke& stroke);

// At least one pixel of a mask marks an area to change.
bool marksAnything(const QImage& mask);
// The committed strokes leave some area marked at `size` (rendered at most checkSide on the
// longer side): strokes of the eraser alone never do.
bool strokesMarkAnything(const SketchState& state, QSizeF size);

// A mask picture as a new PNG in `folder` (the private temporary folder when none is given).
std::optional<QString> writePNG(const QImage& mask, const std::optional<QString>& folder = {});
// Copies a mask file that is already written (an auto-selected subject) to a new file of the
// same kind, for an edit that removes its file when it ends; none when it cannot be read or
// written.
std::optional<QString> copyFile(const QString& path, const std::optional<QString>& folder = {});

}  // namespace MaskRaster
}  // namespace kelmora
