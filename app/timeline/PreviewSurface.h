#pragma once
// The preview picture: the frame the preview player shows, letterboxed on black in a rounded
// rectangle (never cropped), with the titles under the playhead drawn over it at the top, the
// centre or the bottom, so a user sees their words where the export puts them.

#include <QImage>
#include <QStringList>
#include <QWidget>

namespace kelmora {

class TimelineState;

class PreviewSurface : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal radius = 12;
    PreviewSurface(TimelineState& state, QWidget* parent = nullptr);

    // The frame last shown; null before the first.
    const QImage& frame() const { return m_frame; }
    // The titles drawn at the playhead now.
    QStringList visibleTitles() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TimelineState& m_state;
    QImage m_frame;
};

}  // namespace kelmora
