#pragma once
// The left module: the rounded, floating block at the window's leading edge holding the rail
// column and, while it is open, the panel column beside it. The module is a rounded rectangle
// (corner 24) in white at 4 % with a white 14 % hairline inside its edge and a soft shadow
// below, 12 pixels from the window's leading, top and bottom edges and 4 from the workspace.
//
// Everything inside is clipped to the rounded corners: a layer above the children paints the
// four corner wedges in what lies behind the module (the window's background and the module's
// own shadow), anti-aliased, then the hairline. No widget mask is used, so the curves stay
// smooth.

#include <QImage>
#include <QMargins>
#include <QWidget>

class QPainter;

namespace kelmora {

struct WindowContext;
class LeftPanelHost;
class ViewRegistry;

class LeftModule : public QWidget {
    Q_OBJECT
public:
    static constexpr int railWidth = 92;
    static constexpr qreal cornerRadius = 24;
    // Outer margins: 12 leading, 12 above and below, 4 trailing; the shadow lives in them.
    static constexpr QMargins padding{12, 12, 4, 12};

    LeftModule(WindowContext& context, const ViewRegistry& registry, QWidget* parent);

    QWidget* rail() const { return m_rail; }
    LeftPanelHost* panelHost() const { return m_host; }
    // The rounded block itself (the module without its outer margins).
    QRect cardRect() const;
    // The layer that paints the corners and the hairline over the children.
    QWidget* cornerLayer() const { return m_corners; }

    // The colour of what lies behind the module: the nearest ancestor that fills its
    // background, else the window's background token.
    QColor backdropColor() const;
    // Paints the module's shadow, in the module's coordinates: its nine slices straight from
    // one small blurred card, and the last pixels before the workspace, where it fades out,
    // from a strip made once per height.
    void paintShadow(QPainter& painter) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QWidget* m_frame;
    QWidget* m_rail;
    LeftPanelHost* m_host;
    QWidget* m_corners;
    // The fading strip of the shadow at the module's trailing edge.
    const QImage& fadeStrip(qreal dpr) const;

    mutable QImage m_fade;
    mutable QSize m_fadeFor;
    mutable qreal m_fadeDpr = 0;
};

}  // namespace kelmora
