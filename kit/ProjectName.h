#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace kelmora {

// Project names become folder names under the projects root.
struct ProjectName {
    static inline const QString defaultName = QStringLiteral("Genel");

    // Keeps letters, marks and digits of any script, spaces, "-" and "_"; "/" and "\" become
    // "-"; outer white space goes; nothing left gives "Genel". Idempotent.
    static QString sanitize(const std::optional<QString>& name);

    // The longest folder name the file systems we write to hold, in bytes of the name as the
    // file system stores it (QFile::encodeName, UTF-8 here).
    static constexpr qsizetype maxFolderBytes = 255;
    // Bytes the folder name takes on disk.
    static qsizetype folderBytes(const QString& folder);

    // What adding a typed name as a new project would do, for the screens that create
    // projects: the folder it makes, a note when that folder's name differs from what was
    // typed, and why it is refused when it cannot be made.
    struct Plan {
        QString folder;
        // "Saved as “-x” (a folder name keeps letters, digits, spaces, “-” and “_”)."
        std::optional<QString> note;
        // "That name is too long for a folder: 312 bytes, at most 255."
        std::optional<QString> refusal;
        bool operator==(const Plan&) const = default;
    };
    // None for a name that is blank after trimming white space and line ends.
    static std::optional<Plan> plan(const QString& typed);

    // The folder among `existing` that the cleaned name `folder` names: itself, or else one
    // that reads the same once both are in composed form (an accented letter pasted as a
    // letter and a separate mark is the same project as the accented letter, though the file
    // system keeps the two spellings apart); `folder` when none does.
    static QString existingFolder(const QString& folder, const QStringList& existing);
};

}  // namespace kelmora
