// Draws the labelled scene set the on-device cut-out is measured against (tests and
// bench/CutoutBench): photo-like pictures whose subject is known to the pixel, and pictures
// with no subject at all. Every scene is drawn from a fixed seed, so running the tool again
// gives the same files.
//
//   cutout-scenes <folder>
//
// writes <name>.jpg for every scene, <name>_mask.png (white on the subject) beside each
// subject scene, and index.txt with one line per scene: "<name> subject|none <what it shows>".
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

namespace {

// Rounds to the nearest integer and clamps it to a byte: 270.4 gives 255 and -3 gives 0.
int clampByte(double v) {
    return std::clamp(int(std::lround(v)), 0, 255);
}

// A smooth random field in [-1, 1]: a coarse grid of random values scaled up smoothly.
QImage noiseField(QSize size, int cells, std::mt19937& rng) {
    std::uniform_int_distribution<int> v(0, 255);
    // The coarse grid is `cells` wide, keeps the target's aspect ratio and has at least two rows.
    // For 320×240 and 40 cells it is 40×30, and the smooth scaling blends between those random
    // values.
    QImage coarse(cells, std::max(2, cells * size.height() / size.width()),
                  QImage::Format_Grayscale8);
    for (int y = 0; y < coarse.height(); ++y)
        for (int x = 0; x < coarse.width(); ++x) coarse.scanLine(y)[x] = uchar(v(rng));
    return coarse.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

double field(const QImage& f, int x, int y) {
    // Maps a grey byte to [-1, 1]: 0 gives -1 and 255 gives 1. It reads one byte per pixel, so the
    // image must be Grayscale8, as noiseField makes it.
    return f.constScanLine(y)[x] / 127.5 - 1.0;
}

// A soft copy of a picture, as a lens far out of focus would show it: three passes of a box
// blur of the given radius, which come close to a Gaussian.
QImage blurred(const QImage& source, int radius) {
    // RGB32 gives the four-byte pixels that the QRgb access below relies on.
    QImage img = source.convertToFormat(QImage::Format_RGB32);
    const int w = img.width(), h = img.height();
    // Holds a copy of one line (three doubles per pixel), so each output averages the line's
    // values from before this pass rather than ones already written. It is sized for the longer
    // side, so rows and columns both fit.
    std::vector<double> acc(size_t(std::max(w, h)) * 3);
    // Even passes blur rows and odd passes blur columns: three box blurs in each direction.
    for (int pass = 0; pass < 6; ++pass) {
        const bool rows = pass % 2 == 0;
        const int lines = rows ? h : w, len = rows ? w : h;
        for (int l = 0; l < lines; ++l) {
            // Returns the i-th pixel of the current row or column by reference, so the same loops
            // serve both directions.
            const auto at = [&](int i) -> QRgb& {
                return rows ? reinterpret_cast<QRgb*>(img.scanLine(l))[i]
                            : reinterpret_cast<QRgb*>(img.scanLine(i))[l];
            };
            for (int i = 0; i < len; ++i) {
                acc[size_t(i) * 3] = qRed(at(i));
                acc[size_t(i) * 3 + 1] = qGreen(at(i));
                acc[size_t(i) * 3 + 2] = qBlue(at(i));
            }
            for (int i = 0; i < len; ++i) {
                double r = 0, g = 0, b = 0;
                for (int k = -radius; k <= radius; ++k) {
                    // Samples past either end repeat the edge pixel, so the border does not
                    // darken.
                    const size_t j = size_t(std::clamp(i + k, 0, len - 1)) * 3;
                    r += acc[j];
                    g += acc[j + 1];
                    b += acc[j + 2];
                }
                // Each output is the mean of 2·radius+1 samples; radius 5 averages 11.
                const double n = 2 * radius + 1;
                at(i) = qRgb(clampByte(r / n), clampByte(g / n), clampByte(b / n));
            }
        }
    }
    return img;
}

// Adds per-pixel grain and a colour wash from a smooth field, as a camera and real light do.
void addGrain(QImage& img, double amount, std::mt19937& rng) {
    std::normal_distribution<double> g(0.0, amount);
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // One draw is shared by all three channels and gives brightness grain; three smaller
            // per-channel draws, at 0.4 of the spread, add colour noise.
            const double n = g(rng);
            row[x] = qRgb(clampByte(qRed(row[x]) + n + g(rng) * 0.4),
                          clampByte(qGreen(row[x]) + n + g(rng) * 0.4),
                          clampByte(qBlue(row[x]) + n + g(rng) * 0.4));
        }
    }
}

// Modulates a picture's brightness by a smooth field (texture: fur, foliage, fabric, plaster).
void addTexture(QImage& img, int cells, double amount, std::mt19937& rng) {
    const QImage f = noiseField(img.size(), cells, rng);
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // With amount 0.08, k runs from 0.92 to 1.08, so a red of 200 becomes somewhere
            // between 184 and 216.
            const double k = 1.0 + amount * field(f, x, y);
            // Alpha is kept, so the transparent pixels of a shape's layer in compose stay
            // transparent after texturing.
            row[x] = qRgba(clampByte(qRed(row[x]) * k), clampByte(qGreen(row[x]) * k),
                           clampByte(qBlue(row[x]) * k), qAlpha(row[x]));
        }
    }
}

