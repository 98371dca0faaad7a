#pragma once
// The state of one long engine job: a model import, a LoRA training run or a Civitai download.
// Deliberately without equality: views animate the job from every status they are handed, so
// a property holding it announces every write, even of the same values.

#include <QString>
#include <optional>

#include "kit/Json.h"

namespace kelmora {

struct TrainStatus {
    QString status;  // "running" while the job runs; "done", "error", … afterwards
    std::optional<int> returncode;
    std::optional<QString> produced;  // the file the job made (for training: the new LoRA)
    std::optional<QString> log;

    bool isRunning() const { return status == QStringLiteral("running"); }

    static TrainStatus fromJson(const json::Object& o) {
        return {o.req<QString>("status"), o.opt<int>("returncode"), o.opt<QString>("produced"),
                o.opt<QString>("log")};
    }
};

}  // namespace kelmora
