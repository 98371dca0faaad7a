#include "core/PlaceholderImage.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFont>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <mutex>
#include <random>

namespace standin {

namespace {

// zlib level 1, the fastest that still compresses: a 1024 x 1024 picture takes about a quarter
// of the default level's time for a file some 40 % larger.
constexpr int kPngQuality = 85;

// Font lookup goes through one shared font database; the requests render on their own threads,
// so text drawing takes turns.
std::mutex g_textMutex;

std::mt19937_64 generatorFor(const QString& prompt, qint64 seed) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(prompt.toUtf8());
    hash.addData(QByteArray("\n") + QByteArray::number(seed));
    const QByteArray digest = hash.result();
    std::seed_seq seq(digest.cbegin(), digest.cend());
    return std::mt19937_64(seq);
}

// std::uniform_*_distribution differ between standard libraries; this keeps pictures identical
// wherever the stand-in runs.
double unit(std::mt19937_64& g) {
    return double(g() >> 11) * (1.0 / 9007199254740992.0);
}

QColor colour(std::mt19937_64& g, double minValue) {
    return QColor::fromHsvF(float(unit(g)), float(0.45 + 0.45 * unit(g)),
                            float(minValue + (1.0 - minValue) * unit(g)));
}

}  // namespace

QImage PlaceholderImage::draw(const QString& prompt, qint64 seed, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    auto g = generatorFor(prompt, seed);

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, width * unit(g), height);
    sky.setColorAt(0, colour(g, 0.25));
    sky.setColorAt(1, colour(g, 0.15));
    p.fillRect(image.rect(), sky);

    const int shapes = 5 + int(unit(g) * 8);
    const double scale = std::min(width, height);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < shapes; ++i) {
        const QPointF centre(width * unit(g), height * unit(g));
        const double radius = scale * (0.08 + 0.3 * unit(g));
        QColor inner = colour(g, 0.5);
        inner.setAlphaF(float(0.35 + 0.4 * unit(g)));
        QColor outer = inner;
        outer.setAlphaF(0);
        QRadialGradient glow(centre, radius);
        glow.setColorAt(0, inner);
        glow.setColorAt(1, outer);
        p.setBrush(glow);
        p.drawEllipse(centre, radius, radius);
    }

    // A darker band at the foot carries the prompt and the seed.
    const QRectF band(0, height * 0.78, width, height * 0.22);
    p.fillRect(band, QColor(0, 0, 0, 110));
    {
        std::lock_guard lock(g_textMutex);
        QFont font;
        font.setPixelSize(std::max(8, int(height * 0.035)));
        p.setFont(font);
        p.setPen(QColor(245, 245, 250));
        const QRectF text = band.adjusted(width * 0.04, height * 0.02, -width * 0.04, 0);
        p.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   prompt.left(400) + QStringLiteral("\nseed %1").arg(seed));
    }
    p.end();
    return image;
}

QByteArray PlaceholderImage::png(const QString& prompt, qint64 seed, int width, int height) {
    return encodePng(draw(prompt, seed, width, height));
}

QByteArray PlaceholderImage::encodePng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Qt's PNG writer turns the quality into zlib's level as (100 - quality) * 9 / 91.
    writer.setQuality(kPngQuality);
    if (!writer.write(image)) return {};
    return bytes;
}

}  // namespace standin
