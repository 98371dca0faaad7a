#pragma once
// The inpaint editor's place in the window: a full-window layer that shows a fresh
// InpaintCanvas while the window's inpaint overlay is up (OverlayState::inpaintVisible: the
// flag and the image are both there), fading in and out. It hands the editor the image being
// edited (its file and pixel size), the window's inpaintBusy and inpaintResultURL, and answers
// its callbacks:
//
//   - Generate and Erase: nothing while an edit runs; with the engine offline or without a
//     region model, one toast and nothing else; otherwise the window's applyInpaint.
//   - An edge button: the window's applyOutpaint.
//   - "Open in studio": features the newest image and leaves the home page for the canvas.
//   - Exit: closes.
//
// The mask files the editor hands over are removed once their edit is over (inpaintBusy goes
// back to false), or when the editor has closed and no edit runs, or with the window.
//
// registerInpaint adds the layer to the window (OverlayLevel::inpaint).

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace kelmora {

class InpaintCanvas;
class ViewRegistry;
struct WindowContext;

class InpaintLayer : public QWidget {
    Q_OBJECT
public:
    static constexpr int fadeInMs = 240;
    static constexpr int fadeOutMs = 220;

    InpaintLayer(WindowContext& context, QWidget* parent = nullptr);
    ~InpaintLayer() override;

    // The editor while the layer shows (or fades out); none otherwise.
    InpaintCanvas* editor() const;
    // The fade's progress: 0 away, 1 fully shown.
    qreal opacity() const { return m_opacity; }
    // Ends the fade at once.
    void settle();

    // The editor's Generate and Erase, as the window answers them.
    void applyInpaint(const QString& maskFile, const QString& prompt, double strength);
    // Mask files handed to an edit and not yet removed (tests).
    QStringList pendingMasks() const;

private:
    struct Pending {
        QString path;
        bool sawBusy = false;
    };

    void sync();
    void present(bool show);
    void makeEditor();
    void feedImage();
    void frame(qreal opacity);
    void finish();
    void busyChanged();
    void dropPending(bool onlyFinished);

    WindowContext& m_context;
    QPointer<InpaintCanvas> m_editor;
    QVariantAnimation* m_fade;
    QPointer<QGraphicsOpacityEffect> m_effect;
    qreal m_opacity = 0;
    bool m_shown = false;
    QList<Pending> m_pending;
};

// The inpaint editor's area: its full-window layer.
void registerInpaint(ViewRegistry& registry);

}  // namespace kelmora
