#pragma once
// The sketch as a picture: the pad's background with the committed strokes on it, at a square
// size in pixels, drawn by the same stroke rules as the pad on screen. The stroke in progress is
// never part of it. The file is the structural input of the sketch render.
//
//     const auto file = rasterizeSketch(sketch, SketchRules::padBG(), SketchRules::renderSide);
//     if (!file) return;                // nothing written, nothing to say
//     ... hand *file to the render, which removes it when done ...

#include <QColor>
#include <QImage>
#include <QString>
#include <optional>

namespace kelmora {

class SketchState;

// The committed strokes on `bg`, `side` × `side` pixels, opaque; strokes are cut at the edge.
QImage renderSketch(const SketchState& state, const QColor& bg, int side);

// Writes renderSketch as a PNG under a new unique name ("kelmora-sketch-….png") in the user's
// private temporary folder and returns its path; none on any failure (no folder, no picture,
// no file). Every call makes a new file; the caller removes it when it is no longer needed.
std::optional<QString> rasterizeSketch(const SketchState& state, const QColor& bg, int side);
// The same into `folder`.
std::optional<QString> rasterizeSketch(const SketchState& state, const QColor& bg, int side,
                                       const QString& folder);

}  // namespace kelmora
