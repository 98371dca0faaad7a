#pragma once
// A model's square thumbnail: the newest image made with it in the selected project, or else a
// rounded tile in the model's family colour with its symbol in white. Views show the image
// through LocalImage and paint the tile with paintTile; both are looked up again on every
// redraw, so a new image with the model shows at once.
//
//     const ModelThumb thumb = ModelThumb::of(model, id);
//     if (thumb.imagePath) image->setPath(*thumb.imagePath);
//     else ModelThumb::paintTile(painter, QRectF(0, 0, 38, 38), thumb);

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

class QPainter;

namespace kelmora {

class StudioModel;
struct StoredGeneration;

struct ModelThumb {
    // Corner radius of the thumbnail, image or tile.
    static constexpr qreal cornerRadius = 6;

    std::optional<QString> imagePath;
    QColor color;
    QString icon;

    bool operator==(const ModelThumb&) const = default;

    // The path of the newest image in the studio's history (the selected project, newest
    // first) made with exactly this model id.
    static std::optional<QString> latestImageURL(const StudioModel& model, const QString& id);
    // Where the newest entry made with model `id` stands in `history` (newest first), looking
    // at entries `from` up to (not including) `to` (-1: the end); -1 when none there is.
    static qsizetype newestIndexOf(const QList<StoredGeneration>& history, const QString& id,
                                   qsizetype from = 0, qsizetype to = -1);
    static ModelThumb of(const StudioModel& model, const QString& id);
    // The tile alone, for a model with no image yet.
    static ModelThumb tile(const QString& id);

    // Paints the tile of `thumb` filling `square`: the family colour on a rounded square, the
    // symbol centred in white at 0.4 of the side.
    static void paintTile(QPainter& painter, const QRectF& square, const ModelThumb& thumb);
};

}  // namespace kelmora
