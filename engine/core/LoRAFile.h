#pragma once
// One LoRA file the engine holds.

#include <QFileInfo>
#include <QList>
#include <QString>
#include <optional>

#include "kit/Hash.h"
#include "kit/Json.h"

namespace kelmora {

struct LoRAFile {
    QString file;  // what a generation names in its LoRA list
    int sizeMB = 0;
    std::optional<QString> base;  // the base-model family the engine detected

    const QString& id() const { return file; }
    bool operator==(const LoRAFile&) const = default;
    // One row of "/api/dt/loras" (snake_case keys).
    static LoRAFile fromJson(const json::Object& o) {
        return {o.req<QString>("file"), o.req<int>("size_mb"), o.opt<QString>("base")};
    }
    // The LoRA of `loras` stored under the file name of `path` (letter case aside), which a
    // new file of that name would replace.
    static std::optional<QString> named(const QList<LoRAFile>& loras, const QString& path) {
        const QString name = QFileInfo(path).fileName();
        for (const LoRAFile& l : loras)
            if (QFileInfo(l.file).fileName().compare(name, Qt::CaseInsensitive) == 0) return l.file;
        return std::nullopt;
    }
};
inline size_t qHash(const LoRAFile& v, size_t seed = 0) {
    return hashAll(seed, v.file, v.sizeMB, v.base);
}

}  // namespace kelmora
