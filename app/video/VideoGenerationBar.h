#pragma once
// The bar at the bottom of the video studio: the status line above a rounded glass row of the
// start image (and, in the cloud, the last frame), the prompt, the provider, the provider's
// model, the motion or aspect control, the provider's own settings, and Generate — or, while a
// studio job runs (a generation, a clip tool, a voiceover), a progress indicator with the elapsed
// time and the stop button. It keeps nothing of its own: everything it shows is the studio's
// state, redrawn on every change. On a narrow window the settings move to a row of their own
// under the prompt.

#include <QElapsedTimer>
#include <QString>
#include <functional>

#include "app/design/BarLayout.h"
#include "app/design/StudioBar.h"

class QButtonGroup;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QSlider;
class QSpinBox;
class QTimer;
class QVBoxLayout;

namespace kelmora {

class AudioCapsuleButton;
class DigitLabel;
class AudioLinkButton;
class AudioMenuButton;
class GlassSurface;
class GlassTabs;
class PhyllotaxisSpinner;
class SymbolButton;
class SymbolView;
class VideoStudio;

// Its file picker asks for one image.
class VideoGenerationBar : public StudioBar {
    Q_OBJECT
public:
    VideoGenerationBar(VideoStudio& studio, QWidget* parent = nullptr);

    // Parts tests and the gallery reach.
    QLabel* statusLabel() const { return m_status; }
    GlassSurface* glass() const { return m_glass; }
    QLineEdit* promptField() const { return m_prompt; }
    GlassTabs* providerTabs() const { return m_provider; }
    AudioMenuButton* localModelPicker() const { return m_localModel; }
    AudioMenuButton* cloudModelPicker() const { return m_cloudModel; }
    QLabel* falKeyLabel() const { return m_falKey; }
    // Why Generate waits with the local provider: no local video model (in the empty menu's
    // place).
    QLabel* localModelNote() const { return m_localNote; }
    // The key symbol and the label.
    QWidget* falKeyBox() const { return m_falKeyBox; }
    QWidget* motionControl() const { return m_motionBox; }
    QSlider* motionSlider() const { return m_motion; }
    QWidget* aspectControl() const { return m_aspectBox; }
    SymbolButton* aspectButton(const QString& value) const;
    QWidget* localSettings() const { return m_local; }
    QWidget* cloudSettings() const { return m_cloud; }
    QSpinBox* lengthStepper() const { return m_frames; }
    DigitLabel* lengthText() const { return m_seconds; }
    QCheckBox* smoothBox() const { return m_smooth; }
    // "AI ↓": installs the smoothing tool (shown while it is missing).
    AudioLinkButton* smoothingButton() const { return m_rife; }
    // "AI": the tool is installed.
    AudioLinkButton* smoothingOnButton() const { return m_rifeOn; }
    QSpinBox* durationStepper() const { return m_duration; }
    GlassTabs* resolutionTabs() const { return m_res; }
    SymbolButton* startImageButton() const { return m_startPick; }
    QWidget* startThumb() const { return m_startThumb; }
    QWidget* tailSlot() const { return m_tailSlot; }
    SymbolView* tailArrow() const { return m_tailArrow; }
    SymbolButton* tailImageButton() const { return m_tailPick; }
    QWidget* tailThumb() const { return m_tailThumb; }
    SymbolButton* startRemoveButton() const { return m_startRemove; }
    SymbolButton* tailRemoveButton() const { return m_tailRemove; }
    AudioCapsuleButton* generateButton() const { return m_generate; }
    AudioCapsuleButton* stopButton() const { return m_stop; }
    PhyllotaxisSpinner* spinner() const { return m_spinner; }
    QLabel* elapsedLabel() const { return m_elapsed; }
    // The provider, model, motion or aspect and the provider's settings; whether they sit on a
    // row of their own.
    TwoLineGroup* settingsGroup() const { return m_settings; }
    bool settingsBelow() const { return m_settingsMove.onOwnLine(); }

protected:
    void placeControls() override;

private:
    void build();
    void sync();
    void syncModels();
    QWidget* makeThumb(bool tail, QLabel*& image, SymbolButton*& remove);
    // Shows the slot's thumbnail of `path`, reading the file off the window's thread first.
    void showThumb(bool tail, const QString& path);

    // The file a thumbnail slot shows and whether it has been read; `stamp` is the version of the
    // file read (its time and size, empty when missing), so a file replaced, moved or deleted
    // since is read again rather than left on show.
    struct ThumbRead {
        QString path;
        bool done = true;
        quint64 generation = 0;
        QString stamp;
    };
    VideoStudio& m_studio;
    QLabel* m_status = nullptr;
    GlassSurface* m_glass = nullptr;
    QHBoxLayout* m_row = nullptr;
    TwoLineGroup* m_settings = nullptr;
    QWidget* m_settingsRow = nullptr;  // holds m_settings when it does not fit beside the prompt
    MovableGroup m_settingsMove;

    SymbolButton* m_startPick = nullptr;
    QWidget* m_startThumb = nullptr;
    QLabel* m_startImage = nullptr;
    SymbolButton* m_startRemove = nullptr;
    QWidget* m_tailSlot = nullptr;
    SymbolView* m_tailArrow = nullptr;
    SymbolButton* m_tailPick = nullptr;
    QWidget* m_tailThumb = nullptr;
    QLabel* m_tailImage = nullptr;
    SymbolButton* m_tailRemove = nullptr;
    QLineEdit* m_prompt = nullptr;
    GlassTabs* m_provider = nullptr;
    AudioMenuButton* m_localModel = nullptr;
    QWidget* m_falKeyBox = nullptr;
    QLabel* m_falKey = nullptr;
    QWidget* m_localNoteBox = nullptr;
    QLabel* m_localNote = nullptr;
    AudioMenuButton* m_cloudModel = nullptr;
    QWidget* m_motionBox = nullptr;
    QSlider* m_motion = nullptr;
    QWidget* m_aspectBox = nullptr;
    QButtonGroup* m_aspect = nullptr;
    QWidget* m_local = nullptr;
    QSpinBox* m_frames = nullptr;
    DigitLabel* m_seconds = nullptr;
    QCheckBox* m_smooth = nullptr;
    AudioLinkButton* m_rife = nullptr;
    AudioLinkButton* m_rifeOn = nullptr;
    QWidget* m_cloud = nullptr;
    QSpinBox* m_duration = nullptr;
    DigitLabel* m_durationText = nullptr;
    GlassTabs* m_res = nullptr;
    AudioCapsuleButton* m_generate = nullptr;
    PhyllotaxisSpinner* m_spinner = nullptr;
    QLabel* m_elapsed = nullptr;
    AudioCapsuleButton* m_stop = nullptr;
    QTimer* m_tick = nullptr;
    QElapsedTimer m_busyFor;
    bool m_wasBusy = false;
    ThumbRead m_startRead, m_tailRead;
};

}  // namespace kelmora
