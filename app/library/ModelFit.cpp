/*
 * Measures this computer's installed memory through POSIX sysconf and converts it once, at
 * construction, to GB of 2^30 bytes. Each verdict works from the checkpoint's size estimate, maps
 * it to a recommended RAM tier, and compares that tier with the machine's memory using a 2 GB
 * margin on either side.
 */
#include "ModelFit.h"

#include <unistd.h>

#include <cmath>

#include "ModelRules.h"
#include "app/design/DT.h"

namespace kelmora {

quint64 ModelFit::physicalMemoryBytes() {
    // sysconf answers -1 when it cannot tell, so the check below also covers failure. A machine
    // reported as 0 then grades every estimated model NEEDS.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return quint64(pages) * quint64(pageSize);
}

// Kept unrounded: the verdicts compare the exact value, and only the texts round it.
ModelFit::ModelFit(quint64 physicalBytes)
    : m_machineGB(double(physicalBytes) / double(1ull << 30)) {}

QString ModelFit::machineGBText() const {
    return ModelRules::wholeNumberText(m_machineGB);
}

bool ModelFit::tooHeavyForMachine(const DTModel& model) const {
    const std::optional<double> estimate = ModelRules::estSizeGB(model);
    // The same test as the NEEDS badge below, so the download warning and the badge always agree.
    return estimate && m_machineGB + 2 < ModelRules::recRAMTier(*estimate);
}

std::optional<RamFitBadge> ModelFit::ramFitBadge(const DTModel& model) const {
    const std::optional<double> estimate = ModelRules::estSizeGB(model);
    if (!estimate) return std::nullopt;
    const int rec = ModelRules::recRAMTier(*estimate);
    const QString r = QString::number(rec);
    const QString n = machineGBText();
    // Example on a 16 GB machine: estimate 12 gives tier 32, and 32 > 18, so NEEDS.
    if (rec > m_machineGB + 2)
        return RamFitBadge{RamFitBadge::Fit::needs, u"NEEDS ≥"_qs + r + u" GB"_qs, DT::orange,
                           u"Recommended ~"_qs + r + u" GB RAM; your computer has "_qs + n +
                               u" GB — it may run very slowly or fail to load. Try a q6p/q8p "
                               u"variant."_qs};
    // Estimate 7 gives tier 16, which is not above 18 but is above 14, so TIGHT. Estimate 4 gives
    // tier 8, so FITS.
    if (rec > m_machineGB - 2)
        return RamFitBadge{RamFitBadge::Fit::tight, u"TIGHT · "_qs + r + u" GB"_qs, yellow,
                           u"Recommended ~"_qs + r + u" GB RAM; your computer has "_qs + n +
                               u" GB — should run but leaves little headroom."_qs};
    return RamFitBadge{
        RamFitBadge::Fit::fits, u"FITS"_qs, DT::green,
        u"Comfortable on your "_qs + n + u" GB computer (~"_qs + r + u" GB recommended)."_qs};
}

QString ModelFit::estimateText(const DTModel& model) const {
    const std::optional<double> estimate = ModelRules::estSizeGB(model);
    // Without an estimate there is neither size nor tier to show.
    if (!estimate) return u"not downloaded"_qs;
    // Ten and more in whole GB; below, one decimal rounded the way a reader rounds the decimal
    // number (1.45 is 1.5), not the way the binary value happens to fall.
    const QString size =
        *estimate >= 10
            ? u"~"_qs + ModelRules::wholeNumberText(*estimate) + u" GB"_qs
            : u"~"_qs + QString::number(std::round(*estimate * 10) / 10, 'f', 1) + u" GB"_qs;
    // Example: estimate 12.3 reads "~12 GB · ≥32 GB RAM". On a 16 GB machine the suffix is "— more
    // than your 16 GB".
    const QString ram = ModelRules::recRAM(*estimate);
    if (tooHeavyForMachine(model))
        return size + u" · "_qs + ram + u" — more than your "_qs + machineGBText() + u" GB"_qs;
    return size + u" · "_qs + ram + u" · not downloaded"_qs;
}

}  // namespace kelmora
