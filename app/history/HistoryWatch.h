#pragma once
// Keeps the history in step with images that land in the selected project without the studio
// asking for them: the engine finishing a generation it was given before the studio quit (it
// keeps running and writes the image and its manifest entry when done), or one an assistant
// asked for through the engine's MCP server. The system tells the studio of changes to the
// project's manifest, or to its folder while it has none (no polling); when the manifest is not
// what it was last seen as, nor as the model last read it (its own runs and deletes), the studio
// model refreshes. While the model runs a generation it refreshes at the run's end anyway, so
// changes then wait for it. One per window, made by the tools area's set-up.

#include <QFileSystemWatcher>
#include <QList>
#include <QObject>
#include <optional>

#include "kit/GenerationStore.h"

namespace kelmora {

class AppContext;

class HistoryWatch : public QObject {
    Q_OBJECT
public:
    HistoryWatch(AppContext& app, QObject* parent);

    // The paths watched now (tests).
    QStringList watchedPaths() const;

private:
    void bindModel();
    // Watches the current model's selected project afresh and takes its manifest as seen.
    void watchProject();
    // Watches the root and the project's manifest, or its folder while it has no manifest,
    // whichever exist now.
    void attach();
    void changed();
    void check();

    AppContext& m_app;
    QFileSystemWatcher m_watcher;
    QList<QMetaObject::Connection> m_modelConnections;
    QString m_project;
    std::optional<ManifestStamp> m_seen;
    bool m_checkQueued = false;
};

}  // namespace kelmora
