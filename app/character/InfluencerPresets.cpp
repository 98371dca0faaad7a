/*
 * Builds the scene table once by appending the four runs in a fixed order. The category list, the
 * id lookup and the per-category filter are all derived from that one list by linear scans.
 */
#include "InfluencerPresets.h"

#include "InfluencerPresetRows.h"

namespace kelmora {

namespace influencer_rows {

void block(QList<InfluencerScenePreset>& out, const char* category,
           std::initializer_list<Row> rows) {
    // Converted once per block and shared by every row in it.
    const QString cat = QString::fromUtf8(category);
    for (const Row& r : rows)
        out.append({QString::fromUtf8(r.id), QString::fromUtf8(r.label), cat,
                    QString::fromUtf8(r.prompt)});
}

}  // namespace influencer_rows

const QList<InfluencerScenePreset>& INFLUENCER_PRESETS() {
    static const QList<InfluencerScenePreset> rows = [] {
        QList<InfluencerScenePreset> out;
        // The header's total across all runs; this only avoids regrowth, so a different count
        // still works.
        out.reserve(366);
        influencer_rows::appendFirstRun(out);
        influencer_rows::appendSecondRun(out);
        influencer_rows::appendThirdRunTravelToFashion(out);
        influencer_rows::appendThirdRunWorkToConcept(out);
        return out;
    }();
    return rows;
}

const QStringList& INFLUENCER_CATEGORIES() {
    static const QStringList categories = [] {
        QStringList out;
        // contains keeps only first appearances, so the categories follow run order, and a
        // category spread over several blocks is listed once.
        for (const InfluencerScenePreset& p : INFLUENCER_PRESETS())
            if (!out.contains(p.category)) out.append(p.category);
        return out;
    }();
    return categories;
}

std::optional<InfluencerScenePreset> influencerPreset(const QString& id) {
    // The first match wins, so a repeated id in a later run could never be found.
    for (const InfluencerScenePreset& p : INFLUENCER_PRESETS())
        if (p.id == id) return p;
    return std::nullopt;
}

// An unknown name matches no row and returns an empty list.
QList<InfluencerScenePreset> influencerPresets(const QString& category) {
    QList<InfluencerScenePreset> out;
    for (const InfluencerScenePreset& p : INFLUENCER_PRESETS())
        if (p.category == category) out.append(p);
    return out;
}

}  // namespace kelmora
