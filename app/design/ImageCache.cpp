#include "ImageCache.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include <qcoro/qcorofuture.h>

#include "HalvedPicture.h"
#include "PlainPng.h"
#include "kit/PoolsAtEnd.h"
#include "kit/WorkPool.h"

namespace kelmora {

ImageCache::ImageCache(qint64 maxBytes) {
    // QCache counts cost in whole units: kilobytes here.
    m_images.setMaxCost(qMax<qint64>(1, maxBytes / 1024));
    m_offered.setMaxCost(offeredBytes / 1024);
}

ImageCache& ImageCache::shared() {
    static ImageCache cache;
    return cache;
}

QString ImageCache::keyFor(const QString& path, int maxSide, Decoder decoder) {
    qint64 modified = 0, size = 0;
    if (path.startsWith(QLatin1Char(':'))) {
        // A picture built into the program.
        const QFileInfo info(path);
        if (!info.isFile()) return {};
        modified = info.lastModified().toMSecsSinceEpoch();
        size = info.size();
    } else {
        // The file's time as the system gives it: through QDateTime it goes through the local
        // time zone and back, which has the C library look at the zone's file again (a gallery
        // asks for a key per tile while it is being made).
        struct stat st {};
        if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 ||
            !S_ISREG(st.st_mode))
            return {};
        modified = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
        size = qint64(st.st_size);
    }
    QString key = QStringLiteral("%1\n%2\n%3\n%4")
                      .arg(QFileInfo(path).absoluteFilePath())
                      .arg(modified)
                      .arg(size)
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

std::optional<QImage> ImageCache::cached(const QString& path, int maxSide, Decoder decoder) const {
    const QString key = keyFor(path, maxSide, decoder);
    if (key.isEmpty()) return std::nullopt;
    if (const QImage* img = m_images.object(key)) return *img;
    return std::nullopt;
}

QThreadPool& ImageCache::decodePool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 2, 4));
        PoolsAtEnd::add(*p);
        return p;
    }();
    return *pool;
}

namespace {

// The picture scaled down to `target` on the calling thread. Qt's smooth scaling hands a big
// picture to the shared worker pool in pieces and waits for them, behind whatever the pool is
// busy with; halving first leaves it a picture too small for that.
// One pixel format for everything painted: fast to draw, alpha kept.
QImage paintable(QImage img) {
    if (img.format() == QImage::Format_ARGB32_Premultiplied || img.format() == QImage::Format_RGB32)
        return img;
    return img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                     : QImage::Format_RGB32);
}

// `full` scaled to fit within `maxSide` on both sides, never narrower than one pixel (a 1 × 4000
// strip would otherwise scale to no width at all and read as no picture).
QSize fitWithin(const QSize& full, int maxSide) {
    return full.scaled(maxSide, maxSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QImage shrunkPicture(QImage img, const QSize& target) {
    while (img.width() >= 2 * target.width() && img.height() >= 2 * target.height())
        img = halvedPicture(img);
    if (img.size() == target) return img;
    return img.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The picture in `path` when it is a PNG that PlainPng takes (what a generation brings), scaled
// down to `maxSide` as a file of any other kind is; null for any other file, or one PlainPng
// declines, which is then left to Qt's reader. A PNG read whole and then declined is left in
// `read`, so the reader need not read it again.
QImage plainPicture(const QString& path, int maxSide, QByteArray& read) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // The signature and the header chunk tell whether the file is one PlainPng takes.
    constexpr qint64 headerBytes = 8 + 8 + 13 + 4;
    const std::optional<QSize> size = PlainPng::size(file.peek(headerBytes));
    if (!size) return {};
    read = file.readAll();
    QImage picture(*size, QImage::Format_RGB32);
    if (picture.isNull() || !PlainPng::decode(read, picture)) return {};
    if (maxSide > 0 && qMax(size->width(), size->height()) > maxSide)
        picture = shrunkPicture(std::move(picture), fitWithin(*size, maxSide));
    return picture;
}

}  // namespace

QImage ImageCache::decode(const QString& path, int maxSide) {
    QByteArray read;
    if (QImage plain = plainPicture(path, maxSide, read); !plain.isNull()) return plain;
    QBuffer buffer(&read);
    QImageReader reader;
    if (!read.isEmpty() && buffer.open(QIODevice::ReadOnly)) {
        reader.setDevice(&buffer);
        reader.setFormat("png");
    } else {
        reader.setFileName(path);
    }
    reader.setAutoTransform(true);
    // Refuse absurd sizes before allocating anything.
    reader.setAllocationLimit(1024);
    std::optional<QSize> target;
    if (maxSide > 0) {
        const QSize full = reader.size();
        if (full.isValid() && qMax(full.width(), full.height()) > maxSide) {
            target = fitWithin(full, maxSide);
            // A reader that decodes straight to a smaller size (JPEG) does so.
            if (reader.supportsOption(QImageIOHandler::ScaledSize)) {
                reader.setScaledSize(*target);
                target.reset();
            }
        }
    }
    QImage img = reader.read();
    if (img.isNull()) return {};
    img = paintable(std::move(img));
    // Turned upright already: a quarter turn swaps the sides the header gave.
    if (target && (img.width() < img.height()) != (target->width() < target->height()))
        target->transpose();
    if (target && img.size() != *target) img = shrunkPicture(std::move(img), *target);
    return img;
}

namespace {

// What decode gives for a PNG holding the opaque `picture`, scaled down to the size asked as
// decode scales it (a PNG tagged with a colour space is scaled by Qt's reader, to within its
// rounding).
QImage fromOffered(QImage picture, int maxSide) {
    picture = paintable(std::move(picture));
    if (maxSide > 0 && qMax(picture.width(), picture.height()) > maxSide) {
        const QSize target = fitWithin(picture.size(), maxSide);
        picture = shrunkPicture(std::move(picture), target);
    }
    return picture;
}

}  // namespace

void ImageCache::offer(const QString& path, const QImage& picture) {
    const QString key = keyFor(path, 0, &decode);
    // A translucent one is left to the reader, which scales its colours apart from its alpha.
    if (key.isEmpty() || picture.isNull() || picture.hasAlphaChannel()) return;
    m_offered.insert(key, new QImage(picture), qMax<qint64>(1, picture.sizeInBytes() / 1024));
}

QCoro::Task<QImage> ImageCache::load(QString path, int maxSide, Decoder decoder,
                                     QThreadPool* pool) {
    if (!pool) pool = &decodePool();
    const QString key = keyFor(path, maxSide, decoder);
    if (key.isEmpty()) co_return QImage();
    if (const QImage* img = m_images.object(key)) co_return *img;

    // Two views asking for the same file at once share one decode.
    QFuture<QImage> future = m_inFlight.value(key);
    if (!future.isValid()) {
        const QImage* offered =
            decoder == &decode ? m_offered.object(keyFor(path, 0, decoder)) : nullptr;
        if (offered) {
            // The picture written to this very file is still in memory: no need to read it.
            future = QtConcurrent::run(pool, [picture = *offered, maxSide] {
                // A busy machine delays the pictures a little rather than the window's
                // response to the user.
                giveWayToTheWindow();
                return fromOffered(picture, maxSide);
            });
        } else {
            ++m_decodes;
            future = QtConcurrent::run(pool, [path, maxSide, decoder] {
                giveWayToTheWindow();
                return decoder(path, maxSide);
            });
        }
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
    m_offered.clear();
}

}  // namespace kelmora