QImage vertical(QSize size, QColor top, QColor bottom) {
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    // The gradient fill covers the whole rectangle, so no uninitialised pixel of the new image
    // remains.
    p.fillRect(img.rect(), g);
    return img;
}

// ---- backdrops ----------------------------------------------------------------------------

QImage studio(QSize size, QColor top, QColor bottom, std::mt19937& rng) {
    QImage img = vertical(size, top, bottom);
    // Six cells at 4% give a few slow blotches across the sweep rather than fine texture.
    addTexture(img, 6, 0.04, rng);
    return img;
}

// Sky above a horizon, grass (or a field) below it.
QImage skyOverGround(QSize size, double horizon, QColor ground, std::mt19937& rng) {
    QImage img(size, QImage::Format_RGB32);
    // `horizon` is a fraction of the height: 0.55 on 240 rows puts the ground at row 132.
    const int h = int(horizon * size.height());
    QPainter p(&img);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(92, 140, 210));
    sky.setColorAt(1, QColor(190, 212, 232));
    p.fillRect(QRect(0, 0, size.width(), h), sky);
    // The ground gets its own gradient, lighter at the horizon and darker at the bottom. A coarse
    // texture and a fine one are layered on it.
    QImage grass =
        vertical(QSize(size.width(), size.height() - h), ground.lighter(112), ground.darker(125));
    addTexture(grass, 40, 0.22, rng);
    addTexture(grass, 90, 0.12, rng);
    p.drawImage(0, h, grass);
    p.end();
    // A few soft clouds.
    QImage clouds(size, QImage::Format_ARGB32_Premultiplied);
    // Clouds go onto a separate transparent layer that is then drawn over the sky.
    clouds.fill(Qt::transparent);
    QPainter c(&clouds);
    std::uniform_real_distribution<double> u(0, 1);
    for (int i = 0; i < 4; ++i) {
        // Cloud centres fall within the top 60% of the sky.
        const QPointF at(u(rng) * size.width(), u(rng) * h * 0.6);
        QRadialGradient g(at, size.width() * (0.08 + 0.08 * u(rng)));
        // White at alpha 120 fading to transparent gives each cloud a soft edge; the ellipse is a
        // flat band 0.16w by 0.05w.
        g.setColorAt(0, QColor(255, 255, 255, 120));
        g.setColorAt(1, QColor(255, 255, 255, 0));
        c.setBrush(g);
        c.setPen(Qt::NoPen);
        c.drawEllipse(at, size.width() * 0.16, size.width() * 0.05);
    }
    c.end();
    // The painter ended above is reopened on the picture to lay the cloud layer over it.
    p.begin(&img);
    p.drawImage(0, 0, clouds);
    return img;
}

// A room: a wall, a floor, shelves, picture frames, a window, a lamp, books. Everything sharp.
QImage room(QSize size, QColor wall, std::mt19937& rng) {
    QImage img = vertical(size, wall.lighter(110), wall.darker(115));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width(), h = size.height();
    std::uniform_real_distribution<double> u(0, 1);
    // The floor is the bottom 26%. The seven dark lines, 1.5 px high and 0.04h apart, mark boards.
    p.fillRect(QRectF(0, 0.74 * h, w, 0.26 * h), QColor(120, 86, 60));  // floor
    for (int i = 0; i < 7; ++i)
        p.fillRect(QRectF(0, 0.74 * h + i * 0.04 * h, w, 1.5), QColor(90, 62, 44));
    p.fillRect(QRectF(0.04 * w, 0.1 * h, 0.2 * w, 0.3 * h), QColor(200, 220, 236));  // window
    // A light bar down the window's middle splits it into two panes.
    p.fillRect(QRectF(0.135 * w, 0.1 * h, 0.02 * w, 0.3 * h), QColor(240, 240, 236));
    for (int s = 0; s < 3; ++s) {  // a shelf with books
        // Three shelves, at 20%, 36% and 52% of the height.
        const double y = (0.2 + 0.16 * s) * h;
        p.fillRect(QRectF(0.66 * w, y, 0.3 * w, 0.015 * h), QColor(96, 70, 50));
        double x = 0.67 * w;
        // Books are added left to right until x passes 0.94w. Each is 1.2% to 3% of the width,
        // with a 1-px gap after it, and its rectangle ends at the shelf line so it stands on the
        // shelf.
        while (x < 0.94 * w) {
            const double bw = (0.012 + 0.018 * u(rng)) * w, bh = (0.06 + 0.05 * u(rng)) * h;
            p.fillRect(
                QRectF(x, y - bh, bw, bh),
                QColor::fromHsv(int(u(rng) * 359), 90 + int(u(rng) * 100), 90 + int(u(rng) * 120)));
            x += bw + 1;
        }
    }
    // A frame with a green oval inside it stands in for a picture on the wall.
    p.setPen(QPen(QColor(60, 50, 40), 3));  // a picture frame
    p.setBrush(QColor(170, 120, 90));
    p.drawRect(QRectF(0.34 * w, 0.12 * h, 0.16 * w, 0.12 * h));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 110, 80));
    p.drawEllipse(QPointF(0.42 * w, 0.18 * h), 0.04 * w, 0.03 * h);
    p.setBrush(QColor(80, 80, 90));  // a lamp
    p.drawRect(QRectF(0.58 * w, 0.5 * h, 0.01 * w, 0.24 * h));
    p.setBrush(QColor(236, 220, 170));
    p.drawEllipse(QRectF(0.55 * w, 0.44 * h, 0.07 * w, 0.07 * h));
    p.end();
    // The texture is applied after painting, so the wall, the floor and every object share it.
    addTexture(img, 30, 0.05, rng);
    return img;
}

