/*
 * Chooses which stored generation is featured, reads image sizes from file headers, and matches
 * the generation size to the featured image.
 */
#include "Featured.h"

#include <QImageReader>

#include "CanvasState.h"
#include "kit/StudioModel.h"

namespace kelmora::featured {

std::optional<StoredGeneration> pick(const QList<StoredGeneration>& history,
                                     const std::optional<QString>& featuredID) {
    // When the featured id names no item, the search falls through to the first item, which the
    // history keeps as the newest.
    if (featuredID) {
        for (const StoredGeneration& item : history)
            if (item.id == *featuredID) return item;
    }
    if (history.isEmpty()) return std::nullopt;
    return history.first();
}

QSize pixelSize(const QString& path) {
    if (path.isEmpty()) return {1, 1};
    QImageReader reader(path);
    const QSize size = reader.size();
    // An unreadable file gives an invalid size and a zero-sized image gives an empty one; both
    // become 1 × 1.
    if (!size.isValid() || size.isEmpty()) return {1, 1};
    return size;
}

void syncAreaToFeatured(StudioModel& model, CanvasState& canvas) {
    const auto item = pick(model.history(), canvas.featuredID());
    if (!item) return;
    const auto path = model.imageURL(*item);
    if (!path) return;
    const QSize size = pixelSize(*path);
    // This also turns away real images one pixel wide or tall, since they cannot be told apart
    // from the fallback.
    if (size.width() <= 1 || size.height() <= 1) return;
    model.setWidth(size.width());
    model.setHeight(size.height());
    canvas.requestCenter();
    canvas.requestFit();
}

}  // namespace kelmora::featured
