/*
 * Keeps the timeline editor's clips, titles, selection, tool, zoom, playhead and gestures, and
 * mirrors them into the preview. File reads go through `read`, which runs the prober on a
 * one-thread pool and posts the results back to the object's own thread, where a callback folds
 * them into the clips. Most clip edits change `m_items`, emit `itemsChanged` and call `rebuild`,
 * which recomputes the composition plan, hands it to the preview and re-seeks; a trim waits for
 * `endTrim` to rebuild. While playing, the preview's time ticks drive the playhead, and its end
 * stops playback.
 */
#include "TimelineState.h"

#include <QPointer>
#include <QRunnable>
#include <QSet>
#include <algorithm>

#include "TimelinePreview.h"

namespace kelmora {

TimelineState::TimelineState(QStringList availableClips, QStringList initialClips,
                             QObject* parent)
    : QObject(parent),
      m_available(std::move(availableClips)),
      m_initial(std::move(initialClips)),
      m_prober(&MediaProbe::read),
      m_preview(new TimelinePreview(this)) {
    // One thread runs the reads one after another, so their callbacks come back in the order the
    // reads were asked for.
    m_pool.setMaxThreadCount(1);
    connect(m_preview, &TimelinePreview::timeChanged, this, [this](double t) {
        // Ticks that arrive after a pause are ignored, and a preview time past the clips' end is
        // held at the total.
        if (m_playing) setPlayhead(std::min(t, total()));
    });
    connect(m_preview, &TimelinePreview::finished, this, [this] { setPlaying(false); });
}

// Clearing `m_alive` makes a running read stop before its next file and makes callbacks already
// queued return at once. Clearing the pool drops reads not yet started, and the wait lets the one
// in progress finish before the members go away.
TimelineState::~TimelineState() {
    *m_alive = false;
    m_pool.clear();
    m_pool.waitForDone();
}

void TimelineState::setBusy(bool busy) {
    if (m_busy == busy) return;
    m_busy = busy;
    emit busyChanged();
}

void TimelineState::setCrossfade(bool on) {
    if (m_crossfade == on) return;
    m_crossfade = on;
    emit crossfadeChanged();
}

bool TimelineState::hasUnexportedEdits() const {
    // The clip lists are compared by value. Any title at all counts as an edit.
    return m_edited || !m_titles.isEmpty() || m_items != m_opened;
}

// --- Reading files ------------------------------------------------------------------------------

void TimelineState::read(QList<Read> files,
                         std::function<void(const QList<QPair<QString, MediaInfo>>&)> done) {
    // Counts `read` calls whose callback has not run yet.
    ++m_pending;
    QPointer<TimelineState> self(this);
    std::shared_ptr<bool> alive = m_alive;
    // The worker gets its own copy of the prober, so a later `setProber` leaves reads already
    // asked for unchanged.
    Prober prober = m_prober;
    m_pool.start([self, alive, prober, files = std::move(files), done = std::move(done)] {
        QList<QPair<QString, MediaInfo>> results;
        for (const Read& f : files) {
            // Checked before each file, so destroying the state stops a long batch between files.
            if (!*alive) return;
            results.append({f.url, prober(f.url, f.withPoster)});
        }
        if (!*alive || !self) return;
        // The queued call runs `done` on the thread the state lives on, never on the pool thread.
        QMetaObject::invokeMethod(
            self.data(),
            [self, alive, results, done] {
                if (!*alive || !self) return;
                --self->m_pending;
                done(results);
                // `done` runs before the count is checked, so reads it starts itself keep
                // `readsSettled` back until they finish too.
                if (self->m_pending == 0) emit self->readsSettled();
            },
            Qt::QueuedConnection);
    });
}

// The image is kept only in `m_posters` and stripped from `m_media`. A URL's first non-null poster
// wins, and `viewChanged` fires only when a new one is stored.
void TimelineState::remember(const QString& url, const MediaInfo& info) {
    MediaInfo bare = info;
    bare.poster = QImage();
    m_media.insert(url, bare);
    if (!m_posters.contains(url) && !info.poster.isNull()) {
        m_posters.insert(url, info.poster);
        emit viewChanged();
    }
}

void TimelineState::loadInitial() {
    QList<Read> files;
    QSet<QString> asked;
    for (const QString& url : m_initial) {
        // A poster is asked for only at a URL's first appearance and only when none is cached. For
        // example, `{a, a, b}` with nothing cached asks posters for the first `a` and for `b`.
        files.append({url, !m_posters.contains(url) && !asked.contains(url)});
        asked.insert(url);
    }
    read(files, [this](const QList<QPair<QString, MediaInfo>>& results) {
        QList<TLClip> clips;
        for (const auto& [url, info] : results) {
            remember(url, info);
            clips.append(Timeline::makeClip(url, info.duration));
        }
        // Results come back in file order, so the clips follow `m_initial`, and a repeated URL
        // becomes separate clips. `m_opened` takes the same list, which resets
        // `hasUnexportedEdits`' comparison.
        m_items = clips;
        m_opened = clips;
        emit itemsChanged();
        rebuild();
    });
}

void TimelineState::addClip(const QString& url) {
    // The clip is appended only when its read finishes. Because reads run in order, several
    // `addClip` calls append in the order they were made.
    read({{url, !m_posters.contains(url)}},
         [this](const QList<QPair<QString, MediaInfo>>& results) {
             for (const auto& [file, info] : results) appendClip(file, info);
         });
}

void TimelineState::appendClip(const QString& url, const MediaInfo& info) {
    remember(url, info);
    m_items.append(Timeline::makeClip(url, info.duration));
    emit itemsChanged();
    rebuild();
}

void TimelineState::replaceClip(int i, const QString& url, const MediaInfo& info) {
    if (i < 0 || i >= m_items.size()) {
        appendClip(url, info);
        return;
    }
    remember(url, info);
    const bool wasSelected = m_selected == m_items[i].id;
    // `makeClip` gives a fresh id, so the selection is moved to the new id.
    m_items[i] = Timeline::makeClip(url, info.duration);
    if (wasSelected) setSelected(m_items[i].id);
    emit itemsChanged();
    rebuild();
}

QStringList TimelineState::addableClips() const {
    QSet<QString> placed;
    for (const TLClip& c : m_items) placed.insert(c.url);
    QStringList out;
    for (const QString& url : m_available)
        if (!placed.contains(url)) out.append(url);
    return out;
}

void TimelineState::rebuild() {
    m_plan = CompositionPlan::build(m_items, m_media);
    m_preview->setPlan(m_plan);
    // Clamping keeps the playhead inside a timeline that just got shorter, and `seek` also moves
    // the preview there.
    seek(std::min(m_playhead, total()));
}

// --- Selection, tools, zoom ----------------------------------------------------------------------

void TimelineState::setSelected(std::optional<QUuid> id) {
    if (m_selected == id) return;
    m_selected = id;
    emit selectionChanged();
}

std::optional<int> TimelineState::selectedIndex() const {
    if (!m_selected) return std::nullopt;
    // Selection is kept by id, so this is a linear search; it returns nothing when no clip has
    // that id.
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].id == *m_selected) return i;
    return std::nullopt;
}