// A crowd or a garden far out of focus: coloured blobs, blurred hard.
QImage softFocus(QSize size, std::mt19937& rng, int hueBase) {
    // The backdrop runs from hueBase to a hue 30 degrees further, wrapped at 360.
    QImage img = vertical(size, QColor::fromHsv(hueBase, 80, 150),
                          QColor::fromHsv((hueBase + 30) % 360, 90, 110));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    std::uniform_real_distribution<double> u(0, 1);
    // 70 ellipses with radii of 2% to 8% of the width, their hues within 140 degrees of hueBase.
    for (int i = 0; i < 70; ++i) {
        const QPointF at(u(rng) * size.width(), u(rng) * size.height());
        const double r = (0.02 + 0.06 * u(rng)) * size.width();
        p.setBrush(QColor::fromHsv((hueBase + int(u(rng) * 140)) % 360, 60 + int(u(rng) * 150),
                                   60 + int(u(rng) * 190)));
        p.drawEllipse(at, r, r * (0.6 + u(rng)));
    }
    p.end();
    // The blur radius scales with the width and is at least 3: 320 px gives 5, while 240 and 288
    // give 4.
    return blurred(img, std::max(3, size.width() / 60));
}

// Repeated facades: houses side by side, each with rows of windows, a roof line and a door.
QImage street(QSize size, std::mt19937& rng, QColor skyTop = QColor(150, 180, 215),
              QColor skyBottom = QColor(200, 214, 228)) {
    QImage img = vertical(size, skyTop, skyBottom);
    QPainter p(&img);
    std::uniform_real_distribution<double> u(0, 1);
    const double w = size.width(), h = size.height();
    // Starting left of the frame cuts the first house at the left edge. Houses are added until one
    // starts past the right edge, which cuts the last one too.
    double x = -0.05 * w;
    while (x < w) {
        const double hw = (0.16 + 0.04 * u(rng)) * w;
        // Each roof line sits 12% to 22% down, so the skyline is uneven.
        const double top = (0.12 + 0.1 * u(rng)) * h;
        const QColor wall =
            QColor::fromHsv(15 + int(u(rng) * 40), 40 + int(u(rng) * 70), 150 + int(u(rng) * 80));
        p.fillRect(QRectF(x, top, hw, 0.8 * h - top), wall);
        // A darker band along each house's top marks the roof line.
        p.fillRect(QRectF(x, top, hw, 0.02 * h), wall.darker(150));
        // Window rows start 0.06h below the roof and repeat every 0.11h while above 0.66h. Columns
        // repeat every 0.055w while a window still fits inside the house.
        for (double wy = top + 0.06 * h; wy < 0.66 * h; wy += 0.11 * h)
            for (double wx = x + 0.03 * w; wx + 0.04 * w < x + hw; wx += 0.055 * w)
                p.fillRect(QRectF(wx, wy, 0.035 * w, 0.06 * h), QColor(70, 80, 96));
        p.fillRect(QRectF(x + hw * 0.4, 0.68 * h, 0.05 * w, 0.12 * h), QColor(80, 56, 40));
        x += hw;
    }
    // The road covers the bottom 20%, where the walls end.
    p.fillRect(QRectF(0, 0.8 * h, w, 0.2 * h), QColor(110, 110, 112));  // the road
    p.end();
    addTexture(img, 50, 0.06, rng);
    return img;
}

QImage bricks(QSize size, std::mt19937& rng) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(190, 186, 176));
    QPainter p(&img);
    std::uniform_int_distribution<int> d(-18, 18);
    // Bricks are 1/18 of the height (at least 6 px) and 2.5 times as wide: 240 rows give 13 by 32.
    const int bh = std::max(6, size.height() / 18), bw = bh * 2 + bh / 2;
    // Odd rows start half a brick to the left, which gives the offset courses. The 1-px inset on
    // every side leaves the fill colour showing as mortar.
    for (int row = 0; row * bh < size.height(); ++row)
        for (int x = (row % 2) * -bw / 2; x < size.width(); x += bw)
            p.fillRect(
                QRect(x + 1, row * bh + 1, bw - 2, bh - 2),
                QColor(clampByte(150 + d(rng)), clampByte(70 + d(rng)), clampByte(52 + d(rng))));
    p.end();
    addTexture(img, 60, 0.08, rng);
    return img;
}

QImage foliage(QSize size, std::mt19937& rng) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(52, 86, 40));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    std::uniform_real_distribution<double> u(0, 1);
    // 900 small rotated leaves; save and restore keep each leaf's translate and rotate out of the
    // next one.
    for (int i = 0; i < 900; ++i) {
        const QPointF at(u(rng) * size.width(), u(rng) * size.height());
        p.setBrush(QColor::fromHsv(80 + int(u(rng) * 50), 120 + int(u(rng) * 100),
                                   50 + int(u(rng) * 150)));
        p.save();
        p.translate(at);
        p.rotate(u(rng) * 360);
        p.drawEllipse(QPointF(0, 0), 3 + 6 * u(rng), 1.5 + 2.5 * u(rng));
        p.restore();
    }
    return img;
}

