#pragma once
// A case of the user's own (saved from the current setup or imported from a file) or of the
// featured feed, and the case file that carries a list of them.
//
// A case file is one JSON array of CustomCase objects, written compact with absent optionals
// left out; it is read all or nothing. Case files come from other people (imports, the feed),
// so decoding also checks what the case would do: model and LoRA names must be plain names the
// engine can only look up (never a path), the workspace and speed tier must be known values,
// and numbers must lie within what the generation settings allow. A case that breaks a rule
// makes the whole file undecodable, like any other malformed element.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "StudioCases.h"
#include "kit/Hash.h"
#include "kit/Json.h"
#include "kit/Models.h"

namespace kelmora {

struct CustomCase {
    QString id;
    QString title;
    QString modelCkpt;
    std::optional<QString> fastTier;
    bool photoreal = false;
    int steps = 0;
    double guidance = 0;
    // The starter prompt (JSON key "template").
    QString templateText;
    std::optional<QString> workspace;
    std::optional<QString> negative;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<QList<LoRARef>> loras;

    bool operator==(const CustomCase&) const = default;
    // Throws json::DecodeError for a malformed object: a required key missing, a value of the
    // wrong JSON type. What the values may be is CaseRules::refusal's.
    static CustomCase fromJson(const json::Object& o);
    QJsonObject toJson() const;
};
size_t qHash(const CustomCase& v, size_t seed = 0);

// What a case may hold. The numbers are the ranges of the generation settings' own controls; a
// case saved from the current setup keeps its numbers as they are (a case from a file may hold
// any). 0 means "leave it to the model" (steps, guidance) or "leave the size as it is" (width,
// height).
namespace CaseRules {

inline constexpr int maxSteps = 50;
inline constexpr double maxGuidance = 10.0;
inline constexpr int minSide = 256;
inline constexpr int maxSide = 2048;
inline constexpr double maxLoraWeight = 1.5;
// Case files larger than this are refused unread.
inline constexpr qint64 maxFileBytes = 1024 * 1024;

// A model file name: a bare name (no folder part) of at most 255 characters, without control
// characters, not starting with "." or "-", ending in a model extension (".ckpt",
// ".safetensors", ".pt", ".pth", ".bin", any case).
bool isModelFileName(const QString& name);
// An engine or cloud model id as the model menus keep it ("z-image-turbo", "flux-2-pro"):
// ASCII letters, digits, ".", "_" and "-", starting with a letter or digit, at most 128
// characters, never "..".
bool isModelID(const QString& name);
// What "modelCkpt" may hold: empty (no model needed), a model file name or a model id.
bool isCheckpointName(const QString& name);
// Case ids key the applied-case marker and the preview setting: ASCII letters, digits, ".", "_"
// and "-", 1 to 64 characters.
bool isCaseID(const QString& id);
// "photo", "video", "audio" or "persona".
bool isWorkspace(const QString& workspace);
// "fast" or "turbo".
bool isSpeedTier(const QString& tier);
// Why a case read from a file is not used, or none: only what keeps names safe is checked (an id
// fit for a settings key, a model name that is no path, LoRA files that are bare model file
// names). Every number and workspace a file may hold is the case's own.
std::optional<QString> refusal(const CustomCase& c);

}  // namespace CaseRules

namespace CaseFile {

// Decodes a whole case file. Throws json::DecodeError when the file is larger than `maxBytes`
// (none: no limit), is not a JSON array, or any element does not decode as a case; a case that
// decodes but is refused (CaseRules::refusal) is left out alone, counted in `refused`.
QList<CustomCase> decode(const QByteArray& bytes,
                         std::optional<qint64> maxBytes = CaseRules::maxFileBytes,
                         qsizetype* refused = nullptr);
// Compact JSON, absent optionals left out.
QByteArray encode(const QList<CustomCase>& cases);

}  // namespace CaseFile

// The kit a custom case is shown and applied as: its own fields, a subtitle made of the model,
// the step count, the tier and the photoreal mark, the "star.square" icon, the size note
// "custom", and for absent optionals an empty negative, size 0 × 0, no LoRAs and "photo".
SetupKit kitFrom(const CustomCase& c);

}  // namespace kelmora
