#include "ModelThumb.h"

#include <QPainter>

#include "ModelRules.h"
#include "app/design/Icons.h"
#include "app/design/Shape.h"
#include "kit/StudioModel.h"

namespace kelmora {

std::optional<QString> ModelThumb::latestImageURL(const StudioModel& model, const QString& id) {
    // A const copy shares the model's list; looping over the returned list itself would copy
    // every entry of a big project.
    const QList<StoredGeneration> history = model.history();
    for (const StoredGeneration& entry : history)
        if (entry.modelID == id) return model.imageURL(entry);
    return std::nullopt;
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
    Icons::paint(painter, square, thumb.icon, Qt::white, 0.4 * square.width());
    painter.restore();
}

}  // namespace kelmora
