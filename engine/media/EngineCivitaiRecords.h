#pragma once
// What a Civitai search through the engine answers: models, their versions and the files of
// each version. Decoded strictly from the engine's snake_case keys; never stored.

#include <QList>
#include <QString>
#include <optional>

#include "kit/Hash.h"
#include "kit/Json.h"

namespace kelmora {

// One downloadable file of a version.
struct CivitaiFile {
    QString name;
    int sizeMB = 0;
    std::optional<QString> type;
    std::optional<QString> fp;
    std::optional<QString> format;
    std::optional<QString> precision;
    QString downloadUrl;  // handed back to the engine, never fetched by the app
    std::optional<bool> primary;
    std::optional<QString> sha256;

    // "fp16 · pruned · 2034 MB": the weight format and precision when the engine names them
    // (even as empty texts), then the size.
    QString menuLabel() const;

    bool operator==(const CivitaiFile&) const = default;
    static CivitaiFile fromJson(const json::Object& o);
};
size_t qHash(const CivitaiFile& v, size_t seed = 0);

// One version of a model.
struct CivitaiVersion {
    std::optional<qint64> id;
    QString name;
    std::optional<QString> base;
    QList<CivitaiFile> files;

    bool operator==(const CivitaiVersion&) const = default;
    static CivitaiVersion fromJson(const json::Object& o);
};
size_t qHash(const CivitaiVersion& v, size_t seed = 0);

// One search result; the fields describe its default file.
struct CivitaiModel {
    qint64 id = 0;
    QString name;
    QString type;
    std::optional<QString> base;
    int sizeMB = 0;
    QString downloadUrl;
    std::optional<QString> sha256;
    QString filename;
    std::optional<QString> thumb;
    std::optional<bool> nsfw;
    std::optional<QList<CivitaiVersion>> versions;

    bool operator==(const CivitaiModel&) const = default;
    static CivitaiModel fromJson(const json::Object& o);
};
size_t qHash(const CivitaiModel& v, size_t seed = 0);

}  // namespace kelmora
