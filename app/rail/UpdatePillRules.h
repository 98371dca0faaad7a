#pragma once
// The update pill's texts, without widgets. The pill shows while a version waits to be
// installed; its click runs the update state's install action (nothing while there is none).

#include <QString>
#include <optional>

namespace kelmora::UpdatePillRules {

// "Kelmora Studio <version> is ready — <notes>", or "… is ready — relaunch to update" when
// the update came without notes.
QString tooltip(const QString& version, const std::optional<QString>& notes);
// "Relaunch to update to version <version>".
QString accessibleName(const QString& version);
// The small line under "Update": "v" and the version.
QString versionLine(const QString& version);

}  // namespace kelmora::UpdatePillRules
