/*
 * Builds the text of the "Before you download" dialog from two independent conditions. Each
 * condition that holds adds one paragraph. When neither holds, the result is an empty string.
 */
#include "LibraryDialogTexts.h"

#include <QStringList>
#include <cmath>

#include "ModelRules.h"

namespace kelmora::dialogtexts {

QString beforeDownloadMessage(bool nonCommercial, bool tooHeavy, std::optional<double> estimateGB,
                              quint64 physicalMemoryBytes) {
    QStringList paragraphs;
    if (nonCommercial)
        paragraphs << QStringLiteral(
            "Licence: this model forbids or restricts commercial use — "
            "use it for personal / non-commercial work only.");
    if (tooHeavy && estimateGB) {
        // The installed memory in GB of 2^30 bytes, rounded half away from zero, so 15.6 GB reads
        // as 16. The recommended RAM next to it is the tier of the estimate, not the estimate
        // itself.
        const qint64 machineGB =
            std::llround(double(physicalMemoryBytes) / double(quint64(1) << 30));
        paragraphs << QStringLiteral(
                          "Memory: it usually needs ~%1 GB RAM, but your computer has "
                          "%2 GB — it may run very slowly or fail to load. A "
                          "smaller/quantised version (q6p/q8p) is lighter.")
                          .arg(ModelRules::recRAMTier(*estimateGB))
                          .arg(machineGB);
    }
    // With both paragraphs the licence one comes first. With one paragraph the separator never
    // appears.
    return paragraphs.join(QStringLiteral("\n\n"));
}

}  // namespace kelmora::dialogtexts
