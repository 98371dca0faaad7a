#pragma once
// Decoded images of local files, shared by every thumbnail and preview. Files are decoded on a
// worker pool of their own (decodePool), never on the main thread, optionally straight to a
// smaller size (a thumbnail needs no 4K bitmap), and kept in memory by path, modification time,
// file size and decode size: a file rewritten on disk is decoded afresh on its next request, an
// unchanged one is served from memory. A file that cannot be read gives a null image and is not
// remembered, so it is tried again once it appears.
//
// Used on the main thread only.

#include <QCache>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

class QThreadPool;

namespace kelmora {

class ImageCache {
public:
    // Keeps at most `maxBytes` of decoded pixels.
    explicit ImageCache(qint64 maxBytes = 384ll * 1024 * 1024);

    // The cache every LocalImage uses unless given its own.
    static ImageCache& shared();

    // How a file becomes a picture at most `maxSide` pixels on its longer side (0 = full size),
    // blocking; a null image when it cannot. Each decoder's pictures are kept apart (a video
    // clip's poster frame is not the image decoder's).
    using Decoder = QImage (*)(const QString& path, int maxSide);

    // The image if this exact version of the file is already decoded at that size.
    std::optional<QImage> cached(const QString& path, int maxSide = 0,
                                 Decoder decoder = &decode) const;

    // Decodes the file (at most `maxSide` pixels on its longer side, 0 = full size) off the main
    // thread, on `pool` (decodePool() when none), or returns the remembered copy. A missing or
    // unreadable file gives a null image.
    QCoro::Task<QImage> load(QString path, int maxSide = 0, Decoder decoder = &decode,
                             QThreadPool* pool = nullptr);

    // The blocking image decode the worker pool runs.
    static QImage decode(const QString& path, int maxSide);

    // Where the decodes run: a few threads apart from Qt's shared pool, whose threads the
    // raster engine borrows while it paints (big fills, scaling) and waits for; a decode taking
    // one of them would hold up the window's paint.
    static QThreadPool& decodePool();

    // The decode size to ask for when an image is shown at `pixels` device pixels: rounded up to
    // the next power of two (at least 256), so small size changes reuse one decoded copy.
    static int bucketFor(int pixels);

    // An opaque picture just written to `path` as its exact pixels (a PNG), still in memory: the
    // next loads of that version of the file make their copies from it, on the decode pool as
    // ever, instead of reading the file back (the same pixels at full size, at most one level
    // apart when scaled). The newest offers are kept, up to offeredBytes. A translucent picture
    // is not taken.
    void offer(const QString& path, const QImage& picture);
    static constexpr qint64 offeredBytes = 64ll * 1024 * 1024;

    void clear();
    int count() const { return m_images.count(); }
    // Files actually read (not served from memory or from an offered picture): lets tests see
    // the cache at work.
    int decodeCount() const { return m_decodes; }

private:
    // "" when the file does not exist.
    static QString keyFor(const QString& path, int maxSide, Decoder decoder);

    QCache<QString, QImage> m_images;
    QCache<QString, QImage> m_offered;
    QHash<QString, QFuture<QImage>> m_inFlight;
    int m_decodes = 0;
};

}  // namespace kelmora
