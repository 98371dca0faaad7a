#pragma once
// A persona: a consistent virtual character whose face description leads every prompt drawn
// for it. The character studio keeps the user's personas as a JSON list of these records; the
// rules that work on them (families, prompts, captions, seeds) are in InfluencerLogic.

#include <QLatin1String>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

#include "Hash.h"
#include "Json.h"

namespace kelmora {

struct Persona {
    QUuid id;
    QString name;
    QString emoji;
    QString facePrompt;
    QString negativePrompt;
    QString modelCkpt;
    // Empty means the persona has no LoRA of its own.
    QString loraFile;
    double loraWeight = 0;
    // A fixed seed base for its shots; absent means random seeds.
    std::optional<qint64> lockedSeed;
    std::optional<QString> referenceImagePath;
    bool builtin = false;

    // The negative prompt of the shipped personas and the starting point for new ones. A
    // compile-time constant so that tables built before main() can use it safely.
    static constexpr QLatin1String defaultNegative = QLatin1String(
        "deformed, bad anatomy, disfigured, extra fingers, mutated hands, poorly drawn face, "
        "blurry, low quality, watermark, text");

    // The three personas that ship with the studio, a fresh list on every call. Their ids are
    // fixed so a stored list can always be checked for them.
    static QList<Persona> builtins();

    bool operator==(const Persona&) const = default;
    // Keys are the field names; "id" is the UUID in its usual upper-case textual form.
    // "lockedSeed" and "referenceImagePath" may be missing; any other missing key, a wrong
    // type or an id that is not a UUID fails the decode.
    static Persona fromJson(const json::Object& o);
    QJsonObject toJson() const;
};
size_t qHash(const Persona& v, size_t seed = 0);

}  // namespace kelmora
