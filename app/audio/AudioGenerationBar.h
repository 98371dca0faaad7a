#pragma once
// The card at the bottom of the audio studio: the status line, the mode switch, the dialogue
// speakers, the script field, the controls of the mode and engine, Cancel and Generate. It keeps
// nothing of its own: everything it shows is the studio's state, redrawn on every change.

#include <QString>
#include <functional>

#include "app/design/BarLayout.h"
#include "app/design/StudioBar.h"

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QSlider;
class QVBoxLayout;

namespace kelmora {

class AudioCapsuleButton;
class AudioLinkButton;
class AudioMenuButton;
class AudioStudio;
class AudioWrapRow;
class GlassSurface;
class GlassTabs;
class PhyllotaxisSpinner;
class SymbolButton;

// Its file picker asks for one audio file.
class AudioGenerationBar : public StudioBar {
    Q_OBJECT
public:
    AudioGenerationBar(AudioStudio& studio, QWidget* parent = nullptr);

    // Parts tests and the gallery reach.
    QPlainTextEdit* textField() const { return m_text; }
    GlassTabs* modeTabs() const { return m_mode; }
    GlassTabs* engineTabs() const { return m_engine; }
    AudioCapsuleButton* generateButton() const { return m_generate; }
    AudioCapsuleButton* cancelButton() const { return m_cancel; }
    QLabel* statusLabel() const { return m_status; }
    QLabel* speakerCount() const { return m_speakerCount; }
    // The dialogue speakers' chips, wrapping onto more rows when they do not fit on one.
    AudioWrapRow* speakerRow() const { return m_speakerChips; }
    AudioLinkButton* cloneReferenceButton() const { return m_cloneRef; }
    AudioLinkButton* chatterboxReferenceButton() const { return m_cbRef; }
    AudioLinkButton* chatterboxSetUpButton() const { return m_cbSetUp; }
    AudioLinkButton* musicSetUpButton() const { return m_musicSetUp; }
    // ElevenLabs: the voice menu, and what stands in its place while no voice can be chosen.
    AudioMenuButton* elevenLabsVoiceMenu() const { return m_elVoice; }
    QLabel* elevenLabsNote() const { return m_elHint; }
    QLabel* sfxReadout() const { return m_sfxReadout; }
    QSlider* sfxSlider() const { return m_sfxSlider; }
    QSlider* musicSlider() const { return m_musicSlider; }

protected:
    void placeControls() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void sync();
    void syncSpeakers();
    QString placeholder() const;
    void fitTextField();

    AudioStudio& m_studio;
    GlassSurface* m_glass = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_statusRow = nullptr;
    QLabel* m_status = nullptr;
    PhyllotaxisSpinner* m_spinner = nullptr;
    GlassTabs* m_mode = nullptr;
    AudioWrapRow* m_speakerChips = nullptr;
    QStringList m_shownSpeakers;
    QLabel* m_sfxNote = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QWidget* m_controlsRow = nullptr;  // holds m_controls when it does not fit beside the buttons
    QHBoxLayout* m_bottom = nullptr;
    QWidget* m_controls = nullptr;
    QHBoxLayout* m_controlsLayout = nullptr;
    MovableGroup m_controlsMove;

    // Speech.
    TwoLineGroup* m_speech = nullptr;
    GlassTabs* m_engine = nullptr;
    AudioMenuButton* m_voice = nullptr;
    AudioLinkButton* m_cloneRef = nullptr;
    SymbolButton* m_cloneClear = nullptr;
    GlassTabs* m_cloneEngine = nullptr;
    AudioMenuButton* m_cbLang = nullptr;
    AudioLinkButton* m_cbRef = nullptr;
    SymbolButton* m_cbClear = nullptr;
    AudioLinkButton* m_cbSetUp = nullptr;
    QLabel* m_elHint = nullptr;
    AudioMenuButton* m_elVoice = nullptr;
    QCheckBox* m_perSentence = nullptr;
    // Dialogue.
    QLabel* m_speakerCount = nullptr;
    // Sound effects.
    QWidget* m_sfx = nullptr;
    QSlider* m_sfxSlider = nullptr;
    QLabel* m_sfxReadout = nullptr;
    // Music.
    QWidget* m_music = nullptr;
    QSlider* m_musicSlider = nullptr;
    QLabel* m_musicReadout = nullptr;
    AudioLinkButton* m_musicSetUp = nullptr;

    AudioCapsuleButton* m_cancel = nullptr;
    AudioCapsuleButton* m_generate = nullptr;
};

}  // namespace kelmora
