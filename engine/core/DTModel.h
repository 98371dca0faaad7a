#pragma once
// One checkpoint the engine knows, downloaded or not, with its download state.

#include <QList>
#include <QString>
#include <optional>

#include "kit/Hash.h"
#include "kit/Json.h"

namespace kelmora {

struct DTModel {
    QString ckpt;  // the engine's name for the checkpoint, sent back in every request about it
    QString label;
    QString family;
    bool downloaded = false;
    std::optional<QString> status;  // "downloading", "error", … as the engine reports it
    std::optional<QString> error;
    std::optional<int> sizeMB;
    std::optional<int> totalMB;
    std::optional<int> pct;
    std::optional<QString> file;

    const QString& id() const { return ckpt; }
    bool isDownloading() const { return status == QStringLiteral("downloading"); }

    // Progress to show on a downloading row, 0…99: the engine's own percentage when it gives
    // one, else size over total. 100 is never shown while the row still downloads.
    std::optional<int> downloadPercent() const;

    bool operator==(const DTModel&) const = default;
    // One row of "/api/dt/models" (snake_case keys).
    static DTModel fromJson(const json::Object& o);
    // The label of a downloaded checkpoint of `models` that a model imported under `name`
    // would be taken for: its label or its file's name reads the same, letters and digits
    // alone counted and letter case aside (the engine files an import under such a
    // simplified name, so "Dup Model" and "dup_model" land in one file).
    static std::optional<QString> named(const QList<DTModel>& models, const QString& name);
};
size_t qHash(const DTModel& v, size_t seed = 0);

}  // namespace kelmora
