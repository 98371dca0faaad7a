/*
 * Builds a model's thumbnail. tile takes the colour and symbol from the name rules alone, and of
 * adds the path of the newest image made with the model in the project's history, found with
 * newestIndexOf. paintTile draws the tile that views fall back to when no image exists.
 */
#include "ModelThumb.h"

#include <QPainter>
#include <algorithm>

#include "ModelRules.h"
#include "app/design/Icons.h"
#include "app/design/Shape.h"
#include "kit/StudioModel.h"

namespace kelmora {

std::optional<QString> ModelThumb::latestImageURL(const StudioModel& model, const QString& id) {
    // A const copy shares the model's list; looping over the returned list itself would copy
    // every entry of a big project.
    const QList<StoredGeneration> history = model.history();
    // Because the history is kept newest first, the first entry matching the id is the newest one.
    const qsizetype at = newestIndexOf(history, id);
    if (at < 0) return std::nullopt;
    return model.imageURL(history[at]);
}

qsizetype ModelThumb::newestIndexOf(const QList<StoredGeneration>& history, const QString& id,
                                    qsizetype from, qsizetype to) {
    // A negative `to` means the end and a larger one is cut to the list size. Example: with 10
    // entries and to = −1, indices from 0 to 9 are scanned.
    const qsizetype end = to < 0 ? history.size() : std::min(to, history.size());
    for (qsizetype i = from; i < end; ++i)
        if (history[i].modelID == id) return i;
    return -1;
}

ModelThumb ModelThumb::tile(const QString& id) {
    return {std::nullopt, ModelRules::modelFamilyColor(id), ModelRules::modelFamilyIcon(id)};
}

ModelThumb ModelThumb::of(const StudioModel& model, const QString& id) {
    ModelThumb thumb = tile(id);
    thumb.imagePath = latestImageURL(model, id);
    return thumb;
}

void ModelThumb::paintTile(QPainter& painter, const QRectF& square, const ModelThumb& thumb) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(square, cornerRadius), thumb.color);
    // The symbol is 0.4 of the side, for example 15.2 for a 38 px tile. The save/restore pair
    // leaves the caller's antialiasing setting as it found it.
    Icons::paint(painter, square, thumb.icon, Qt::white, 0.4 * square.width());
    painter.restore();
}

}  // namespace kelmora
