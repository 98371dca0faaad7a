#pragma once
// The video workspace's settings panel in the left column: the local video model, the aspect,
// the frames, smoothing, steps and guidance, each written to its "vid_…" key the moment it
// changes, so the video studio (which reads the same keys) sees it at once. It keeps nothing of
// its own and starts no engine call. Until "vid_frames" is first written it shows the studio's
// default, the frame count a clip is then made with.

#include <QWidget>

class QComboBox;
class QLabel;
class QScrollArea;
class QCheckBox;

namespace kelmora {

class EngineClient;
class GlassTabs;
class SectionCard;
class TintSlider;

class VideoSettingsPanel : public QWidget {
    Q_OBJECT
public:
    VideoSettingsPanel(EngineClient& engine, QWidget* parent = nullptr);

    QComboBox* modelPicker() const { return m_model; }
    QLabel* noModelText() const { return m_noModel; }
    GlassTabs* aspectTabs() const { return m_aspect; }
    TintSlider* framesSlider() const { return m_frames; }
    QLabel* framesValue() const { return m_framesValue; }
    QCheckBox* smoothSwitch() const { return m_smooth; }
    TintSlider* stepsSlider() const { return m_steps; }
    QLabel* stepsValue() const { return m_stepsValue; }
    TintSlider* guidanceSlider() const { return m_guidance; }
    QLabel* guidanceValue() const { return m_guidanceValue; }
    QList<SectionCard*> cards() const { return m_cards; }
    QScrollArea* scrollArea() const { return m_scroll; }

    // What the readouts show.
    static QString stepsText(int steps);
    static QString guidanceText(double guidance);

private:
    void sync();
    void syncModels();

    EngineClient& m_engine;
    QScrollArea* m_scroll = nullptr;
    QList<SectionCard*> m_cards;
    QComboBox* m_model = nullptr;
    QLabel* m_noModel = nullptr;
    GlassTabs* m_aspect = nullptr;
    TintSlider* m_frames = nullptr;
    QLabel* m_framesValue = nullptr;
    QCheckBox* m_smooth = nullptr;
    TintSlider* m_steps = nullptr;
    QLabel* m_stepsValue = nullptr;
    TintSlider* m_guidance = nullptr;
    QLabel* m_guidanceValue = nullptr;
};

}  // namespace kelmora
