#pragma once
// The clip tools' controls in the video studio's header: the export menu of the picked clips
// (shown only in select mode with at least one pick), the Select / Done button, the Timeline
// button (shown only while the library holds clips) and, after the project's name, the refresh
// button. Also the clip menu's tool rows: voiceover, subtitles, reframe (a submenu with all
// sizes and each social size) and the two upscales.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QHBoxLayout;
class QMenu;
class QPushButton;
class QToolButton;
class QWidget;

namespace kelmora {

class VideoClipTools;
class VideoToolsHost;

class VideoHeaderTools : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // The clip library, newest first.
        std::function<QStringList()> videos;
        // Opens the timeline editor with the library and the clips to start with.
        std::function<void(const QStringList& library, const QStringList& initial)> openTimeline;
        // Whether the window has a timeline editor to open (none: it has).
        std::function<bool()> canOpenTimeline;
        // Lists the project folder again.
        std::function<void()> reload;
    };

    static inline const QString selectHelp = QStringLiteral("Select clips to combine into one export");
    static inline const QString timelineHelp =
        QStringLiteral("Open the timeline editor (empty — add clips inside)");

    // The controls are made as children of `parent` and placed by addTo().
    VideoHeaderTools(VideoClipTools& tools, VideoToolsHost& host, Hooks hooks, QWidget* parent);

    // `middle` sits between the title and the project's name, `trailing` after the name.
    void addTo(QHBoxLayout* middle, QHBoxLayout* trailing);
    // Follows select mode, the picks and the library; the studio calls it when they change.
    void sync();

    // The clip menu's tool rows for a clip, appended to `menu`.
    static void addClipMenuRows(QMenu& menu, VideoClipTools& tools, const QString& clip);

    QToolButton* exportButton() const { return m_export; }
    QPushButton* selectButton() const { return m_select; }
    QPushButton* timelineButton() const { return m_timeline; }
    QToolButton* refreshButton() const { return m_refresh; }

private:
    void rebuildExportMenu(int picks);

    VideoClipTools& m_tools;
    VideoToolsHost& m_host;
    Hooks m_hooks;
    QToolButton* m_export;
    QMenu* m_exportMenu;
    QPushButton* m_select;
    QPushButton* m_timeline;
    QToolButton* m_refresh;
    int m_menuPicks = -1;
};

}  // namespace kelmora
