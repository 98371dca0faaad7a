/*
 * Works out the progress a downloading checkpoint row shows, finds the downloaded checkpoint an
 * import name would collide with, and builds a row from the engine's JSON along with its hash.
 */
#include "engine/core/DTModel.h"

#include <algorithm>

namespace kelmora {

std::optional<int> DTModel::downloadPercent() const {
    std::optional<int> value = pct;
    if (!value) {
        // Without both sizes, or with a total below 1 MB, there is no percentage. This also keeps
        // the division from using zero.
        if (!sizeMB || !totalMB || *totalMB < 1) return std::nullopt;
        // A row at 512 of 2048 MB gives 25; the fraction is cut down, not rounded.
        value = int(double(*sizeMB) / double(*totalMB) * 100.0);
    }
    // An engine percentage of 100 still shows as 99.
    return std::clamp(*value, 0, 99);
}

std::optional<QString> DTModel::named(const QList<DTModel>& models, const QString& name) {
    const auto simplified = [](const QString& text) {
        QString out;
        for (const QChar c : text.toLower())
            if (c.isLetterOrNumber()) out += c;
        return out;
    };
    const QString wanted = simplified(name);
    // A name made only of punctuation or spaces matches nothing.
    if (wanted.isEmpty()) return std::nullopt;
    for (const DTModel& m : models) {
        if (!m.downloaded) continue;
        const QString fileName = m.ckpt.section(u'/', -1);
        // Only the last extension is dropped, so "dir/a.v2.ckpt" is compared as "a.v2".
        const QString stem = fileName.contains(u'.') ? fileName.section(u'.', 0, -2) : fileName;
        // The first downloaded match in list order is returned.
        if (simplified(m.label) == wanted || simplified(stem) == wanted) return m.label;
    }
    return std::nullopt;
}

DTModel DTModel::fromJson(const json::Object& o) {
    return {o.req<QString>("ckpt"),    o.req<QString>("label"),  o.req<QString>("family"),
            o.req<bool>("downloaded"), o.opt<QString>("status"), o.opt<QString>("error"),
            o.opt<int>("size_mb"),     o.opt<int>("total_mb"),   o.opt<int>("pct"),
            o.opt<QString>("file")};
}

size_t qHash(const DTModel& v, size_t seed) {
    return hashAll(seed, v.ckpt, v.label, v.family, v.downloaded, v.status, v.error, v.sizeMB,
                   v.totalMB, v.pct, v.file);
}

}  // namespace kelmora
