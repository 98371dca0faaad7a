/*
 * Turns the studio model's generation settings into a JSON object and back, and loads a stored
 * history entry's settings into the model. The helpers read one typed value from an object and
 * return nullopt when the key is missing or of another type, so `paste` can skip each bad key on
 * its own and still apply the rest.
 */
#include "SettingsTransfer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/window/CanvasState.h"
#include "kit/Json.h"
#include "kit/StudioModel.h"

namespace kelmora::SettingsTransfer {

namespace {

std::optional<QString> stringOf(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString()) return std::nullopt;
    return v.toString();
}

// Infinite or NaN values are refused along with non-numbers.
std::optional<double> numberOf(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

// A number without a fraction (4 and 4.0 alike; 4.5 is not one).
std::optional<double> wholeOf(const QJsonObject& o, const char* key) {
    const auto d = numberOf(o, key);
    if (!d || std::floor(*d) != *d) return std::nullopt;
    return d;
}

}  // namespace

QString copyText(const StudioModel& model) {
    QJsonObject o;
    o.insert(QStringLiteral("prompt"), model.prompt());
    o.insert(QStringLiteral("negative"), model.negativePrompt());
    o.insert(QStringLiteral("model"), model.selectedModelID());
    o.insert(QStringLiteral("width"), model.width());
    o.insert(QStringLiteral("height"), model.height());
    o.insert(QStringLiteral("steps"), model.steps());
    o.insert(QStringLiteral("guidance"), model.guidance());
    o.insert(QStringLiteral("seed"), model.seedText());
    o.insert(QStringLiteral("scheduler"), model.scheduler());
    o.insert(QStringLiteral("strength"), model.strength());
    return QString::fromUtf8(json::prettyBytes(o));
}

int pastedSide(double value) {
    // Clamping before the int conversion keeps huge values from overflowing; e.g. 1000 stays 1000
    // and rounds down to 992, 5000 gives 2048, 100 gives 256.
    const int held = int(std::clamp(value, double(minSide), double(maxSide)));
    return held / sideStep * sideStep;
}

PasteResult paste(StudioModel& model, const QString& text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // A parse error, or a top-level array or scalar, leaves the model untouched.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return PasteResult::invalid;
    const QJsonObject o = doc.object();

    if (auto v = stringOf(o, "prompt")) model.setPrompt(*v);
    if (auto v = stringOf(o, "negative")) model.setNegativePrompt(*v);
    if (auto v = stringOf(o, "model"); v && model.effectiveCatalog().model(*v))
        model.setSelectedModelID(*v);
    if (auto v = wholeOf(o, "width")) model.setWidth(pastedSide(*v));
    if (auto v = wholeOf(o, "height")) model.setHeight(pastedSide(*v));
    // The range check comes first because converting an out-of-range double to int is undefined
    // behaviour.
    if (auto v = wholeOf(o, "steps");
        v && *v >= double(std::numeric_limits<int>::min()) &&
        *v <= double(std::numeric_limits<int>::max()))
        model.setSteps(int(*v));
    if (auto v = numberOf(o, "guidance")) model.setGuidance(*v);
    if (auto v = stringOf(o, "seed")) model.setSeedText(*v);
    if (auto v = stringOf(o, "scheduler")) model.setScheduler(*v);
    if (auto v = numberOf(o, "strength")) model.setStrength(*v);
    // Reached even when no key matched, so an empty object `{}` still reports `pasted`.
    return PasteResult::pasted;
}

QString pasteToast(PasteResult result) {
    return result == PasteResult::pasted ? QStringLiteral("Settings pasted")
                                         : QStringLiteral("No valid settings on the clipboard");
}

void load(StudioModel& model, CanvasState& canvas, const StoredGeneration& entry) {
    model.setPrompt(entry.prompt);
    // Missing optional values become an empty string, zero steps and zero guidance.
    model.setNegativePrompt(entry.negativePrompt.value_or(QString()));
    model.setWidth(entry.width);
    model.setHeight(entry.height);
    model.setSteps(entry.steps.value_or(0));
    model.setGuidance(entry.guidance.value_or(0.0));
    // Scheduler and strength are not stored with an entry, so the model keeps its current ones.
    model.setSeedText(QString::number(entry.seed));
    // Taken as stored, known to the catalogue or not: the next generation names a model that
    // cannot run.
    model.setSelectedModelID(entry.modelID);
    canvas.setFeaturedID(entry.id);
}

}  // namespace kelmora::SettingsTransfer