void TimelineState::setTool(Tool tool) {
    if (m_tool == tool) return;
    m_tool = tool;
    emit viewChanged();
}

void TimelineState::setPps(double pps) {
    // Clamping first means an out-of-range value repeated at the limit emits nothing.
    pps = std::clamp(pps, Timeline::minPps, Timeline::maxPps);
    if (m_pps == pps) return;
    m_pps = pps;
    emit viewChanged();
}

// --- Transport -----------------------------------------------------------------------------------

void TimelineState::setPlayhead(double t) {
    if (m_playhead == t) return;
    m_playhead = t;
    emit playheadChanged();
}

void TimelineState::setPlaying(bool playing) {
    if (m_playing == playing) return;
    m_playing = playing;
    emit playingChanged();
}

void TimelineState::seek(double t) {
    // For example, with a total of 30 s, `seek(50)` lands on 30 and `seek(-2)` lands on 0. The
    // preview is told to seek even when the playhead did not change.
    setPlayhead(std::max(std::min(t, total()), 0.0));
    m_preview->seekTo(m_playhead);
}

void TimelineState::togglePlay() {
    if (m_playing) {
        m_preview->pause();
    } else {
        // A play pressed within `restartMargin` of the end starts over from 0.
        if (m_playhead >= total() - Timeline::restartMargin) seek(0);
        m_preview->play();
    }
    // Neither branch changes `m_playing`, so this flips the state that was read above.
    setPlaying(!m_playing);
}

void TimelineState::scrub(double x) {
    setPlaying(false);
    m_preview->pause();
    // Points become seconds through the zoom. For example, x = 300 at 60 points a second seeks to
    // 5 s, and a negative x seeks to 0.
    seek(std::max(x, 0.0) / m_pps);
}

// --- Clip edits ----------------------------------------------------------------------------------

void TimelineState::clickClip(int i) {
    if (i < 0 || i >= m_items.size()) return;
    // The cut falls at the playhead, not where the clip was clicked.
    if (m_tool == Tool::razor) razorCut(i);
    else setSelected(m_items[i].id);
}