QImage planks(QSize size, std::mt19937& rng) {
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    std::uniform_int_distribution<int> d(-14, 14);
    // Seven planks across, each at least 8 px wide.
    const int pw = std::max(8, size.width() / 7);
    for (int x = 0; x < size.width(); x += pw)
        p.fillRect(
            QRect(x, 0, pw - 2, size.height()),
            QColor(clampByte(160 + d(rng)), clampByte(118 + d(rng)), clampByte(78 + d(rng))));
    p.end();
    // Grain running along the planks.
    const QImage f = noiseField(QSize(size.width(), 8), size.width() / 2, rng)
                         .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The field is 8 rows high with half the width in cells (a 160×4 grid for 320 px), then
    // stretched to the full height. It varies across the image but barely down it, which gives
    // streaks along the vertical planks.
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const double k = 1.0 + 0.14 * field(f, x, y);
            row[x] = qRgb(clampByte(qRed(row[x]) * k), clampByte(qGreen(row[x]) * k),
                          clampByte(qBlue(row[x]) * k));
        }
    }
    return img;
}

QImage sea(QSize size, std::mt19937& rng) {
    // The sky gradient fills the whole picture, and the water then covers its lower half.
    QImage img = vertical(size, QColor(150, 190, 230), QColor(226, 232, 236));
    QPainter p(&img);
    QImage water =
        vertical(QSize(size.width(), size.height() / 2), QColor(40, 100, 150), QColor(30, 70, 110));
    // A 70-cell texture at 15% gives the water ripples.
    addTexture(water, 70, 0.15, rng);
    p.drawImage(0, size.height() / 2, water);
    return img;
}

// One building's front filling the frame below a band of sky, a darker cornice along its top
// edge and rows of windows.
QImage facade(QSize size, std::mt19937& rng) {
    QImage img = vertical(size, QColor(170, 196, 226), QColor(206, 220, 234));
    QPainter p(&img);
    const double w = size.width(), h = size.height();
    // The wall starts 22% down. The cornice straddles the wall's top edge, from 2.5% above it, 4%
    // high.
    const double top = 0.22 * h;
    p.fillRect(QRectF(0, top, w, h - top), QColor(196, 178, 150));
    p.fillRect(QRectF(0, top - 0.025 * h, w, 0.04 * h), QColor(150, 134, 112));  // the cornice
    // The window grid runs down to 95% of the height, with columns every 0.14w while a window
    // fits.
    for (double wy = top + 0.08 * h; wy < 0.95 * h; wy += 0.16 * h)
        for (double wx = 0.05 * w; wx + 0.08 * w < w; wx += 0.14 * w)
            p.fillRect(QRectF(wx, wy, 0.07 * w, 0.1 * h), QColor(80, 90, 104));
    p.end();
    addTexture(img, 60, 0.06, rng);
    return img;
}

// Dense leaves with patches lit by the sun and a branch running across.
QImage sunlitFoliage(QSize size, std::mt19937& rng) {
    // The sunlit patches are drawn over a full foliage backdrop made from the same generator.
    QImage img = foliage(size, rng);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    std::uniform_real_distribution<double> u(0, 1);
    for (int patch = 0; patch < 4; ++patch) {
        // Four patches of 60 leaves each, spread over a box a quarter of the frame in size. A
        // value of 200 to 255 makes them brighter than most of the leaves beneath them.
        const QPointF centre(u(rng) * size.width(), u(rng) * size.height());
        for (int i = 0; i < 60; ++i) {
            const QPointF at = centre + QPointF((u(rng) - 0.5) * 0.25 * size.width(),
                                                (u(rng) - 0.5) * 0.25 * size.height());
            p.setBrush(QColor::fromHsv(60 + int(u(rng) * 25), 90 + int(u(rng) * 80),
                                       200 + int(u(rng) * 55)));
            p.drawEllipse(at, 3 + 5 * u(rng), 1.5 + 2 * u(rng));
        }
    }
    // The branch is 5% of the height thick, with round ends. It rises from 74% of the height at
    // the left edge to 66% at the right.
    p.setPen(QPen(QColor(76, 58, 40), 0.05 * size.height(), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, 0.74 * size.height()), QPointF(size.width(), 0.66 * size.height()));
    return img;
}

// ---- subjects -----------------------------------------------------------------------------

// One subject: its outline and how it is painted (a gradient for light and shade, and the
// fine texture of its surface).
struct Shape {
    // The same outline is painted into the picture and filled into the truth, so the two match
    // exactly.
    QPainterPath path;
    QBrush brush;
    // textureCells and texture are passed to addTexture as the field's cell count and strength.
    int textureCells = 40;
    double texture = 0.08;
};

QBrush litSphere(QPointF c, double r, QColor base, double shadow) {
    // The highlight sits up and to the left of the centre. The rim gets darker(100+300·shadow): a
    // shadow of 0.7 gives darker(310), about a third of the base's brightness.
    QRadialGradient g(c + QPointF(-0.45 * r, -0.45 * r), 1.6 * r);
    g.setColorAt(0, base.lighter(135));
    g.setColorAt(0.45, base);
    g.setColorAt(1, base.darker(int(100 + 300 * shadow)));
    return g;
}

