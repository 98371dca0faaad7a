#pragma once
// The timeline editor's state and every edit it offers, without widgets: the clips and titles,
// the selection, the tool, the zoom, the playhead and the preview that follows it, the posters,
// and the drag and trim gestures under way. The editor's widgets draw it and call its
// operations; the export and the AI clip tools read it and add to it through the same API.
//
//     TimelineState state({clipA, clipB}, {clipA});   // library, clips to start with
//     state.loadInitial();                            // reads durations and posters off-thread
//     connect(&state, &TimelineState::itemsChanged, ...);
//
// Durations and posters are read with libav on a one-thread pool, so files are read in the order
// they were asked for and the window never waits; `addClip` appends once its file is read.
// Everything else happens at once on the window's thread.

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <QUuid>
#include <functional>
#include <optional>

#include "CompositionPlan.h"
#include "MediaProbe.h"
#include "TimelineModel.h"

namespace kelmora {

class TimelinePreview;

class TimelineState : public QObject {
    Q_OBJECT
public:
    enum class Tool { select, razor };
    using Prober = std::function<MediaInfo(const QString& path, bool withPoster)>;

    TimelineState(QStringList availableClips, QStringList initialClips, QObject* parent = nullptr);
    ~TimelineState() override;

    // How files are read (libav by default); tests hand in their own.
    void setProber(Prober prober) { m_prober = std::move(prober); }

    const QStringList& availableClips() const { return m_available; }
    const QStringList& initialClips() const { return m_initial; }

    // True while the window renders an export of this timeline.
    bool busy() const { return m_busy; }
    void setBusy(bool busy);

    // --- The model ---------------------------------------------------------------------------
    const QList<TLClip>& items() const { return m_items; }
    double total() const { return Timeline::total(m_items); }
    double startOf(int i) const { return Timeline::startOf(m_items, i); }
    const QHash<QString, QImage>& posters() const { return m_posters; }
    const QHash<QString, MediaInfo>& media() const { return m_media; }
    // Files asked for and not read yet.
    int pendingReads() const { return m_pending; }

    // Fills the timeline with the initial clips (replacing what is there) once they are read.
    void loadInitial();
    // Appends the file as a new clip once it is read; the selection stays.
    void addClip(const QString& url);
    // The same, with the file already read.
    void appendClip(const QString& url, const MediaInfo& info);
    // Replaces clip `i` by a new clip of `url` (new id), keeping the selection on it when it was
    // selected; an index outside the list appends.
    void replaceClip(int i, const QString& url, const MediaInfo& info);
    // The library's files not on the timeline, in library order.
    QStringList addableClips() const;

    // Whether the export cross-fades at the cuts (the export's switch keeps this in step), and
    // the length of the video the export renders with it.
    bool crossfade() const { return m_crossfade; }
    void setCrossfade(bool on);
    double exportLength() const { return Timeline::exportLength(m_items, m_crossfade); }

    // Whether leaving would lose work: the clips differ from the ones the editor opened with,
    // there are titles, or noteEdit() was called (music chosen, say).
    bool hasUnexportedEdits() const;
    void noteEdit() { m_edited = true; }

    // Rebuilds the preview from the clips and seeks to the playhead (kept within the total).
    void rebuild();
    const CompositionPlan& plan() const { return m_plan; }
    TimelinePreview* preview() const { return m_preview; }

    // --- Selection and tools -----------------------------------------------------------------
    std::optional<QUuid> selected() const { return m_selected; }
    void setSelected(std::optional<QUuid> id);
    // The index of the selected clip, when it is on the timeline.
    std::optional<int> selectedIndex() const;
    Tool tool() const { return m_tool; }
    void setTool(Tool tool);
    double pps() const { return m_pps; }
    // Kept within 24…220.
    void setPps(double pps);

    // --- Transport ---------------------------------------------------------------------------
    double playhead() const { return m_playhead; }
    bool isPlaying() const { return m_playing; }
    void seek(double t);
    void togglePlay();
    // A press or drag at `x` points in the timeline: stops playback and seeks there.
    void scrub(double x);

    // --- Clip edits --------------------------------------------------------------------------
    // A click on clip `i`: a razor cut at the playhead with the razor tool, else a selection.
    void clickClip(int i);
    bool razorCut(int i);
    void deleteClip(int i);
    // A clip drag: follows the pointer with the select tool; the drop reorders.
    void dragClip(int i, double dx);
    void endDrag();
    std::optional<int> dragIndex() const { return m_dragIndex; }
    double dragDX() const { return m_dragDX; }
    // A trim handle's drag: the noted edge, every change, the end (which rebuilds).
    void beginTrim(int i, bool left);
    void trimBy(double dx);
    void endTrim();
    bool trimming() const { return m_trim.has_value(); }

    // --- Titles ------------------------------------------------------------------------------
    const QList<TLTitle>& titles() const { return m_titles; }
    std::optional<QUuid> selectedTitle() const { return m_selectedTitle; }
    // The index of the selected title, when it exists.
    std::optional<int> selectedTitleIndex() const;
    void addTitle();
    void selectTitle(int i);
    void setTitleText(int i, const QString& text);
    void setTitlePosition(int i, const QString& position);
    void setTitleIn(int i);
    void setTitleOut(int i);
    void deleteTitle(int i);

signals:
    void itemsChanged();
    void titlesChanged();
    void selectionChanged();
    void playheadChanged();
    void playingChanged();
    // Zoom, tool, drag or posters: the look of the lanes.
    void viewChanged();
    // Every file asked for has been read.
    void readsSettled();
    void busyChanged();
    void crossfadeChanged();

private:
    struct Read {
        QString url;
        bool withPoster;
    };
    struct Trim {
        int index;
        bool left;
        double noted;
    };
    // Reads `files` off the window's thread, then hands them to `done` on it.
    void read(QList<Read> files,
              std::function<void(const QList<QPair<QString, MediaInfo>>&)> done);
    void remember(const QString& url, const MediaInfo& info);
    void setPlaying(bool playing);
    void setPlayhead(double t);

    QStringList m_available;
    QStringList m_initial;
    Prober m_prober;
    QThreadPool m_pool;
    int m_pending = 0;
    bool m_busy = false;
    bool m_crossfade = true;
    bool m_edited = false;
    // The clips as the editor opened with them.
    QList<TLClip> m_opened;

    QList<TLClip> m_items;
    QList<TLTitle> m_titles;
    QHash<QString, QImage> m_posters;
    QHash<QString, MediaInfo> m_media;
    std::optional<QUuid> m_selected;
    std::optional<QUuid> m_selectedTitle;
    Tool m_tool = Tool::select;
    double m_pps = Timeline::defaultPps;
    double m_playhead = 0;
    bool m_playing = false;
    std::optional<int> m_dragIndex;
    double m_dragDX = 0;
    std::optional<Trim> m_trim;

    CompositionPlan m_plan;
    TimelinePreview* m_preview;
    // Answers of reads made before the state went away are dropped.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace kelmora
