/*
 * Decodes the Civitai search records from the engine's JSON, builds a file's menu label, and
 * hashes each record over every field it holds. Equal records, as compared by the defaulted ==,
 * therefore hash alike.
 */
#include "engine/media/EngineCivitaiRecords.h"

namespace kelmora {

// Only the parts present are joined, with a middle dot. For example, fp "fp16" with no precision
// and 2034 MB gives "fp16 · 2034 MB"; neither part gives just "2034 MB".
QString CivitaiFile::menuLabel() const {
    QStringList parts;
    if (fp) parts.append(*fp);
    if (precision) parts.append(*precision);
    parts.append(QString::number(sizeMB) + QStringLiteral(" MB"));
    return parts.join(QStringLiteral(" \u00B7 "));
}

CivitaiFile CivitaiFile::fromJson(const json::Object& o) {
    CivitaiFile f;
    // Name, size and download address are read with req; every other field may be absent.
    f.name = o.req<QString>("name");
    f.sizeMB = o.req<int>("size_mb");
    f.type = o.opt<QString>("type");
    f.fp = o.opt<QString>("fp");
    f.format = o.opt<QString>("format");
    f.precision = o.opt<QString>("precision");
    f.downloadUrl = o.req<QString>("download_url");
    f.primary = o.opt<bool>("primary");
    f.sha256 = o.opt<QString>("sha256");
    return f;
}

// Covers the same fields that == compares, in declaration order; a field added to the struct
// belongs in this list too.
size_t qHash(const CivitaiFile& v, size_t seed) {
    return hashAll(seed, v.name, v.sizeMB, v.type, v.fp, v.format, v.precision, v.downloadUrl,
                   v.primary, v.sha256);
}

CivitaiVersion CivitaiVersion::fromJson(const json::Object& o) {
    return {o.opt<qint64>("id"), o.req<QString>("name"), o.opt<QString>("base"),
            o.req<QList<CivitaiFile>>("files")};
}

size_t qHash(const CivitaiVersion& v, size_t seed) {
    return hashAll(seed, v.id, v.name, v.base, v.files);
}

CivitaiModel CivitaiModel::fromJson(const json::Object& o) {
    CivitaiModel m;
    m.id = o.req<qint64>("id");
    m.name = o.req<QString>("name");
    m.type = o.req<QString>("type");
    m.base = o.opt<QString>("base");
    m.sizeMB = o.req<int>("size_mb");
    m.downloadUrl = o.req<QString>("download_url");
    m.sha256 = o.opt<QString>("sha256");
    m.filename = o.req<QString>("filename");
    m.thumb = o.opt<QString>("thumb");
    m.nsfw = o.opt<bool>("nsfw");
    // A result without "versions" still decodes, leaving only the default file's fields.
    m.versions = o.opt<QList<CivitaiVersion>>("versions");
    return m;
}

size_t qHash(const CivitaiModel& v, size_t seed) {
    return hashAll(seed, v.id, v.name, v.type, v.base, v.sizeMB, v.downloadUrl, v.sha256,
                   v.filename, v.thumb, v.nsfw, v.versions);
}

}  // namespace kelmora
