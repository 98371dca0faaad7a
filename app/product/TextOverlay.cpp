#include "TextOverlay.h"

#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QStringList>
#include <cmath>
#include <mutex>

#include "TextShadow.h"

namespace kelmora::TextOverlay {

namespace {

constexpr int kTextFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
// Drawing never clips: a long headline may run past the band.
constexpr int kDrawFlags = kTextFlags | Qt::TextDontClip;

// The ad copy is set in Inter; when the family is not installed system-wide, the font files
// shipped with the system's font package are loaded once.
QString interFamily() {
    static std::once_flag once;
    static QString family = QStringLiteral("Inter");
    std::call_once(once, [] {
        if (QFontDatabase::families().contains(family)) return;
        const QString dir = QStringLiteral("/usr/share/fonts/opentype/inter/");
        for (const char* file : {"Inter-Regular.otf", "Inter-Medium.otf", "Inter-Bold.otf"}) {
            const int id = QFontDatabase::addApplicationFont(dir + QLatin1String(file));
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty()) family = families.first();
        }
    });
    return family;
}

// One line kind: Inter at a pixel size (fractional sizes kept) and weight.
QFont lineFont(double pixelSize, QFont::Weight weight, const QPaintDevice& device) {
    QFont font(interFamily());
    font.setWeight(weight);
    font.setPointSizeF(pixelSize * 72.0 / device.logicalDpiY());
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

double measure(const QString& text, const QFont& font, double width, QPaintDevice* device) {
    const QFontMetricsF fm(font, device);
    return fm.boundingRect(QRectF(0, 0, width, 1000000.0), kTextFlags, text).height();
}

// White centred text over a soft black shadow (alpha 0.6, blur 0.12 x font size, no offset).
void drawLine(QPainter& painter, const QImage& canvas, const QRectF& rect, const QString& text,
              const QFont& font, double fontSize) {
    const ShadowLayer shadow =
        textShadow(canvas, rect, text, font, kDrawFlags, 0.12 * fontSize, 0.6);
    if (!shadow.image.isNull()) painter.drawImage(shadow.topLeft, shadow.image);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect, kDrawFlags, text);
}

}  // namespace

Geometry geometry(QSize imageSize, bool hasSubline, bool atTop) {
    Geometry g;
    g.width = imageSize.width();
    g.height = imageSize.height();
    g.bandHeight = (hasSubline ? 0.34 : 0.24) * g.height;
    g.bandY = atTop ? g.height - g.bandHeight : 0.0;
    g.inset = 0.06 * g.width;
    g.textWidth = g.width - 2 * g.inset;
    g.headlineSize = 0.075 * g.width;
    g.sublineSize = 0.042 * g.width;
    return g;
}

TextBlock textBlock(const Geometry& g, double h1, double h2, bool hasSubline) {
    TextBlock b;
    b.gap = hasSubline ? g.gapFactor * g.headlineSize : 0.0;
    if (!hasSubline) h2 = 0;
    const double top = g.bandY + (g.bandHeight + h1 + b.gap + h2) / 2.0;
    b.headline = QRectF(g.inset, top - h1, g.textWidth, h1);
    b.subline = QRectF(g.inset, top - h1 - b.gap - h2, g.textWidth, h2);
    return b;
}

QRectF toTopLeft(const QRectF& r, double imageHeight) {
    return QRectF(r.x(), imageHeight - r.y() - r.height(), r.width(), r.height());
}

std::optional<QByteArray> render(const QByteArray& image, const QString& headline,
                                 const std::optional<QString>& sub, bool atTop) {
    const std::optional<QImage> canvas = render(QImage::fromData(image), headline, sub, atTop);
    if (!canvas) return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !canvas->save(&buffer, "PNG")) return std::nullopt;
    return png;
}

std::optional<QImage> render(const QImage& source, const QString& headline,
                             const std::optional<QString>& sub, bool atTop) {
    if (source.isNull() || source.width() <= 0 || source.height() <= 0) return std::nullopt;

    QImage canvas(source.size(), QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) return std::nullopt;
    canvas.fill(Qt::transparent);

    const bool hasSub = sub && !sub->isEmpty();
    const Geometry g = geometry(source.size(), hasSub, atTop);
    const double H = g.height;

    QPainter painter(&canvas);
    if (!painter.isActive()) return std::nullopt;
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, g.width, g.height), source);

    // The band: darkest at the image's edge, clear toward the middle.
    {
        const QRectF band = toTopLeft(QRectF(0, g.bandY, g.width, g.bandHeight), H);
        const QRectF startEnd = toTopLeft(QRectF(0, g.bandY, 0, g.bandHeight), H);
        // startEnd's bottom is the band's lower edge (gradient location 0), its top the upper.
        QLinearGradient gradient(QPointF(0, startEnd.bottom()), QPointF(0, startEnd.top()));
        const QColor dark(0, 0, 0, qRound(0.82 * 255));
        const QColor clear(0, 0, 0, 0);
        gradient.setColorAt(0, atTop ? clear : dark);
        gradient.setColorAt(1, atTop ? dark : clear);
        painter.save();
        painter.setClipRect(band);
        painter.fillRect(band, gradient);
        painter.restore();
    }

    const QFont headFont = lineFont(g.headlineSize, QFont::Bold, canvas);
    const QFont subFont = lineFont(g.sublineSize, QFont::Medium, canvas);
    const double h1 = measure(headline, headFont, g.textWidth, &canvas);
    const double h2 = hasSub ? measure(*sub, subFont, g.textWidth, &canvas) : 0.0;
    const TextBlock block = textBlock(g, h1, h2, hasSub);

    drawLine(painter, canvas, toTopLeft(block.headline, H), headline, headFont, g.headlineSize);
    if (hasSub)
        drawLine(painter, canvas, toTopLeft(block.subline, H), *sub, subFont, g.sublineSize);
    painter.end();
    return canvas;
}

}  // namespace kelmora::TextOverlay
