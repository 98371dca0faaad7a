#pragma once
// One row of the character studio's scene table: what the scene picker shows, the category it is
// grouped under (which also picks the caption's category hashtags) and the scene phrase that
// follows the persona's face prompt.

#include <QString>

#include "kit/Hash.h"

namespace kelmora {

struct InfluencerScenePreset {
    QString id;
    QString label;
    QString category;
    QString prompt;

    bool operator==(const InfluencerScenePreset&) const = default;
};

inline size_t qHash(const InfluencerScenePreset& v, size_t seed = 0) {
    return hashAll(seed, v.id, v.label, v.category, v.prompt);
}

}  // namespace kelmora
