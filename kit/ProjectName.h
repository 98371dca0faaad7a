#pragma once
#include <QString>
#include <optional>

namespace kelmora {

// Project names become folder names under the projects root.
struct ProjectName {
    static inline const QString defaultName = QStringLiteral("Genel");

    // Keeps letters, marks and digits of any script, spaces, "-" and "_"; "/" and "\" become
    // "-"; outer white space goes; nothing left gives "Genel". Idempotent.
    static QString sanitize(const std::optional<QString>& name);
};

}  // namespace kelmora