QBrush sideLit(QRectF r, QColor base, double shadow) {
    // Light falls from the left. A shadow of 0.5 darkens the right edge with darker(225).
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, base.lighter(125));
    g.setColorAt(1, base.darker(int(100 + 250 * shadow)));
    return g;
}

Shape fruit(QPointF c, double r, QColor base, double shadow) {
    QPainterPath path;
    path.addEllipse(c, r, r * 0.94);
    QPainterPath stem;
    // The stem starts 1.18r above the centre and is 0.3r tall, so it ends 0.88r above the centre,
    // inside the fruit's top at 0.94r. The united outline is one piece.
    stem.addRect(QRectF(c.x() - r * 0.04, c.y() - r * 1.18, r * 0.08, r * 0.3));
    return {path.united(stem), litSphere(c, r, base, shadow), 60, 0.05};
}

// Head and shoulders of a person, `s` the head's radius, standing on the lower edge.
Shape person(QPointF head, double s, QColor skin, QColor shirt, double bottom) {
    QPainterPath path;
    path.addEllipse(head, s * 0.82, s);
    // The neck starts at 0.8 of the head's radius below the centre, so it overlaps the head.
    path.addRect(QRectF(head.x() - s * 0.32, head.y() + s * 0.8, s * 0.64, s * 0.6));
    QPainterPath body;
    // Both sides start 2 px below `bottom`, so the shoulders run past the lower edge and leave no
    // unfilled row.
    body.moveTo(head.x() - s * 1.9, bottom + 2);
    // Each shoulder curves in from 1.9s beside the head to 1.3s below the head's centre; the two
    // curves meet at the middle.
    body.cubicTo(head.x() - s * 1.9, head.y() + s * 1.4, head.x() - s * 1.2, head.y() + s * 1.3,
                 head.x(), head.y() + s * 1.3);
    body.cubicTo(head.x() + s * 1.2, head.y() + s * 1.3, head.x() + s * 1.9, head.y() + s * 1.4,
                 head.x() + s * 1.9, bottom + 2);
    body.closeSubpath();
    path = path.united(body);
    // The gradient spans 4s centred on the head: lighter on the left, darker(170) on the right.
    QLinearGradient g(head.x() - 2 * s, 0, head.x() + 2 * s, 0);
    g.setColorAt(0, shirt.lighter(120));
    g.setColorAt(0.5, shirt);
    g.setColorAt(1, shirt.darker(170));
    (void)skin;
    return {path, g, 50, 0.06};
}

// The head of the person drawn over `person` in skin colour (a second shape, same subject).
Shape face(QPointF head, double s, QColor skin) {
    QPainterPath path;
    // The same head ellipse and a slightly shorter neck lie inside the person's outline. Drawing
    // the face adds skin colour but leaves the truth unchanged.
    path.addEllipse(head, s * 0.82, s);
    path.addRect(QRectF(head.x() - s * 0.32, head.y() + s * 0.8, s * 0.64, s * 0.55));
    return {path, litSphere(head, s, skin, 0.35), 80, 0.03};
}

// An animal's head filling much of the frame: a broad head, two ears, fur.
Shape animalHead(QPointF c, double r, QColor fur) {
    QPainterPath path;
    path.addEllipse(c, r * 1.05, r);
    QPainterPath ears;
    for (int side : {-1, 1}) {
        // Each ear is a triangle from the top of the head out to 1.35r above the centre.
        ears.moveTo(c.x() + side * r * 0.35, c.y() - r * 0.7);
        ears.lineTo(c.x() + side * r * 0.95, c.y() - r * 1.35);
        ears.lineTo(c.x() + side * r * 0.98, c.y() - r * 0.3);
        ears.closeSubpath();
    }
    QPainterPath neck;
    // The neck is 1.4r wide and runs 4r below the centre, far past the lower edge in every scene
    // here.
    neck.addRect(QRectF(c.x() - r * 0.7, c.y(), r * 1.4, r * 4));
    path = path.united(ears).united(neck);
    // 120 cells at 18% is the strongest texture of any shape, for fur.
    return {path, litSphere(c, r * 1.2, fur, 0.45), 120, 0.18};
}

// A tongue hanging from an animal's open mouth (a second shape over `animalHead`, same subject):
// smooth, pink and brighter than the fur around it.
Shape tongue(QPointF c, double r) {
    QPainterPath path;
    // The tongue spans 0.2r either side of the centre and 0.35r to 0.95r below it, inside the neck
    // rectangle. It changes the picture but not the truth.
    path.addRoundedRect(QRectF(c.x() - r * 0.2, c.y() + r * 0.35, r * 0.4, r * 0.6), r * 0.18,
                        r * 0.18);
    return {path, litSphere(c + QPointF(0, r * 0.6), r * 0.4, QColor(226, 112, 128), 0.3), 60,
            0.03};
}

Shape bottle(QRectF body, QColor glass) {
    QPainterPath path;
    path.addRoundedRect(body, body.width() * 0.2, body.width() * 0.2);
    // The neck is 0.34 of the body's width. It starts 0.35 of the body's height above the body and
    // is 0.4 high, so it overlaps the body by 0.05.
    const double nw = body.width() * 0.34;
    path.addRoundedRect(QRectF(body.center().x() - nw / 2, body.top() - body.height() * 0.35, nw,
                               body.height() * 0.4),
                        3, 3);
    // simplified() merges the overlapping rounded rectangles into one outline.
    return {path.simplified(), sideLit(body, glass, 0.5), 30, 0.03};
}

