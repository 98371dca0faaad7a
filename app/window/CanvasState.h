#pragma once
// The canvas's side of the window: which image is featured and the counters that make the canvas
// fit or re-centre the generation area.

#include <QObject>
#include <QString>
#include <optional>

#include "kit/Observable.h"

namespace kelmora {

class CanvasState : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<QString> featuredID READ featuredID WRITE setFeaturedID NOTIFY
                   featuredIDChanged)
    Q_PROPERTY(int fitToken READ fitToken WRITE setFitToken NOTIFY fitTokenChanged)
    Q_PROPERTY(int centerToken READ centerToken WRITE setCenterToken NOTIFY centerTokenChanged)
    Q_PROPERTY(double canvasZoom READ canvasZoom WRITE setCanvasZoom NOTIFY canvasZoomChanged)
    Q_PROPERTY(bool compareMode READ compareMode WRITE setCompareMode NOTIFY compareModeChanged)
    Q_PROPERTY(bool upscaleToolReady READ upscaleToolReady WRITE setUpscaleToolReady NOTIFY
                   upscaleToolReadyChanged)

public:
    explicit CanvasState(QObject* parent = nullptr) : QObject(parent) {}

    // The history item shown on the canvas; none means the newest one.
    const std::optional<QString>& featuredID() const { return m_featuredID; }
    void setFeaturedID(const std::optional<QString>& v) {
        setIfChanged(this, m_featuredID, v, &CanvasState::featuredIDChanged);
    }
    // Each increase makes the canvas fit the generation area into view.
    int fitToken() const { return m_fitToken; }
    void setFitToken(int v) { setIfChanged(this, m_fitToken, v, &CanvasState::fitTokenChanged); }
    // Each increase makes the canvas centre the generation area.
    int centerToken() const { return m_centerToken; }
    void setCenterToken(int v) {
        setIfChanged(this, m_centerToken, v, &CanvasState::centerTokenChanged);
    }
    // The magnification the canvas reports, shown by the zoom control.
    double canvasZoom() const { return m_canvasZoom; }
    void setCanvasZoom(double v) {
        setIfChanged(this, m_canvasZoom, v, &CanvasState::canvasZoomChanged);
    }
    // The canvas shows the before/after comparison instead of the zoomable canvas.
    bool compareMode() const { return m_compareMode; }
    void setCompareMode(bool v) {
        setIfChanged(this, m_compareMode, v, &CanvasState::compareModeChanged);
    }
    // The engine's sharp-upscale tool is installed.
    bool upscaleToolReady() const { return m_upscaleToolReady; }
    void setUpscaleToolReady(bool v) {
        setIfChanged(this, m_upscaleToolReady, v, &CanvasState::upscaleToolReadyChanged);
    }

    // Make the canvas fit, or re-centre, the generation area once more.
    void requestFit() { setFitToken(m_fitToken + 1); }
    void requestCenter() { setCenterToken(m_centerToken + 1); }

signals:
    void featuredIDChanged();
    void fitTokenChanged();
    void centerTokenChanged();
    void canvasZoomChanged();
    void compareModeChanged();
    void upscaleToolReadyChanged();

private:
    std::optional<QString> m_featuredID{};
    int m_fitToken = 0;
    int m_centerToken = 0;
    double m_canvasZoom = 1.0;
    bool m_compareMode = false;
    bool m_upscaleToolReady = false;
};

}  // namespace kelmora
