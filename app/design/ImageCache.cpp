#include "ImageCache.h"

#include <QFileInfo>
#include <QImageReader>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace kelmora {

namespace {

// Decodes run on a pool of their own. The global pool is where Qt's raster engine hands out
// parts of a large fill or image draw on the window's thread, which then waits for them: behind
// a queue of decodes (a screen of video stills, a grid of thumbnails) the window's painting
// would stall for as long as the queue takes.
QThreadPool& imageCacheDecodePool() {
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(QThread::idealThreadCount());
        return true;
    }();
    (void)sized;
    return pool;
}

}  // namespace

ImageCache::ImageCache(qint64 maxBytes) {
    // QCache counts cost in whole units: kilobytes here.
    m_images.setMaxCost(qMax<qint64>(1, maxBytes / 1024));
}

ImageCache& ImageCache::shared() {
    static ImageCache cache;
    return cache;
}

QString ImageCache::keyFor(const QString& path, int maxSide, Decoder decoder) {
    const QFileInfo info(path);
    if (!info.isFile()) return {};
    QString key = QStringLiteral("%1\n%2\n%3\n%4")
                      .arg(info.absoluteFilePath())
                      .arg(info.lastModified().toMSecsSinceEpoch())
                      .arg(info.size())
                      .arg(maxSide);
    if (decoder != &decode)
        key += QLatin1Char('\n') + QString::number(reinterpret_cast<quintptr>(decoder), 16);
    return key;
}

int ImageCache::bucketFor(int pixels) {
    int side = 256;
    while (side < pixels && side < (1 << 14)) side *= 2;
    return side;
}

std::optional<QImage> ImageCache::cached(const QString& path, int maxSide,
                                         Decoder decoder) const {
    const QString key = keyFor(path, maxSide, decoder);
    if (key.isEmpty()) return std::nullopt;
    if (const QImage* img = m_images.object(key)) return *img;
    return std::nullopt;
}

QImage ImageCache::decode(const QString& path, int maxSide) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // Refuse absurd sizes before allocating anything.
    reader.setAllocationLimit(1024);
    if (maxSide > 0) {
        const QSize full = reader.size();
        if (full.isValid() && qMax(full.width(), full.height()) > maxSide)
            reader.setScaledSize(full.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    }
    QImage img = reader.read();
    if (img.isNull()) return {};
    // One pixel format for everything painted: fast to draw, alpha kept.
    if (img.format() != QImage::Format_ARGB32_Premultiplied && img.format() != QImage::Format_RGB32)
        img = img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                        : QImage::Format_RGB32);
    return img;
}

QCoro::Task<QImage> ImageCache::load(QString path, int maxSide, Decoder decoder) {
    const QString key = keyFor(path, maxSide, decoder);
    if (key.isEmpty()) co_return QImage();
    if (const QImage* img = m_images.object(key)) co_return *img;

    // Two views asking for the same file at once share one decode.
    QFuture<QImage> future = m_inFlight.value(key);
    if (!future.isValid()) {
        ++m_decodes;
        future = QtConcurrent::run(&imageCacheDecodePool(),
                                   [path, maxSide, decoder] { return decoder(path, maxSide); });
        m_inFlight.insert(key, future);
    }
    const QImage img = co_await future;
    m_inFlight.remove(key);
    if (!img.isNull() && !m_images.contains(key))
        m_images.insert(key, new QImage(img), qMax<qint64>(1, img.sizeInBytes() / 1024));
    co_return img;
}

void ImageCache::clear() {
    m_images.clear();
}

}  // namespace kelmora
