#include "Icons.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QHash>
#include <QIconEngine>
#include <QMutex>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QSet>
#include <QTextLayout>
#include <QThread>
#include <QtMath>
#include <atomic>
#include <bit>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "Fonts.h"

namespace kelmora {

const QHash<QString, char16_t>& iconTable();  // IconTable.cpp

std::optional<char16_t> Icons::codepoint(const QString& symbol) {
    const auto& table = iconTable();
    auto it = table.constFind(symbol);
    if (it == table.constEnd()) return std::nullopt;
    return *it;
}

QStringList Icons::names() {
    QStringList all = iconTable().keys();
    all.sort();
    return all;
}

qreal Icons::glyphPixels(qreal size) {
    return qRound(size * 1.15);
}

namespace {

QFont fontOfPixels(int pixels) {
    QFont f(Fonts::iconFamily());
    f.setPixelSize(qMax(1, pixels));
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

}  // namespace

QFont Icons::font(qreal size) {
    return fontOfPixels(int(glyphPixels(size)));
}

namespace {

std::atomic<quint64> laidOutCount{0};

struct LayoutKey {
    char16_t codepoint;
    int pixels;
    int dpi;
    bool operator==(const LayoutKey&) const = default;
};
struct LayoutKeyHash {
    size_t operator()(const LayoutKey& k) const {
        return qHashMulti(0, k.codepoint, k.pixels, k.dpi);
    }
};
using Layouts = std::unordered_map<LayoutKey, std::unique_ptr<QTextLayout>, LayoutKeyHash>;
// The window's thread's laid-out glyphs (see laidOutGlyph).
Layouts* laidOut = nullptr;

// A symbol's character laid out as drawText lays it: one line, as wide as any text (0x01000000),
// at the top left.
std::unique_ptr<QTextLayout> glyphLayout(char16_t codepoint, const QFont& font,
                                         const QPaintDevice* device = nullptr) {
    auto layout = std::make_unique<QTextLayout>(QString(QChar(codepoint)), font, device);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    layout->endLayout();
    return layout;
}

bool onWindowThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// A glyph laid out once in the painter's font, as `QPainter::drawText` lays out its text on
// every call (the character shaped, its line made and measured): drawn from here its pixels are
// the same at a fraction of the cost. Only the window's thread keeps them (font engines belong to
// the thread that made them), and they go before the application's fonts do; null elsewhere.
const QTextLayout* laidOutGlyph(char16_t codepoint, const QFont& font, const QPaintDevice* device) {
    if (!onWindowThread()) return nullptr;
    if (!laidOut) {
        laidOut = new Layouts;
        qAddPostRoutine([] {
            delete laidOut;
            laidOut = nullptr;
        });
    }
    std::unique_ptr<QTextLayout>& layout =
        (*laidOut)[LayoutKey{codepoint, font.pixelSize(), device ? device->logicalDpiY() : 0}];
    if (!layout) {
        ++laidOutCount;
        layout = glyphLayout(codepoint, font, device);
    }
    return layout.get();
}

void dropLaidOut() {
    if (laidOut && onWindowThread()) laidOut->clear();
}

// What placing a glyph's line needs: its height above and below the baseline, its width and
// its advance.
struct LineMetrics {
    qreal ascent = 0;
    qreal descent = 0;
    qreal naturalWidth = 0;
    qreal advance = 0;
};

LineMetrics metricsOf(const QTextLine& line) {
    return {line.ascent(), line.descent(), line.naturalTextWidth(), line.horizontalAdvance()};
}

// Where drawText(box, Qt::AlignCenter, …) puts the glyph's line, and whether it is clipped to
// the box (when the line is larger than the box).
struct Placement {
    QPointF at;
    bool clipped = false;
};

Placement place(const LineMetrics& m, const QRectF& box) {
    const qreal height = m.ascent + m.descent;
    const qreal top = box.y() + (box.height() - height) / 2;
    const QRectF bounds(box.x() + (box.width() - m.naturalWidth) / 2, top, m.naturalWidth, height);
    return {QPointF(box.x() + (box.width() - m.advance) / 2, top), !box.contains(bounds)};
}

// Glyphs drawn ahead (see Icons::drawGlyphsAhead). A glyph's place within a pixel: through a
// painter that only moves it, in 64ths, as the raster engine rounds a glyph's place; through one
// that scales it too, the exact fraction, as the scaled glyph's place is rounded only once its
// baseline is scaled.
constexpr int kSubpixels = 64;
constexpr quint32 kGlyphNotesMagic = 0x4b474c59;  // "KGLY"
constexpr quint32 kGlyphNotesVersion = 2;
constexpr int kLargestGlyphPixels = 512;
constexpr qreal kLargestScale = 8;

struct GlyphKey {
    char16_t codepoint = 0;
    int pixels = 0;
    quint64 color = 0;
    // The painter's scale, as the bits of the number.
    quint64 scale = 0;
    quint64 subX = 0;
    quint64 subY = 0;
    bool operator==(const GlyphKey&) const = default;
};

size_t qHash(const GlyphKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.codepoint, k.pixels, k.color, k.scale, k.subX, k.subY);
}

quint64 bitsOf(double v) {
    return std::bit_cast<quint64>(v);
}

double fromBits(quint64 bits) {
    return std::bit_cast<double>(bits);
}

quint64 sizeKey(char16_t codepoint, int pixels) {
    return (quint64(codepoint) << 32) | quint32(pixels);
}

// A glyph drawn ahead: its picture, with the glyph's line placed `pad` pixels (and its place
// within a pixel) from the top left.
struct DrawnGlyph {
    QImage picture;
    int pad = 0;
};

struct GlyphsAhead {
    QMutex mutex;
    QHash<quint64, LineMetrics> metrics;
    QHash<GlyphKey, DrawnGlyph> drawn;
    // Recording (see Icons::recordGlyphs).
    bool recording = false;
    QSet<GlyphKey> noted;
    QByteArray notes;
    quint32 count = 0;
};

GlyphsAhead& ahead() {
    static GlyphsAhead a;
    return a;
}

// Whether any glyph is drawn ahead or noted: neither costs a paint anything while not.
std::atomic<bool> aheadInUse{false};

// Where a glyph's line at `at` lands on the painter's device: its key, the device's whole
// pixel its place falls in, and the device's own move (the widget's place in the window's
// picture) under the painter's transform.
struct GlyphPlace {
    GlyphKey key;
    QPoint pixel;
    QPointF base;
};

// The glyph's place where `painter` would put its line at `at`, when the painter draws it as a
// picture laid there would: Qt's raster engine, full opacity, source over, a transform that
// moves and scales alike both ways (not clipped, when it scales), and a device of whole pixels.
std::optional<GlyphPlace> placeOn(const QPainter& painter, char16_t codepoint, int pixels,
                                  const QColor& color, const QPointF& at, bool clipped) {
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return std::nullopt;
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale || device.m11() != device.m22() ||
        !(device.m11() > 0 && device.m11() <= kLargestScale))
        return std::nullopt;
    // The device's own part of the transform: a move by whole pixels, but for the rounding of
    // taking the painter's own part back out.
    bool invertible = false;
    const QTransform base = painter.worldTransform().inverted(&invertible) * device;
    const auto near = [](qreal a, qreal b) { return std::abs(a - b) < 1e-6; };
    if (!invertible || !near(base.m11(), 1) || !near(base.m22(), 1) || !near(base.m12(), 0) ||
        !near(base.m21(), 0) || base.type() > QTransform::TxScale ||
        !near(base.dx(), std::round(base.dx())) || !near(base.dy(), std::round(base.dy())))
        return std::nullopt;
    const qreal scale = device.m11();
    if (scale != 1 && clipped) return std::nullopt;
    const QPointF p = device.map(at);
    GlyphPlace place{{codepoint, pixels, color.rgba64(), bitsOf(scale), 0, 0},
                     {},
                     QPointF(std::round(base.dx()), std::round(base.dy()))};
    if (scale == 1) {
        const qint64 x = qRound64(p.x() * kSubpixels), y = qRound64(p.y() * kSubpixels);
        // Floor division, below zero too.
        const auto whole = [](qint64 v) {
            return v >= 0 ? v / kSubpixels : -((-v + kSubpixels - 1) / kSubpixels);
        };
        place.pixel = QPoint(int(whole(x)), int(whole(y)));
        place.key.subX = quint64(x - whole(x) * kSubpixels);
        place.key.subY = quint64(y - whole(y) * kSubpixels);
    } else {
        const qreal x = std::floor(p.x()), y = std::floor(p.y());
        if (std::abs(x) > 1e6 || std::abs(y) > 1e6) return std::nullopt;
        place.pixel = QPoint(int(x), int(y));
        place.key.subX = bitsOf(p.x() - x);
        place.key.subY = bitsOf(p.y() - y);
    }
    return place;
}

void noteGlyph(const GlyphKey& key) {
    GlyphsAhead& a = ahead();
    QMutexLocker lock(&a.mutex);
    if (!a.recording || a.count >= Icons::kMaxGlyphsAhead || a.noted.contains(key)) return;
    a.noted.insert(key);
    QDataStream out(&a.notes, QIODevice::WriteOnly | QIODevice::Append);
    out.setVersion(QDataStream::Qt_6_4);
    out << quint16(key.codepoint) << qint32(key.pixels) << key.color << key.scale << key.subX
        << key.subY;
    ++a.count;
}

// Lays the glyph drawn ahead over `painter`, if there is one for this place; notes it while
// recording. False when it was not drawn ahead.
bool paintAhead(QPainter& painter, const QRectF& box, char16_t codepoint, int pixels,
                const QColor& color) {
    if (!aheadInUse.load(std::memory_order_relaxed)) return false;
    DrawnGlyph glyph;
    Placement placed;
    std::optional<GlyphPlace> where;
    {
        GlyphsAhead& a = ahead();
        QMutexLocker lock(&a.mutex);
        const auto metrics = a.metrics.constFind(sizeKey(codepoint, pixels));
        if (metrics == a.metrics.constEnd()) return false;
        placed = place(*metrics, box);
        where = placeOn(painter, codepoint, pixels, color, placed.at, placed.clipped);
        if (!where) return false;
        const auto drawn = a.drawn.constFind(where->key);
        if (drawn == a.drawn.constEnd()) return false;
        glyph = *drawn;
    }
    noteGlyph(where->key);
    painter.save();
    if (placed.clipped) painter.setClipRect(box, Qt::IntersectClip);
    // The picture's top left on the device's whole pixels, drawn pixel for pixel.
    painter.resetTransform();
    painter.drawImage(
        QPointF(where->pixel.x() - glyph.pad, where->pixel.y() - glyph.pad) - where->base,
        glyph.picture);
    painter.restore();
    return true;
}

// Draws the glyph's line into a picture of its own at `key`'s scale and place within a pixel, a
// whole `pad` pixels in; null when the glyph reaches the picture's edge.
DrawnGlyph drawGlyph(const QTextLine& line, const LineMetrics& m, const GlyphKey& key) {
    const qreal scale = fromBits(key.scale);
    DrawnGlyph glyph;
    glyph.pad = qCeil(key.pixels * scale) / 2 + 4;
    const QSize size(qCeil(qMax(m.naturalWidth, m.advance) * scale) + 2 * glyph.pad + 1,
                     qCeil((m.ascent + m.descent) * scale) + 2 * glyph.pad + 1);
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(QColor::fromRgba64(QRgba64::fromRgba64(key.color)));
        if (scale == 1) {
            line.draw(&p, QPointF(glyph.pad + qreal(key.subX) / kSubpixels,
                                  glyph.pad + qreal(key.subY) / kSubpixels));
        } else {
            p.setTransform(QTransform(scale, 0, 0, scale, glyph.pad + fromBits(key.subX),
                                      glyph.pad + fromBits(key.subY)));
            line.draw(&p, QPointF(0, 0));
        }
    }
    // Nothing may touch the edge: a glyph larger than its room is drawn as text.
    const auto clear = [&picture](int x, int y) { return qAlpha(picture.pixel(x, y)) == 0; };
    for (int x = 0; x < size.width(); ++x)
        if (!clear(x, 0) || !clear(x, size.height() - 1)) return {};
    for (int y = 0; y < size.height(); ++y)
        if (!clear(0, y) || !clear(size.width() - 1, y)) return {};
    glyph.picture = picture;
    return glyph;
}

}  // namespace

