/*
 * Derives what a model row shows from a DTModel and a ModelFit: its state, its actions, its
 * badges, its status line and its progress text. Each function reads only its arguments and keeps
 * no state. statusLine switches on state(), so a failed download shows its error even when a copy
 * is also marked downloaded.
 */
#include "ModelRowRules.h"

#include "ModelRules.h"
#include "app/design/DT.h"

namespace kelmora::ModelRowRules {

ModelRowState state(const DTModel& model) {
    // Status is tested before `downloaded`, so a model with status "error" and downloaded set
    // counts as failed.
    if (model.status == QStringLiteral("downloading")) return ModelRowState::downloading;
    if (model.status == QStringLiteral("error")) return ModelRowState::failed;
    if (model.downloaded) return ModelRowState::downloaded;
    return ModelRowState::available;
}

ModelRowActions actions(const DTModel& model) {
    // actions has no failed case. A failed row offers Delete when a copy is on disk and Download
    // otherwise.
    if (model.isDownloading()) return ModelRowActions::cancel;
    return model.downloaded ? ModelRowActions::markAndDelete : ModelRowActions::download;
}

QList<RowBadge> badges(const DTModel& model, bool markedNSFW, const ModelFit& fit) {
    QList<RowBadge> out;
    if (markedNSFW) out.append({QStringLiteral("18+"), DT::red, {}});
    if (ModelRules::isNonCommercial(model.ckpt))
        out.append({nonCommercialText, DT::orange, nonCommercialHelp});
    // The memory badge appears only for models neither on disk nor downloading, and only when
    // ramFitBadge returns one.
    if (!model.downloaded && !model.isDownloading())
        if (const auto badge = fit.ramFitBadge(model))
            out.append({badge->text, badge->color, badge->help});
    return out;
}

RowStatusLine statusLine(const DTModel& model, const ModelFit& fit) {
    switch (state(model)) {
        case ModelRowState::downloading:
            return {model.sizeMB ? QStringLiteral("downloading… %1 MB").arg(*model.sizeMB)
                                 : QStringLiteral("downloading…"),
                    DT::accent,
                    {}};
        case ModelRowState::failed: {
            // With no error message the line reads "error: unknown". The message is also the
            // tooltip, so a long one that gets cut off can still be read in full.
            const QString message = model.error.value_or(QStringLiteral("unknown"));
            return {QStringLiteral("error: ") + message, DT::orange, message};
        }
        case ModelRowState::downloaded:
            return {model.sizeMB ? QStringLiteral("%1 MB · downloaded").arg(*model.sizeMB)
                                 : QStringLiteral("downloaded"),
                    statusGrey,
                    {}};
        case ModelRowState::available:
            return {fit.estimateText(model),
                    fit.tooHeavyForMachine(model) ? DT::orange : statusGrey,
                    {}};
    }
    // Reached only for a value outside the four states, which then gets an empty line.
    return {};
}

QString sizeText(qint64 mb) {
    // For example, 1023 gives "1023 MB", and 1536 gives 1536 / 1024 = 1.5, so "1.5 GB".
    if (mb < 1024) return QStringLiteral("%1 MB").arg(mb);
    return QString::asprintf("%.1f GB", double(mb) / 1024.0);
}

std::optional<QString> progressText(const DTModel& model) {
    if (!model.sizeMB || *model.sizeMB < 1) return std::nullopt;
    QString size = sizeText(*model.sizeMB);
    if (model.totalMB) size += QStringLiteral(" / ") + sizeText(*model.totalMB);
    QString prefix;
    // A single-file download reports "1/1" and gets no prefix. A file value of "2/3" gives "part
    // 2/3 · ".
    if (model.file && *model.file != QStringLiteral("1/1"))
        prefix = QStringLiteral("part ") + *model.file + QStringLiteral(" · ");
    if (const auto percent = model.downloadPercent())
        return prefix + QString::number(*percent) + QStringLiteral("% · ") + size;
    return prefix + size;
}

bool needsWarning(const DTModel& model, const ModelFit& fit) {
    return ModelRules::isNonCommercial(model.ckpt) || fit.tooHeavyForMachine(model);
}

}  // namespace kelmora::ModelRowRules
