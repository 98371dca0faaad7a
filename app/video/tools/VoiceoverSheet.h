#pragma once
// The "Voiceover & captions" sheet: the script, the speech engine (the computer's own voices or
// ElevenLabs through the engine), a voice, whether to burn captions, and Cancel / Generate. It
// edits the voiceover state of VideoClipTools, which keeps the choices between openings, and is
// shown over the window while that state names a clip (`follow`).

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace kelmora {

class AudioCapsuleButton;
class VideoClipTools;
namespace character {
class SegmentedPicker;
}

class VoiceoverSheet : public QWidget {
    Q_OBJECT
public:
    static inline const QString titleText = QStringLiteral("Voiceover & captions");
    static inline const QString aboutText = QStringLiteral(
        "Type the script — it's read aloud and perfectly-synced captions are burned in (exact "
        "text, so 100% accurate). ElevenLabs gives natural, human voices.");
    static inline const QString keyHintText =
        QStringLiteral("Add an ElevenLabs key in Preferences → Cloud Video & Voice.");
    static constexpr int kWidth = 500;

    explicit VoiceoverSheet(VideoClipTools& tools, QWidget* parent = nullptr);

    // Opens the sheet as a window-modal dialog over `window` whenever the tools name a clip for
    // it, and closes it when they stop.
    static void follow(VideoClipTools& tools, QWidget* window);
    // The sheet framed as it is shown: 500 wide, 20 of padding, on the window background.
    static QDialog* framed(VideoClipTools& tools, QWidget* window);

    QPlainTextEdit* scriptField() const { return m_script; }
    character::SegmentedPicker* enginePicker() const { return m_engine; }
    QComboBox* localVoicePicker() const { return m_localVoice; }
    QComboBox* cloudVoicePicker() const { return m_cloudVoice; }
    QLabel* keyHint() const { return m_keyHint; }
    QCheckBox* captionsBox() const { return m_captions; }
    QPushButton* cancelButton() const { return m_cancel; }
    AudioCapsuleButton* generateButton() const { return m_generate; }

private:
    void sync();

    VideoClipTools& m_tools;
    QPlainTextEdit* m_script;
    character::SegmentedPicker* m_engine;
    QStackedWidget* m_voiceSlot;
    QComboBox* m_localVoice;
    QComboBox* m_cloudVoice;
    QLabel* m_keyHint;
    QCheckBox* m_captions;
    QPushButton* m_cancel;
    AudioCapsuleButton* m_generate;
};

}  // namespace kelmora
