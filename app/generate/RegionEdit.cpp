/*
 * Builds the inpaint request from the studio model and reads the engine's answer. fromModel copies
 * the current settings together with the caller's engine model, file and region, and body turns
 * them into JSON. After the call, writtenFile and result pick the history entry the edit produced.
 */
#include "RegionEdit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>

#include "kit/FileNaming.h"
#include "kit/StudioModel.h"

namespace kelmora {

namespace {

// A pixel coordinate with its fraction dropped, kept within the integer range.
qint64 whole(double v) {
    // NaN and infinities become 0.
    if (!std::isfinite(v)) return 0;
    // Truncates toward zero, so 12.9 gives 12 and -3.7 gives -3, then clamps to the 32-bit integer
    // range.
    return qint64(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

}  // namespace

RegionEdit RegionEdit::fromModel(const StudioModel& studio, const QString& engineModel,
                                 const QString& baseFile, const QRectF& region) {
    RegionEdit e;
    e.model = engineModel;
    e.project = studio.selectedProject();
    e.prompt = studio.prompt();
    e.baseFile = baseFile;
    e.region = region;
    e.strength = studio.strength();
    e.negativePrompt = studio.negativePrompt();
    e.steps = studio.steps();
    e.guidance = studio.guidance();
    e.seedText = studio.seedText();
    e.loras = studio.appliedLoras();
    return e;
}

QJsonObject RegionEdit::body() const {
    QJsonObject o;
    o.insert(QStringLiteral("model"), model);
    o.insert(QStringLiteral("project"), project);
    o.insert(QStringLiteral("prompt"), prompt);
    o.insert(QStringLiteral("base_file"), baseFile);
    o.insert(QStringLiteral("x"), whole(region.x()));
    o.insert(QStringLiteral("y"), whole(region.y()));
    o.insert(QStringLiteral("w"), whole(region.width()));
    o.insert(QStringLiteral("h"), whole(region.height()));
    o.insert(QStringLiteral("strength"), strength);
    if (!negativePrompt.isEmpty()) o.insert(QStringLiteral("negative_prompt"), negativePrompt);
    if (steps >= 1) o.insert(QStringLiteral("steps"), steps);
    if (guidance > 0) o.insert(QStringLiteral("guidance"), guidance);
    // parseSeed decides what counts as a seed; text it does not accept sends no seed key at all.
    if (const auto seed = StudioModel::parseSeed(seedText)) o.insert(QStringLiteral("seed"), *seed);
    if (!loras.isEmpty()) {
        QJsonArray list;
        for (const LoRARef& l : loras) list.append(l.toJson());
        o.insert(QStringLiteral("loras"), list);
    }
    return o;
}

std::optional<QString> RegionEdit::writtenFile(const QByteArray& reply) {
    // A reply that is not a JSON object, or that has no "file" key, yields an undefined value and
    // therefore no name.
    const QJsonValue file = QJsonDocument::fromJson(reply).object().value(QStringLiteral("file"));
    // Only a string that FileNaming accepts as a bare name is returned.
    if (!file.isString() || !FileNaming::isBareName(file.toString())) return std::nullopt;
    return file.toString();
}

std::optional<StoredGeneration> RegionEdit::result(const QList<StoredGeneration>& history,
                                                   const std::optional<QString>& writtenFile) {
    // The first history entry whose file matches the named one wins.
    if (writtenFile)
        for (const StoredGeneration& g : history)
            if (g.file == *writtenFile) return g;
    if (history.isEmpty()) return std::nullopt;
    // Falls back to the first entry when no name was given or none matched; an empty history gives
    // nothing.
    return history.first();
}

}  // namespace kelmora
