/*
 * Holds one editor's export settings (cross-fade, copied music, brand kit, brand-sheet visibility
 * and busy flag) and reports every change through the single changed signal. The brand settings'
 * own signal is forwarded into it. The pickers show a panel through panels.openFile and act only
 * when it answers with a path. exportSeq packs the given clips and titles with the current
 * settings and passes the result to onExport.
 */
#include "TimelineExportState.h"

#include <QFileInfo>
#include <QPointer>

#include "TimelineMusic.h"

namespace kelmora {

TimelineExportState::TimelineExportState(std::function<QString()> project, QObject* parent)
    : QObject(parent), m_project(std::move(project)) {
    // Brand edits therefore reach every listener of changed, such as the header's sync.
    connect(&m_brand, &TimelineBrandSettings::changed, this, &TimelineExportState::changed);
}

void TimelineExportState::setCrossfade(bool v) {
    // An equal value returns early, so changed fires only on a real change; this also ends the
    // loop with the header's checkbox.
    if (v == m_crossfade) return;
    m_crossfade = v;
    emit changed();
}

void TimelineExportState::setShowBrand(bool v) {
    if (v == m_showBrand) return;
    m_showBrand = v;
    emit changed();
}

void TimelineExportState::setBusy(bool v) {
    if (v == m_busy) return;
    m_busy = v;
    emit changed();
}

void TimelineExportState::pickMusic(QWidget* parent) {
    // Without an openFile panel, picking does nothing.
    if (!panels.openFile) return;
    // The panel answers later, and the guard drops the answer if this object is gone by then.
    QPointer<TimelineExportState> self(this);
    panels.openFile(parent, QStringLiteral("Choose music"),
                    QStringLiteral("Audio (*.mp3 *.wav *.m4a *.aac *.flac *.ogg *.aif *.aiff)"),
                    [self](const QString& path) {
                        if (self && !path.isEmpty()) self->useMusicFile(path);
                    });
}

void TimelineExportState::useMusicFile(const QString& chosen) {
    // With no project function set, an empty project name is passed on.
    const QString project = m_project ? m_project() : QString();
    // A failed copy leaves m_music empty, which clears the name and drops any earlier music;
    // changed fires either way.
    m_music = TimelineMusic::copyIntoProject(chosen, project);
    m_musicName = m_music ? QFileInfo(chosen).fileName() : QString();
    emit changed();
}

void TimelineExportState::pickLogo(QWidget* parent) {
    if (!panels.openFile) return;
    QPointer<TimelineExportState> self(this);
    panels.openFile(parent, QStringLiteral("Choose logo"),
                    QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.heic *.gif *.bmp *.tiff)"),
                    [self](const QString& path) {
                        // The path is stored as chosen, and the brand's change reaches changed
                        // through the forwarding set up in the constructor.
                        if (self && !path.isEmpty()) self->m_brand.setLogo(path);
                    });
}

void TimelineExportState::exportSeq(const QString& aspect, const QList<TimelineExport::Clip>& clips,
                                    const QList<TimelineExport::Title>& titles) {
    // Refused while rendering or with no clips; onExport is not called then.
    if (m_busy || clips.isEmpty()) return;
    const TimelineExport::Sequence seq = TimelineExport::describe(
        clips, titles, aspect, m_crossfade, m_music, m_brand.brandMap());
    if (onExport) onExport(seq);
}

}  // namespace kelmora