Shape mug(QRectF body, QColor colour) {
    QPainterPath path;
    path.addRoundedRect(body, 6, 6);
    QPainterPath handle;
    // The handle starts 0.15 of the width inside the body's right edge and reaches 0.3 of the
    // width beyond it.
    handle.addEllipse(QRectF(body.right() - body.width() * 0.15, body.top() + body.height() * 0.2,
                             body.width() * 0.45, body.height() * 0.5));
    QPainterPath hole;
    hole.addEllipse(QRectF(body.right() + body.width() * 0.02, body.top() + body.height() * 0.32,
                           body.width() * 0.16, body.height() * 0.26));
    // The hole is cut from the handle alone before the union, so the body stays solid.
    path = path.united(handle.subtracted(hole));
    return {path, sideLit(body, colour, 0.45), 40, 0.03};
}

Shape butterfly(QPointF c, double s, QColor wing) {
    QPainterPath path;
    for (int side : {-1, 1}) {
        QPainterPath w;
        // Upper and lower wings on each side: ellipses above and below the body's middle.
        w.addEllipse(QPointF(c.x() + side * s * 0.55, c.y() - s * 0.3), s * 0.55, s * 0.45);
        w.addEllipse(QPointF(c.x() + side * s * 0.4, c.y() + s * 0.35), s * 0.38, s * 0.3);
        path = path.united(w);
    }
    QPainterPath body;
    body.addEllipse(c, s * 0.09, s * 0.6);
    path = path.united(body);
    // Dark near the body, lighter toward the wing tips.
    QRadialGradient g(c, s * 1.1);
    g.setColorAt(0, wing.darker(160));
    g.setColorAt(0.5, wing);
    g.setColorAt(1, wing.lighter(130));
    return {path, g, 40, 0.1};
}

Shape vase(QPointF c, double s, QColor colour) {
    QPainterPath path;
    // The outline runs from a mouth 0.5s wide at the top, swells into a belly, and ends on a flat
    // base 0.8s wide at c.y+s.
    path.moveTo(c.x() - s * 0.25, c.y() - s);
    path.cubicTo(c.x() - s * 0.2, c.y() - s * 0.4, c.x() - s * 0.75, c.y() - s * 0.2,
                 c.x() - s * 0.55, c.y() + s * 0.7);
    path.lineTo(c.x() - s * 0.4, c.y() + s);
    path.lineTo(c.x() + s * 0.4, c.y() + s);
    path.lineTo(c.x() + s * 0.55, c.y() + s * 0.7);
    path.cubicTo(c.x() + s * 0.75, c.y() - s * 0.2, c.x() + s * 0.2, c.y() - s * 0.4,
                 c.x() + s * 0.25, c.y() - s);
    path.closeSubpath();
    // Light comes from the left across the vase's 2s box; a shadow of 0.6 gives darker(250) on the
    // right.
    return {path, sideLit(QRectF(c.x() - s, c.y() - s, 2 * s, 2 * s), colour, 0.6), 50, 0.04};
}

// ---- scenes -------------------------------------------------------------------------------

struct Scene {
    QString name;
    QString about;
    QImage picture;
    // main writes a mask file only when the truth is not null, and lists the scene as "subject" or
    // "none" by the same test.
    QImage truth;  // null for a scene without a subject
};

// Paints the shapes over the backdrop (each with its texture) and their union into the truth.
Scene compose(const QString& name, const QString& about, QImage backdrop,
              const QList<Shape>& shapes, std::mt19937& rng, double grain = 3.0) {
    // RGB32 matches the QRgb pixel access in addGrain.
    QImage picture = backdrop.convertToFormat(QImage::Format_RGB32);
    QImage truth(picture.size(), QImage::Format_Grayscale8);
    truth.fill(0);
    for (const Shape& s : shapes) {
        // Each shape is painted on its own transparent layer so its texture touches only that
        // shape. The layer is then drawn over the picture, and later shapes cover earlier ones.
        QImage layer(picture.size(), QImage::Format_ARGB32);
        layer.fill(Qt::transparent);
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(s.brush);
        p.drawPath(s.path);
        p.end();
        addTexture(layer, s.textureCells, s.texture, rng);
        QPainter onto(&picture);
        onto.drawImage(0, 0, layer);
        // The truth painter sets no antialiasing hint, unlike the layer painter. The truth is the
        // union of every shape's path, so overlapping shapes of one subject count once.
        QPainter t(&truth);
        t.setPen(Qt::NoPen);
        t.setBrush(Qt::white);
        t.drawPath(s.path);
    }
    // Grain is added after all the shapes, so subject and backdrop carry the same noise.
    addGrain(picture, grain, rng);
    // Truth is hard-edged: a pixel is subject when its centre is.
    for (int y = 0; y < truth.height(); ++y)
        for (int x = 0; x < truth.width(); ++x)
            truth.scanLine(y)[x] = truth.constScanLine(y)[x] >= 128 ? 255 : 0;
    return {name, about, picture, truth};
}

Scene empty(const QString& name, const QString& about, QImage backdrop, std::mt19937& rng) {
    QImage picture = backdrop.convertToFormat(QImage::Format_RGB32);
    addGrain(picture, 3.0, rng);
    // A null truth marks the scene as having no subject.
    return {name, about, picture, QImage()};
}

