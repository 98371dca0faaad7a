#pragma once
// What an engine tool call hands back: the name of the file it wrote, or an error text for the
// user. Exactly one side is set.

#include <QString>
#include <optional>

namespace kelmora {

struct FileResult {
    std::optional<QString> file;
    std::optional<QString> error;

    static FileResult ofFile(QString name) { return {std::move(name), std::nullopt}; }
    static FileResult ofError(QString text) { return {std::nullopt, std::move(text)}; }
    bool operator==(const FileResult&) const = default;
};

}  // namespace kelmora
