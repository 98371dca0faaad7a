#include "ProductImages.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <libheif/heif.h>

namespace kelmora::ProductImages {

namespace {

// One libheif context, freed however the read ends.
struct HeifFile {
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;

    explicit HeifFile(const QString& path) {
        if (!context) return;
        const QByteArray local = QFile::encodeName(path);
        if (heif_context_read_from_file(context, local.constData(), nullptr).code !=
            heif_error_Ok)
            return;
        if (heif_context_get_primary_image_handle(context, &handle).code != heif_error_Ok)
            handle = nullptr;
    }
    ~HeifFile() {
        if (handle) heif_image_handle_release(handle);
        if (context) heif_context_free(context);
    }
    HeifFile(const HeifFile&) = delete;
    HeifFile& operator=(const HeifFile&) = delete;
};

QImage readHeif(const QString& path) {
    HeifFile file(path);
    if (!file.handle) return {};
    heif_image* decoded = nullptr;
    // The decoder applies the file's rotation and mirroring itself.
    if (heif_decode_image(file.handle, &decoded, heif_colorspace_RGB,
                          heif_chroma_interleaved_RGBA, nullptr)
            .code != heif_error_Ok)
        return {};
    QImage out;
    int stride = 0;
    const uint8_t* plane =
        heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(decoded, heif_channel_interleaved);
    const int h = heif_image_get_height(decoded, heif_channel_interleaved);
    if (plane && w > 0 && h > 0)
        out = QImage(plane, w, h, stride, QImage::Format_RGBA8888).copy();
    heif_image_release(decoded);
    return out;
}

}  // namespace

bool isHeif(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    return ext == u"heic" || ext == u"heif";
}

QImage read(const QString& path) {
    if (path.isEmpty()) return {};
    if (isHeif(path)) return readHeif(path);
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return {};
    return image;
}

QSize size(const QString& path) {
    if (path.isEmpty()) return {};
    if (isHeif(path)) {
        HeifFile file(path);
        if (!file.handle) return {};
        const QSize s(heif_image_handle_get_width(file.handle),
                      heif_image_handle_get_height(file.handle));
        return s.isValid() && !s.isEmpty() ? s : QSize();
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize s = reader.size();
    if (!s.isValid() || s.isEmpty()) {
        // A reader that cannot tell the size without decoding.
        const QImage image = reader.read();
        return image.isNull() ? QSize() : image.size();
    }
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) s.transpose();
    return s;
}

}  // namespace kelmora::ProductImages
