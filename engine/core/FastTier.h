#pragma once
// A speed tier (accelerator): a small add-on file that lets a model family generate in fewer
// steps. The engine reports them as a map from tier name ("fast", "turbo") to this record.

#include <QMap>
#include <QString>

#include "kit/Hash.h"
#include "kit/Json.h"

namespace kelmora {

struct FastTier {
    bool installed = false;
    int size_mb = 0;
    QString file;  // added as a LoRA to a generation that uses the tier
    int steps = 0;
    double cfg = 0;
    double weight = 0;

    bool operator==(const FastTier&) const = default;
    static FastTier fromJson(const json::Object& o) {
        return {o.req<bool>("installed"), o.req<int>("size_mb"), o.req<QString>("file"),
                o.req<int>("steps"),      o.req<double>("cfg"),  o.req<double>("weight")};
    }
};
inline size_t qHash(const FastTier& v, size_t seed = 0) {
    return hashAll(seed, v.installed, v.size_mb, v.file, v.steps, v.cfg, v.weight);
}

using FastTiers = QMap<QString, FastTier>;

}  // namespace kelmora