void Icons::paint(QPainter& painter, const QRectF& box, const QString& symbol, const QColor& color,
                  qreal size) {
    const auto cp = codepoint(symbol);
    if (!cp || color.alpha() == 0) return;
    const int pixels = qMax(1, int(glyphPixels(size)));
    if (paintAhead(painter, box, *cp, pixels, color)) return;
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font(size));
    painter.setPen(color);
    const QTextLayout* glyph = laidOutGlyph(*cp, painter.font(), painter.device());
    if (!glyph) {
        painter.drawText(box, Qt::AlignCenter, QString(QChar(*cp)));
        painter.restore();
        return;
    }
    const QTextLine line = glyph->lineAt(0);
    const Placement placed = place(metricsOf(line), box);
    if (aheadInUse.load(std::memory_order_relaxed)) {
        if (const auto where = placeOn(painter, *cp, pixels, color, placed.at, placed.clipped))
            noteGlyph(where->key);
    }
    if (placed.clipped) painter.setClipRect(box, Qt::IntersectClip);
    line.draw(&painter, placed.at);
    painter.restore();
}

void Icons::recordGlyphs(bool on) {
    GlyphsAhead& a = ahead();
    QMutexLocker lock(&a.mutex);
    if (on && !a.recording) {
        a.noted.clear();
        a.notes.clear();
        a.count = 0;
    }
    a.recording = on;
    aheadInUse = a.recording || !a.drawn.isEmpty();
}

