/*
 * Turns the engine's checkpoint list into plain item lists for the model panels, with no widget
 * involved. The library list is section headers followed by their rows. The video list is
 * recommended checkpoints first, then downloaded ones whose names look like video. Both are pure
 * functions of the list they are given, so callers rebuild them whenever it changes.
 */
#include "LibraryList.h"

#include <QSet>

namespace kelmora::LibraryList {

QString sectionTitle(const QString& family, qint64 count) {
    return family.toUpper() + QStringLiteral("  ·  ") + QString::number(count);
}

QList<LibraryListItem> sections(const QList<DTModel>& models, const ModelLibraryFilter& filter,
                                const PrivateLock& lock) {
    // Filtering happens once, up front; each family below then picks its rows from this filtered
    // list, keeping the engine's order.
    const QList<DTModel> shown = ModelRules::filteredModels(models, filter, lock);
    QList<LibraryListItem> out;
    // Families come from the unfiltered list, so the section order does not move as the search
    // narrows. Families with no surviving row are skipped.
    for (const QString& family : ModelRules::modelFamilies(models)) {
        QList<LibraryListItem> rows;
        for (const DTModel& model : shown)
            if (model.family == family) rows.append(LibraryListItem::row(model));
        if (rows.isEmpty()) continue;
        // The count in the title is the number of filtered rows, so "Z-IMAGE  ·  3" means three
        // rows are shown under it.
        out.append(LibraryListItem::section(sectionTitle(family, rows.size())));
        out.append(rows);
    }
    return out;
}

const QStringList& recommendedVideoCheckpoints() {
    static const QStringList names{
        QStringLiteral("wan_v2.1_1.3b_480p_q8p.ckpt"),
        QStringLiteral("wan_v2.2_5b_ti2v_q8p.ckpt"),
        QStringLiteral("wan_v2.2_a14b_lne_t2v_q6p_svd.ckpt"),
        QStringLiteral("wan_v2.2_a14b_lne_i2v_q6p_svd.ckpt"),
        QStringLiteral("ltx_2_19b_distilled_q6p.ckpt"),
        QStringLiteral("wan_v2.1_14b_720p_q6p_svd.ckpt"),
        QStringLiteral("hunyuan_video_t2v_720p_q5p_svd.ckpt"),
    };
    return names;
}

const QStringList& videoNameKeys() {
    static const QStringList keys{
        QStringLiteral("ltx"),      QStringLiteral("wan"), QStringLiteral("hunyuan"),
        QStringLiteral("mochi"),    QStringLiteral("cog"), QStringLiteral("svd"),
        QStringLiteral("skyreels"),
    };
    return keys;
}

namespace {

bool isVideoName(const QString& ckpt) {
    // Lowering the name lets a key match a name in any case. Any key found anywhere in the name is
    // enough.
    const QString name = ckpt.toLower();
    for (const QString& key : videoNameKeys())
        if (name.contains(key)) return true;
    return false;
}

}  // namespace

QList<DTModel> videoModelCatalog(const QList<DTModel>& models) {
    QList<DTModel> candidates;
    // The outer loop keeps the recommended order. The break takes only the first engine entry with
    // that exact name.
    for (const QString& ckpt : recommendedVideoCheckpoints())
        for (const DTModel& model : models)
            if (model.ckpt == ckpt) {
                candidates.append(model);
                break;
            }
    for (const DTModel& model : models)
        if (model.downloaded && isVideoName(model.ckpt)) candidates.append(model);

    QList<DTModel> out;
    QSet<QString> seen;
    // A recommended checkpoint that is also downloaded and video-named appears twice among the
    // candidates. The first copy, at its recommended place, is the one kept.
    for (const DTModel& model : candidates) {
        if (seen.contains(model.ckpt)) continue;
        seen.insert(model.ckpt);
        out.append(model);
    }
    return out;
}

}  // namespace kelmora::LibraryList