bool TimelineState::razorCut(int i) {
    // When `Timeline::razorCut` declines, nothing is emitted and the preview is not rebuilt.
    if (!Timeline::razorCut(m_items, i, m_playhead)) return false;
    emit itemsChanged();
    rebuild();
    return true;
}

void TimelineState::deleteClip(int i) {
    if (i < 0 || i >= m_items.size()) return;
    m_items.removeAt(i);
    // The selection is cleared whichever clip was selected.
    setSelected(std::nullopt);
    emit itemsChanged();
    rebuild();
}

void TimelineState::dragClip(int i, double dx) {
    if (m_tool != Tool::select || i < 0 || i >= m_items.size()) return;
    m_dragIndex = i;
    // `dx` replaces the stored offset rather than adding to it, so callers pass the offset from
    // where the drag began. The clips stay in place until the drop, and only `viewChanged` fires.
    m_dragDX = dx;
    setSelected(m_items[i].id);
    emit viewChanged();
}

void TimelineState::endDrag() {
    if (m_dragIndex) {
        Timeline::dropReorder(m_items, *m_dragIndex, m_dragDX, m_pps);
        // The drag is cleared before `itemsChanged`, so listeners redraw lanes with no drag
        // offset.
        m_dragIndex.reset();
        m_dragDX = 0;
        emit itemsChanged();
        rebuild();
    }
    m_dragIndex.reset();
    m_dragDX = 0;
    emit viewChanged();
}

void TimelineState::beginTrim(int i, bool left) {
    if (i < 0 || i >= m_items.size()) return;
    const TLClip& c = m_items[i];
    // The edge is noted once, when the gesture starts. `trimBy`'s `dx` is then measured from this
    // edge, not from the last change.
    m_trim = Trim{i, left, left ? c.start : c.effectiveEnd()};
}

void TimelineState::trimBy(double dx) {
    if (!m_trim || m_trim->index >= m_items.size()) return;
    TLClip& c = m_items[m_trim->index];
    // Points become seconds at the current zoom.
    const double d = dx / m_pps;
    if (m_trim->left) Timeline::trimLeft(c, m_trim->noted, d);
    else Timeline::trimRight(c, m_trim->noted, d);
    // Listeners see the new length at once, but the preview keeps the old plan until `endTrim`
    // rebuilds it.
    emit itemsChanged();
}

void TimelineState::endTrim() {
    if (!m_trim) return;
    m_trim.reset();
    rebuild();
}

// --- Titles --------------------------------------------------------------------------------------

std::optional<int> TimelineState::selectedTitleIndex() const {
    if (!m_selectedTitle) return std::nullopt;
    for (int i = 0; i < m_titles.size(); ++i)
        if (m_titles[i].id == *m_selectedTitle) return i;
    return std::nullopt;
}

void TimelineState::addTitle() {
    // The new title starts at the playhead and is bounded by the timeline's total.
    const TLTitle title = Timeline::makeTitle(m_playhead, total());
    m_titles.append(title);
    m_selectedTitle = title.id;
    // Clip and title selection are exclusive here, so selecting a title clears the clip selection.
    m_selected.reset();
    emit titlesChanged();
    emit selectionChanged();
}

void TimelineState::selectTitle(int i) {
    if (i < 0 || i >= m_titles.size()) return;
    m_selectedTitle = m_titles[i].id;
    m_selected.reset();
    emit selectionChanged();
}

void TimelineState::setTitleText(int i, const QString& text) {
    if (i < 0 || i >= m_titles.size() || m_titles[i].text == text) return;
    m_titles[i].text = text;
    emit titlesChanged();
}

void TimelineState::setTitlePosition(int i, const QString& position) {
    if (i < 0 || i >= m_titles.size() || m_titles[i].position == position) return;
    m_titles[i].position = position;
    emit titlesChanged();
}

void TimelineState::setTitleIn(int i) {
    if (i < 0 || i >= m_titles.size()) return;
    // The in point is bounded by the total, while `setTitleOut` is given only the playhead.
    Timeline::setTitleIn(m_titles[i], m_playhead, total());
    emit titlesChanged();
}

void TimelineState::setTitleOut(int i) {
    if (i < 0 || i >= m_titles.size()) return;
    Timeline::setTitleOut(m_titles[i], m_playhead);
    emit titlesChanged();
}

void TimelineState::deleteTitle(int i) {
    if (i < 0 || i >= m_titles.size()) return;
    m_titles.removeAt(i);
    // The title selection is cleared whichever title was removed.
    m_selectedTitle.reset();
    emit titlesChanged();
    emit selectionChanged();
}

}  // namespace kelmora
