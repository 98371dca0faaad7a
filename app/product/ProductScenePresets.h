#pragma once
// The product studio's vocabulary: ready-made background scenes in five categories, and the four
// goals that pick a category, a scene and a variation count in one step. Constants, built once on
// first use.

#include <QList>
#include <QString>
#include <QStringList>

#include "kit/Hash.h"

namespace kelmora {

struct ProductScenePreset {
    QString id;  // category prefix ("st-", "lf-", "na-", "lx-", "se-") and a word
    QString label;
    QString category;
    QString prompt;  // sent as the generation prompt

    bool operator==(const ProductScenePreset&) const = default;
};
inline size_t qHash(const ProductScenePreset& v, size_t seed = 0) {
    return hashAll(seed, v.id, v.label, v.category, v.prompt);
}

struct ProductGoal {
    QString id;
    QString label;
    QString icon;  // symbol name, looked up in the icon map of the visual kit
    QString category;
    QString sceneID;
    int variations = 0;
    QString hint;

    bool operator==(const ProductGoal&) const = default;
};
inline size_t qHash(const ProductGoal& v, size_t seed = 0) {
    return hashAll(seed, v.id, v.label, v.icon, v.category, v.sceneID, v.variations, v.hint);
}

namespace ProductScenes {

// "Studio", "Lifestyle", "Nature", "Luxury", "Seasonal".
const QStringList& categories();
// 20 scenes, four per category, categories in the order above.
const QList<ProductScenePreset>& all();
const QList<ProductGoal>& goals();
// The scenes whose category equals the text exactly (case-sensitive), in table order.
QList<ProductScenePreset> inCategory(const QString& category);

}  // namespace ProductScenes

}  // namespace kelmora
