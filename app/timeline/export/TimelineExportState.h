#pragma once
// What the timeline's header, music lane and brand sheet share: the cross-fade switch, the
// music copy, the brand kit and whether the brand sheet is shown, with the music and logo
// pickers and the export itself. The export builds the sequence description from the clips and
// titles the editor gives and hands it on once; the editor learns of the render only through
// `busy`, which the window sets while it renders. No widgets of its own (the pickers show the
// system's file panels through FilePanels).

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "TimelineBrand.h"
#include "TimelineExport.h"
#include "app/product/FilePanels.h"

class QWidget;

namespace kelmora {

class TimelineExportState : public QObject {
    Q_OBJECT
public:
    // `project` gives the selected project's name when music is copied.
    TimelineExportState(std::function<QString()> project, QObject* parent = nullptr);

    bool crossfade() const { return m_crossfade; }
    void setCrossfade(bool v);
    const std::optional<QString>& music() const { return m_music; }
    // What the music button and lane name: the picked file's own name while music is set (the
    // copy's "tlmusic_…" name means nothing to the user).
    std::optional<QString> musicLabel() const {
        return m_music ? std::optional<QString>(m_musicName) : std::nullopt;
    }
    bool showBrand() const { return m_showBrand; }
    void setShowBrand(bool v);
    bool busy() const { return m_busy; }
    void setBusy(bool v);
    TimelineBrandSettings& brand() { return m_brand; }

    // Asks for an audio file and copies it into the project; a failed copy drops the music.
    void pickMusic(QWidget* parent);
    // Takes a chosen file as the music (what pickMusic does once the panel answers).
    void useMusicFile(const QString& chosen);
    // Asks for a logo image; its full path becomes the brand logo (the file is not copied).
    void pickLogo(QWidget* parent);

    // Builds the sequence and hands it to onExport once. Nothing while busy or without clips.
    void exportSeq(const QString& aspect, const QList<TimelineExport::Clip>& clips,
                   const QList<TimelineExport::Title>& titles);

    std::function<void(const TimelineExport::Sequence&)> onExport;
    // The file panels (tests put their own answers in place of the system's).
    FilePanels panels = FilePanels::system();

signals:
    void changed();

private:
    std::function<QString()> m_project;
    bool m_crossfade = true;
    std::optional<QString> m_music;
    QString m_musicName;
    bool m_showBrand = false;
    bool m_busy = false;
    TimelineBrandSettings m_brand;
};

}  // namespace kelmora