QList<Scene> scenes() {
    QList<Scene> out;
    // One generator feeds every scene in order, drawn on by each backdrop and each compose.
    // Adding, removing or reordering a scene therefore changes every scene after it.
    std::mt19937 rng(20261212);
    // Landscape, portrait and square sizes; the subject coordinates below are in the pixels of
    // each scene's size.
    const QSize land(320, 240), port(240, 320), square(288, 288);
    const auto sub = [&](const QString& name, const QString& about, QImage back,
                         QList<Shape> shapes) {
        // Appends to `out` and uses the shared generator, so scenes are drawn in the order they
        // are listed.
        out.append(compose(name, about, std::move(back), shapes, rng));
    };

    // Shaded subjects on plain and soft backdrops.
    sub("apple-studio", "a red apple, its right half in shade, on a studio sweep",
        studio(land, QColor(222, 220, 214), QColor(176, 172, 166), rng),
        {fruit({160, 128}, 64, QColor(190, 40, 36), 0.7)});
    sub("orange-dark-side", "an orange lit from the left on a mid-grey backdrop",
        studio(square, QColor(140, 140, 142), QColor(104, 104, 108), rng),
        {fruit({150, 150}, 80, QColor(232, 130, 30), 0.9)});
    sub("pear-linen", "a green pear, shaded, on linen",
        studio(port, QColor(226, 216, 196), QColor(196, 182, 160), rng),
        {fruit({120, 180}, 70, QColor(150, 180, 60), 0.6)});
    sub("vase-window-light", "a blue vase lit from one side, dark half against a warm wall",
        studio(port, QColor(200, 170, 140), QColor(150, 120, 96), rng),
        {vase({120, 170}, 110, QColor(50, 90, 170))});
    sub("bottle-gradient", "a green bottle on a gradient backdrop",
        studio(port, QColor(236, 236, 240), QColor(120, 126, 140), rng),
        {bottle(QRectF(84, 130, 72, 150), QColor(40, 120, 70))});
    sub("mug-planks", "a white mug on a wooden table", planks(land, rng),
        {mug(QRectF(110, 80, 90, 100), QColor(236, 236, 232))});

    // Subjects that fill much of the frame.
    sub("cat-face-close", "an animal's head filling most of the frame, fur, ears",
        softFocus(square, rng, 100), {animalHead({144, 170}, 110, QColor(200, 140, 70))});
    sub("dog-face-close", "a dark animal's head over a light garden, touching three edges",
        softFocus(land, rng, 70), {animalHead({160, 150}, 118, QColor(80, 62, 50))});
    sub("portrait-close", "head and shoulders filling the frame",
        studio(port, QColor(90, 110, 130), QColor(60, 70, 90), rng),
        {person({120, 120}, 62, QColor(214, 170, 140), QColor(190, 180, 160), 320),
         face({120, 120}, 62, QColor(214, 170, 140))});
    sub("portrait-room", "a person before a cluttered room", room(port, QColor(210, 200, 180), rng),
        {person({120, 140}, 48, QColor(200, 150, 120), QColor(40, 60, 120), 320),
         face({120, 140}, 48, QColor(200, 150, 120))});
    sub("melon-fills", "a melon filling over half of the frame",
        studio(land, QColor(240, 236, 228), QColor(200, 196, 188), rng),
        {fruit({160, 128}, 104, QColor(120, 170, 70), 0.6)});
    sub("product-fills", "a large bottle filling the frame's height", softFocus(port, rng, 200),
        {bottle(QRectF(60, 104, 120, 214), QColor(170, 60, 40))});

    // Several subjects.
    sub("two-people-room", "two people side by side in a living room",
        room(land, QColor(190, 200, 190), rng),
        {person({100, 120}, 36, QColor(220, 180, 150), QColor(150, 40, 50), 240),
         face({100, 120}, 36, QColor(220, 180, 150)),
         person({222, 112}, 38, QColor(150, 100, 80), QColor(230, 200, 60), 240),
         face({222, 112}, 38, QColor(150, 100, 80))});
    sub("three-fruit", "three fruit in a row on a table",
        studio(land, QColor(234, 230, 220), QColor(196, 188, 176), rng),
        {fruit({70, 140}, 40, QColor(200, 40, 40), 0.6),
         fruit({160, 146}, 44, QColor(240, 200, 40), 0.6),
         fruit({252, 138}, 38, QColor(90, 160, 50), 0.6)});
    sub("two-bottles", "two bottles of different colours",
        studio(port, QColor(220, 226, 232), QColor(170, 178, 190), rng),
        {bottle(QRectF(40, 150, 64, 130), QColor(40, 90, 170)),
         bottle(QRectF(136, 140, 64, 140), QColor(200, 120, 30))});
    sub("butterflies", "two butterflies over blurred flowers", softFocus(land, rng, 300),
        {butterfly({100, 110}, 52, QColor(240, 150, 30)),
         butterfly({232, 140}, 44, QColor(60, 90, 200))});

    // Cluttered indoor-like backdrops.
    sub("vase-shelf-room", "a vase in front of shelves and a window",
        room(square, QColor(230, 220, 200), rng), {vase({150, 160}, 80, QColor(170, 40, 90))});
    sub("mug-room", "a red mug before a busy room", room(land, QColor(200, 214, 220), rng),
        {mug(QRectF(120, 110, 70, 80), QColor(190, 40, 40))});
    sub("apple-bricks", "an apple before a brick wall", bricks(square, rng),
        {fruit({144, 150}, 70, QColor(120, 190, 60), 0.6)});
    sub("bottle-foliage", "a white bottle before dense leaves", foliage(port, rng),
        {bottle(QRectF(80, 120, 80, 160), QColor(236, 236, 230))});

    // Soft-focus backdrops.
    sub("player-crowd", "a player before a blurred crowd", softFocus(port, rng, 20),
        {person({120, 130}, 42, QColor(200, 160, 130), QColor(30, 160, 90), 320),
         face({120, 130}, 42, QColor(200, 160, 130))});
    sub("butterfly-garden", "a butterfly over a blurred garden", softFocus(square, rng, 90),
        {butterfly({144, 144}, 80, QColor(250, 220, 60))});
    sub("flower-vase-bokeh", "a pale vase before warm bokeh", softFocus(port, rng, 20),
        {vase({120, 170}, 100, QColor(220, 225, 235))});
    sub("fruit-soft-field", "an orange before a soft green field", softFocus(land, rng, 110),
        {fruit({170, 120}, 66, QColor(240, 140, 30), 0.6)});
    sub("person-park", "a person standing in a park, sky and grass behind",
        skyOverGround(port, 0.55, QColor(90, 130, 60), rng),
        {person({120, 150}, 40, QColor(210, 170, 140), QColor(200, 60, 60), 320),
         face({120, 150}, 40, QColor(210, 170, 140))});
    sub("dog-lawn", "a dark animal on a lawn below the sky",
        skyOverGround(land, 0.45, QColor(100, 140, 70), rng),
        {animalHead({170, 170}, 56, QColor(60, 50, 45))});

    // No subject at all.
    const auto none = [&](const QString& name, const QString& about, QImage back) {
        out.append(empty(name, about, std::move(back), rng));
    };
    // These scenes go through `empty`, so they get grain but no truth and no mask file.
    none("none-sky-grass", "sky over a meadow",
         skyOverGround(land, 0.55, QColor(90, 140, 60), rng));
    none("none-sky-field-high", "a low sky over a wide field",
         skyOverGround(square, 0.3, QColor(170, 150, 70), rng));
    none("none-street", "a street of repeated facades", street(land, rng));
    none("none-street-tall", "a street of houses, portrait", street(port, rng));
    none("none-plain", "a plain wall",
         studio(square, QColor(200, 196, 190), QColor(186, 182, 176), rng));
    none("none-gradient", "a studio sweep with nothing on it",
         studio(land, QColor(236, 236, 240), QColor(120, 126, 140), rng));
    none("none-foliage", "dense leaves", foliage(land, rng));
    none("none-bricks", "a brick wall", bricks(land, rng));
    none("none-planks", "wooden planks", planks(square, rng));
    none("none-sea", "sea under the sky", sea(land, rng));
    none("none-bokeh", "blurred lights and colours", softFocus(land, rng, 200));
    none("none-room", "an empty room", room(land, QColor(220, 210, 190), rng));

    // Kinds that real photographs showed wrong: a grey sky over a street kept as "the subject",
    // a cornice kept off a facade, sunlit leaves kept instead of the animal among them.
    none("none-street-grey-sky", "a street of houses under a grey sky",
         street(land, rng, QColor(168, 170, 174), QColor(196, 198, 200)));
    none("none-facade-sky", "a building's front below the sky, a cornice along its top",
         facade(land, rng));
    // The subject sits among bright leaves and a branch of similar brown, both part of the
    // backdrop.
    sub("animal-leaves", "a brown animal on a branch among sunlit leaves",
        sunlitFoliage(land, rng), {animalHead({150, 130}, 58, QColor(150, 90, 50))});
    sub("dog-tongue-close",
        "a furry animal's head filling the frame, its tongue out, touching three edges",
        softFocus(land, rng, 90),
        {animalHead({160, 140}, 124, QColor(196, 160, 110)), tongue({160, 140}, 124)});
    // All scenes are drawn in memory before main writes any file.
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // The application object exists before any painting; it is made even when the arguments are
    // wrong.
    QGuiApplication app(argc, argv);
    // A usage error exits with 2; any failure to make the folder or write a file exits with 1.
    if (argc != 2) {
        QTextStream(stderr) << "usage: cutout-scenes <folder>\n";
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // mkpath(".") creates the folder itself, with any missing parents.
    if (!dir.mkpath(".")) return 1;
    QFile index(dir.filePath("index.txt"));
    // Truncate makes a rerun replace the whole index.
    if (!index.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return 1;
    QTextStream list(&index);
    for (const Scene& s : scenes()) {
        // JPEG at quality 88. The first failed save ends the run, leaving the files written before
        // it.
        if (!s.picture.save(dir.filePath(s.name + ".jpg"), "JPG", 88)) return 1;
        // The mask becomes 1-bit with a threshold, so the PNG holds only black and white.
        if (!s.truth.isNull() && !s.truth.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither)
                                      .save(dir.filePath(s.name + "_mask.png"), "PNG"))
            return 1;
        // One line per scene: "<name> subject <about>" or "<name> none <about>".
        list << s.name << (s.truth.isNull() ? " none " : " subject ") << s.about << "\n";
    }
    return 0;
}
