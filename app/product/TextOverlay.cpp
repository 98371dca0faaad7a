#include "TextOverlay.h"

#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "TextShadow.h"

namespace kelmora::TextOverlay {

namespace {

constexpr int kTextFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
// The lines are laid out to fit the band before they are drawn (see fitText), so nothing is
// clipped: a clip would also cut the soft edge of the letters' shadow.
constexpr int kDrawFlags = kTextFlags | Qt::TextDontClip;
// Copy that does not fit at full size is set smaller, down to half of it; below that it would
// no longer read as a headline, so what still does not fit is cut short with an ellipsis.
constexpr double kMinScale = 0.5;
constexpr double kScaleStep = 0.05;
// The text keeps this share of the band's height clear above and below it.
constexpr double kBandPadding = 0.08;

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

// One text broken into the lines it is drawn in (joined by line breaks), its height as drawn
// and its widest line.
struct Lines {
    QString text;
    double height = 0;
    double widest = 0;
};

// Breaks `text` into lines of at most `width`: between words, and inside a word only when
// `breakWords` (a word longer than the line otherwise stays whole and runs past it). With
// `maxLines`, the last line kept ends in an ellipsis when text is left over.
Lines breakLines(const QString& text, const QFont& font, double width, bool breakWords,
                 int maxLines, QPaintDevice* device) {
    Lines out;
    if (text.isEmpty()) return out;
    QTextLayout layout(text, font, device);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(breakWords ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                  : QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (maxLines > 0 && lines.size() == maxLines) {
            // Text is left over: the last line kept takes the rest, cut to the width.
            const QFontMetricsF fm(font, device);
            const QString rest = text.mid(layout.lineAt(maxLines - 1).textStart()).simplified();
            lines.last() = fm.elidedText(rest, Qt::ElideRight, width);
            out.widest = std::max(out.widest, fm.horizontalAdvance(lines.last()));
            break;
        }
        QString piece = text.mid(line.textStart(), line.textLength());
        while (!piece.isEmpty() && piece.back().isSpace()) piece.chop(1);
        lines.append(piece);
        out.widest = std::max(out.widest, line.naturalTextWidth());
    }
    layout.endLayout();
    out.text = lines.join(QChar::LineSeparator);
    out.height = measure(out.text, font, width, device);
    return out;
}

// The copy as it goes into the band: its lines and the scale of its fonts.
struct Fitted {
    Lines headline;
    Lines subline;
    double scale = 1;
};

// Wraps the copy between words at full size; when it is taller than the band (less its padding)
// or a word is wider than the text width, both lines are set smaller in steps down to
// kMinScale. A word too long for a line even then has to be broken: the largest of those sizes
// at which the copy, broken inside words where it must, fits the band is taken. Failing that,
// at kMinScale the subline keeps one line and the headline as many as fit, the last of each
// cut with an ellipsis.
Fitted fitText(const Geometry& g, const QString& headline, const std::optional<QString>& sub,
               QPaintDevice* device) {
    const double room = g.bandHeight * (1.0 - 2 * kBandPadding);
    const auto fonts = [&](double scale) {
        return std::pair{lineFont(g.headlineSize * scale, QFont::Bold, *device),
                         lineFont(g.sublineSize * scale, QFont::Medium, *device)};
    };
    const auto gap = [&](double scale) { return sub ? g.gapFactor * g.headlineSize * scale : 0; };
    const auto fits = [&](const Fitted& f) {
        return f.headline.widest <= g.textWidth && f.subline.widest <= g.textWidth &&
               f.headline.height + gap(f.scale) + f.subline.height <= room;
    };
    const auto layOut = [&](double scale, bool breakWords) {
        Fitted f;
        f.scale = scale;
        const auto [head, small] = fonts(scale);
        f.headline = breakLines(headline, head, g.textWidth, breakWords, 0, device);
        f.subline = sub ? breakLines(*sub, small, g.textWidth, breakWords, 0, device) : Lines{};
        return f;
    };

    // A text broken inside a word is given lines of even length (the narrowest width that still
    // needs no more lines), so a long word never leaves a letter or two alone on its last line.
    const auto evenOut = [&](const Lines& lines, const QFont& font, const QString& text) {
        const qsizetype count = lines.text.count(QChar::LineSeparator);
        if (count == 0) return lines;
        Lines best = lines;
        double low = g.textWidth / double(count + 1), high = g.textWidth;
        for (int i = 0; i < 12; ++i) {
            const double width = (low + high) / 2;
            const Lines tried = breakLines(text, font, width, true, 0, device);
            if (tried.text.count(QChar::LineSeparator) > count) {
                low = width;
            } else {
                best = tried;
                high = width;
            }
        }
        return best;
    };

    const int steps = int(std::lround((1.0 - kMinScale) / kScaleStep));
    for (bool breakWords : {false, true})
        for (int step = 0; step <= steps; ++step) {
            Fitted f = layOut(1.0 - step * kScaleStep, breakWords);
            if (!fits(f)) continue;
            if (breakWords) {
                const auto [head, small] = fonts(f.scale);
                f.headline = evenOut(f.headline, head, headline);
                if (sub) f.subline = evenOut(f.subline, small, *sub);
            }
            return f;
        }

    Fitted f = layOut(kMinScale, true);
    const auto [head, small] = fonts(kMinScale);
    if (sub) f.subline = breakLines(*sub, small, g.textWidth, true, 1, device);
    for (int lines = std::max(1, int(f.headline.text.count(QChar::LineSeparator))); lines >= 1;
         --lines) {
        f.headline = breakLines(headline, head, g.textWidth, true, lines, device);
        if (fits(f)) break;
    }
    return f;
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

    const std::optional<QString> subline = hasSub ? sub : std::nullopt;
    const Fitted fitted = fitText(g, headline, subline, &canvas);
    Geometry scaled = g;
    scaled.headlineSize = g.headlineSize * fitted.scale;
    scaled.sublineSize = g.sublineSize * fitted.scale;
    const QFont headFont = lineFont(scaled.headlineSize, QFont::Bold, canvas);
    const QFont subFont = lineFont(scaled.sublineSize, QFont::Medium, canvas);
    const TextBlock block =
        textBlock(scaled, fitted.headline.height, fitted.subline.height, hasSub);

    drawLine(painter, canvas, toTopLeft(block.headline, H), fitted.headline.text, headFont,
             scaled.headlineSize);
    if (hasSub)
        drawLine(painter, canvas, toTopLeft(block.subline, H), fitted.subline.text, subFont,
                 scaled.sublineSize);
    painter.end();
    return canvas;
}

}  // namespace kelmora::TextOverlay
