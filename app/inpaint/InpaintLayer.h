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

#include <QStringList>

#include "app/canvas/EditorLayer.h"

namespace kelmora {

class InpaintCanvas;
class ViewRegistry;
struct WindowContext;

class InpaintLayer : public EditorLayer {
    Q_OBJECT
public:
    static constexpr int fadeInMs = 240;
    static constexpr int fadeOutMs = 220;

    InpaintLayer(WindowContext& context, QWidget* parent = nullptr);
    ~InpaintLayer() override;

    // The editor while the layer shows (or fades out); none otherwise.
    InpaintCanvas* editor() const;

    // The editor's Generate and Erase, as the window answers them.
    void applyInpaint(const QString& maskFile, const QString& prompt, double strength);
    // Mask files handed to an edit and not yet removed (tests).
    QStringList pendingMasks() const;

protected:
    QWidget* makeEditor() override;
    QWidget* focusTarget() const override;
    void hidden() override;

private:
    struct Pending {
        QString path;
        bool sawBusy = false;
    };

    void sync();
    void feedImage();
    void feed(InpaintCanvas* editor);
    void busyChanged();
    void dropPending(bool onlyFinished);

    WindowContext& m_context;
    QList<Pending> m_pending;
};

// The inpaint editor's area: its full-window layer.
void registerInpaint(ViewRegistry& registry);

}  // namespace kelmora
