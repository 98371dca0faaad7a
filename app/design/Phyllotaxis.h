#pragma once
// The sunflower-seed dot pattern behind the studio's progress displays and busy spinners: up to
// 233 dots on a golden-angle spiral, violet-blue at the centre turning pink at the rim. Pure
// geometry and timing, shared by PhyllotaxisView and PhyllotaxisSpinner; no widgets here.

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>

class QImage;
class QPainter;

namespace kelmora {

struct PhyllotaxisDot {
    QPointF centre;
    qreal radius;
    QColor color;
};

// One frame of the spinner.
struct SpinnerFrame {
    double progress;  // 0…1, how much of the pattern shows
    double rotation;  // degrees, clockwise
    double opacity;   // 0.15…1
};

class Phyllotaxis {
public:
    static constexpr int kFullCount = 233;
    static constexpr int kMinCount = 6;
    static constexpr double kGoldenAngle = 2.399963229728653;
    // The spinner's cycle, in seconds.
    static constexpr double kCycle = 3.8;

    // Dots shown for a progress: the progress clamped to 0…1 (a negative or undefined one counts
    // as 0) times 233, whole dots only, but never fewer than 6.
    static int dotCount(double progress);

    // The dots, centre first, for a canvas of `width` × `height`.
    static QList<PhyllotaxisDot> dots(double progress, qreal width, qreal height);

    // Paints the pattern into `canvas` (centre outwards, outer dots over inner ones).
    static void paint(QPainter& painter, const QRectF& canvas, double progress);

    // One spinner frame of a figure of `size`, centred in `picture` (premultiplied ARGB32 at its
    // own pixel ratio), turned and faded as `frame` says, laid over what the picture holds. The
    // dots are the ones paint() draws, with the same colours and places; each edge pixel is
    // shaded by how much of it the dot covers, taking the rim as straight across the pixel. On
    // average that is within a few levels of 255 of a painter's antialiased circles, in about
    // two fifths of the time: a spinner draws a frame for every refresh of the screen while the
    // studio works.
    static void paintFrame(QImage& picture, qreal size, const SpinnerFrame& frame);
    // The same over a clear picture of `pictureSize` at `dpr` (a whole ratio), to be laid over
    // what lies under the spinner.
    static QImage framePicture(const QSize& pictureSize, int dpr, qreal size,
                               const SpinnerFrame& frame);

    // The spinner at `seconds` since the studio's reference moment (1 January 2001, 00:00 UTC):
    // all spinners on screen share one phase. Over each 3.8 s cycle the pattern grows from 6 dots
    // to all 233 by 62 % (smoothstep), turns by 30° and fades out over the last 20 %.
    static SpinnerFrame spinnerFrame(double seconds);
    // The same from a position in the cycle, 0…1.
    static SpinnerFrame spinnerFrameAt(double cyclePosition);

    // How far the outermost dots reach past a square of `size` (small figures only): views add
    // it around the square so no dot is cut off.
    static int overhang(qreal size);
};

}  // namespace kelmora
