#pragma once
// The featured image (the one on the canvas) and the helpers around it.

#include <QList>
#include <QSize>
#include <QString>
#include <optional>

#include "kit/GenerationStore.h"

namespace kelmora {

class CanvasState;
class StudioModel;

namespace featured {

// The history item named by `featuredID`; the newest item when the id is none or names no
// item; none when the history is empty.
std::optional<StoredGeneration> pick(const QList<StoredGeneration>& history,
                                     const std::optional<QString>& featuredID);

// The pixel size of an image file without decoding its pixels; 1 × 1 when it cannot be read.
QSize pixelSize(const QString& path);

// Sets the generation size to the featured image's pixel size and asks the canvas to re-centre
// and re-fit once. An unreadable image (1 × 1) or no featured image changes nothing.
void syncAreaToFeatured(StudioModel& model, CanvasState& canvas);

}  // namespace featured
}  // namespace kelmora
