#pragma once
// The sequence's controls in the timeline editor's top bar, after its Exit button and centred
// "Timeline" heading, one row 12 pixels apart: the Crossfade switch, the Brand button (accent
// while a brand colour or logo is set), the Music button (the music file's name in the accent
// once chosen) and the Export menu, one "Export → <aspect>" per aspect, which reads
// "Exporting…" and is drawn at 40 % and disabled while the window renders or the timeline has no
// clips.

#include <QWidget>
#include <functional>

class QCheckBox;
class QMenu;

namespace kelmora {

class TimelineExportState;
class TimelineLabelButton;

class TimelineHeader : public QWidget {
    Q_OBJECT
public:
    TimelineHeader(TimelineExportState& state, QWidget* parent = nullptr);

    // Whether the timeline has clips (the editor tells it after every edit).
    void setHasClips(bool v);

    QCheckBox* crossfadeBox() const { return m_crossfade; }
    TimelineLabelButton* brandButton() const { return m_brand; }
    TimelineLabelButton* musicButton() const { return m_music; }
    TimelineLabelButton* exportButton() const { return m_export; }
    QMenu* exportMenu() const { return m_menu; }

    // An aspect was chosen in the Export menu.
    std::function<void(const QString& aspect)> onExport;

private:
    void sync();

    TimelineExportState& m_state;
    bool m_hasClips = false;
    QCheckBox* m_crossfade;
    TimelineLabelButton* m_brand;
    TimelineLabelButton* m_music;
    TimelineLabelButton* m_export;
    QMenu* m_menu;
};

}  // namespace kelmora
