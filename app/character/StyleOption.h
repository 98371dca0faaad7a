#pragma once
// One outfit or pose of the character studio: the picker's label and the phrase that goes into
// the image prompt.

#include <QString>

#include "kit/Hash.h"

namespace kelmora {

struct StyleOption {
    QString id;
    QString label;
    QString prompt;

    bool operator==(const StyleOption&) const = default;
};

inline size_t qHash(const StyleOption& v, size_t seed = 0) {
    return hashAll(seed, v.id, v.label, v.prompt);
}

}  // namespace kelmora
