#pragma once
// How a checkpoint's memory estimate fits this computer's memory: the "too heavy" verdict the
// download warning asks, the RAM badge of a model row, and the estimate line under a model that
// is not downloaded. The memory size is given to the constructor, so tests pick any machine.
//
//     const ModelFit fit;                          // this computer
//     const ModelFit fit(16ull << 30);             // a 16 GB machine
//     fit.estimateText(model);                     // "~1.4 GB · ≥8 GB RAM · not downloaded"

#include <QColor>
#include <QString>
#include <optional>

#include "engine/core/DTModel.h"

namespace kelmora {

// A model row's memory badge.
struct RamFitBadge {
    enum class Fit { fits, tight, needs };
    Fit fit = Fit::fits;
    QString text;
    QColor color;
    QString help;
    bool operator==(const RamFitBadge&) const = default;
};

class ModelFit {
public:
    // The system's own yellow, as the other status marks of the studio use (its green is
    // DT::green, its orange DT::orange).
    static inline const QColor yellow = QColor(255, 214, 10);

    // Installed memory in bytes (physical pages × page size), 0 when the system does not say.
    static quint64 physicalMemoryBytes();

    explicit ModelFit(quint64 physicalBytes = physicalMemoryBytes());

    // The memory in GB of 2^30 bytes, unrounded: what the verdicts compare against.
    double machineGB() const { return m_machineGB; }
    // The memory as the texts say it: whole GB, halves away from zero.
    QString machineGBText() const;

    // True when the recommended RAM for the model is more than 2 GB above this computer's;
    // false for a model without an estimate.
    bool tooHeavyForMachine(const DTModel& model) const;
    // FITS, TIGHT or NEEDS, with the colour and help text; none without an estimate.
    std::optional<RamFitBadge> ramFitBadge(const DTModel& model) const;
    // The estimate line: "~12 GB · ≥32 GB RAM · not downloaded", or "… — more than your 16 GB"
    // when too heavy, or "not downloaded" without an estimate.
    QString estimateText(const DTModel& model) const;

private:
    double m_machineGB = 0;
};

}  // namespace kelmora