QByteArray Icons::glyphsRecorded() {
    GlyphsAhead& a = ahead();
    QMutexLocker lock(&a.mutex);
    QByteArray notes;
    QDataStream out(&notes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << kGlyphNotesMagic << kGlyphNotesVersion << a.count;
    notes += a.notes;
    return notes;
}

int Icons::drawGlyphsAhead(const QByteArray& notes) {
    QDataStream in(notes);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0, version = 0, count = 0;
    in >> magic >> version >> count;
    if (in.status() != QDataStream::Ok || magic != kGlyphNotesMagic ||
        version != kGlyphNotesVersion)
        return 0;
    const QList<char16_t> glyphs = iconTable().values();
    // This thread's own layouts, one a glyph and size.
    std::unordered_map<quint64, std::unique_ptr<QTextLayout>> layouts;
    int drawn = 0;
    for (quint32 i = 0; i < qMin(count, kMaxGlyphsAhead); ++i) {
        quint16 codepoint = 0;
        qint32 pixels = 0;
        quint64 color = 0, scaleBits = 0, subX = 0, subY = 0;
        in >> codepoint >> pixels >> color >> scaleBits >> subX >> subY;
        if (in.status() != QDataStream::Ok) break;
        const qreal scale = fromBits(scaleBits);
        const auto fraction = [](quint64 bits) {
            const double v = fromBits(bits);
            return v >= 0 && v < 1;
        };
        if (pixels < 1 || pixels > kLargestGlyphPixels || !(scale > 0 && scale <= kLargestScale) ||
            !glyphs.contains(char16_t(codepoint)) ||
            (scale == 1 ? subX >= quint64(kSubpixels) || subY >= quint64(kSubpixels)
                        : !fraction(subX) || !fraction(subY)))
            continue;
        const GlyphKey key{char16_t(codepoint), pixels, color, scaleBits, subX, subY};
        {
            GlyphsAhead& a = ahead();
            QMutexLocker lock(&a.mutex);
            if (a.drawn.contains(key)) {
                ++drawn;
                continue;
            }
        }
        std::unique_ptr<QTextLayout>& layout = layouts[sizeKey(key.codepoint, pixels)];
        if (!layout) layout = glyphLayout(key.codepoint, fontOfPixels(pixels));
        const QTextLine line = layout->lineAt(0);
        const LineMetrics metrics = metricsOf(line);
        const DrawnGlyph glyph = drawGlyph(line, metrics, key);
        if (glyph.picture.isNull()) continue;
        GlyphsAhead& a = ahead();
        QMutexLocker lock(&a.mutex);
        a.metrics.insert(sizeKey(key.codepoint, pixels), metrics);
        a.drawn.insert(key, glyph);
        aheadInUse = true;
        ++drawn;
    }
    return drawn;
}

quint64 Icons::glyphsLaidOut() {
    return laidOutCount.load();
}

int Icons::glyphsDrawnAhead() {
    GlyphsAhead& a = ahead();
    QMutexLocker lock(&a.mutex);
    return int(a.drawn.size());
}

void Icons::dropGlyphs() {
    {
        GlyphsAhead& a = ahead();
        QMutexLocker lock(&a.mutex);
        a.metrics.clear();
        a.drawn.clear();
        aheadInUse = a.recording;
    }
    dropLaidOut();
}

QPixmap Icons::pixmap(const QString& symbol, qreal size, const QColor& color,
                      qreal devicePixelRatio) {
    const qreal side = glyphPixels(size);
    QPixmap pm(QSize(qCeil(side * devicePixelRatio), qCeil(side * devicePixelRatio)));
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(p, QRectF(0, 0, side, side), symbol, color, size);
    return pm;
}

namespace {

// Draws the glyph afresh at whatever size and pixel ratio a button asks for, so icons stay
// sharp on every screen.
class SymbolIconEngine : public QIconEngine {
public:
    SymbolIconEngine(QString symbol, qreal size, QColor normal, QColor active)
        : m_symbol(std::move(symbol)), m_size(size), m_normal(normal), m_active(active) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor c = (mode == QIcon::Active || mode == QIcon::Selected) ? m_active : m_normal;
        if (mode == QIcon::Disabled) c.setAlphaF(c.alphaF() * 0.35f);
        // The glyph fills the rectangle it is given, whatever the nominal size.
        const qreal size = qMin(rect.width(), rect.height()) / 1.15;
        Icons::paint(*painter, rect, m_symbol, c, size);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        QPixmap pm(size * scale);
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(), size), mode, state);
        return pm;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = int(Icons::glyphPixels(m_size));
        return QSize(qMin(size.width(), side), qMin(size.height(), side));
    }
    QIconEngine* clone() const override { return new SymbolIconEngine(*this); }
    QString key() const override { return u"kelmora-symbol"_qs; }

private:
    QString m_symbol;
    qreal m_size;
    QColor m_normal;
    QColor m_active;
};

}  // namespace

QIcon Icons::icon(const QString& symbol, qreal size, const QColor& color,
                  std::optional<QColor> active) {
    return QIcon(new SymbolIconEngine(symbol, size, color, active.value_or(color)));
}

}  // namespace kelmora
