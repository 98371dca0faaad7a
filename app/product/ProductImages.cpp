/*
 * Reads product photos into a QImage, or reads just their pixel size. Files named .heic or .heif
 * go to libheif, whose functions are looked up at run time; everything else goes to QImageReader
 * with orientation applied. heif() binds the libheif functions once, on first use. HeifFile owns
 * the context and primary-image handle for one file and releases them in its destructor. readHeif
 * decodes that handle to RGBA and copies the pixels out. Both public readers refuse anything that
 * isn't a regular file and report failure as a null image or an empty size.
 */
#include "ProductImages.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <libheif/heif.h>

#include "kit/OnDemandLibrary.h"

namespace kelmora::ProductImages {

namespace {

// libheif (and its decoders) is loaded when the first HEIC or HEIF photo is read, not at every
// start-up.
struct Heif {
    // Each pointer takes its exact type from libheif's own declaration and stays null until bound.
    decltype(&heif_context_alloc) contextAlloc = nullptr;
    decltype(&heif_context_free) contextFree = nullptr;
    decltype(&heif_context_read_from_file) readFromFile = nullptr;
    decltype(&heif_context_get_primary_image_handle) primaryImageHandle = nullptr;
    decltype(&heif_image_handle_release) handleRelease = nullptr;
    decltype(&heif_image_handle_get_width) handleWidth = nullptr;
    decltype(&heif_image_handle_get_height) handleHeight = nullptr;
    decltype(&heif_decode_image) decodeImage = nullptr;
    decltype(&heif_image_get_plane_readonly) planeReadonly = nullptr;
    decltype(&heif_image_get_width) imageWidth = nullptr;
    decltype(&heif_image_get_height) imageHeight = nullptr;
    decltype(&heif_image_release) imageRelease = nullptr;
};

// The functions, or nullptr when the library or one of them is missing.
const Heif* heif() {
    // A function-local static is initialised once, even when the first calls come from several
    // threads. A failed lookup is never retried, so nullptr stays the answer for the life of the
    // process.
    static const Heif* const ready = []() -> const Heif* {
        // The library and the table are static, so the pointer handed out stays valid after the
        // lambda returns.
        static OnDemandLibrary library(QByteArrayLiteral(KELMORA_LIBHEIF));
        static Heif f;
        // The && chain stops at the first function that can't be bound; one missing function
        // disables HEIF reading altogether.
        const bool all = library.bind(f.contextAlloc, "heif_context_alloc") &&
                         library.bind(f.contextFree, "heif_context_free") &&
                         library.bind(f.readFromFile, "heif_context_read_from_file") &&
                         library.bind(f.primaryImageHandle,
                                      "heif_context_get_primary_image_handle") &&
                         library.bind(f.handleRelease, "heif_image_handle_release") &&
                         library.bind(f.handleWidth, "heif_image_handle_get_width") &&
                         library.bind(f.handleHeight, "heif_image_handle_get_height") &&
                         library.bind(f.decodeImage, "heif_decode_image") &&
                         library.bind(f.planeReadonly, "heif_image_get_plane_readonly") &&
                         library.bind(f.imageWidth, "heif_image_get_width") &&
                         library.bind(f.imageHeight, "heif_image_get_height") &&
                         library.bind(f.imageRelease, "heif_image_release");
        return all ? &f : nullptr;
    }();
    return ready;
}

// One libheif context, freed however the read ends.
// `lib` is null when libheif cannot be loaded: then nothing is read.
struct HeifFile {
    const Heif* lib = heif();
    // Members are initialised in declaration order, so `lib` is set before the context is
    // allocated. A null context leaves the constructor with nothing read.
    heif_context* context = lib ? lib->contextAlloc() : nullptr;
    heif_image_handle* handle = nullptr;

    explicit HeifFile(const QString& path) {
        if (!context) return;
        // libheif takes a char path, so the name is converted with QFile::encodeName, the local
        // file-system encoding.
        const QByteArray local = QFile::encodeName(path);
        if (lib->readFromFile(context, local.constData(), nullptr).code != heif_error_Ok) return;
        // On any error the handle stays null, which callers take as "unreadable".
        if (lib->primaryImageHandle(context, &handle).code != heif_error_Ok) handle = nullptr;
    }
    ~HeifFile() {
        // The handle is released before the context it came from.
        if (handle) lib->handleRelease(handle);
        if (context) lib->contextFree(context);
    }
    // Copying is deleted because two copies would release the same handle and context twice.
    HeifFile(const HeifFile&) = delete;
    HeifFile& operator=(const HeifFile&) = delete;
};

QImage readHeif(const QString& path) {
    HeifFile file(path);
    if (!file.handle) return {};
    heif_image* decoded = nullptr;
    // The decoder applies the file's rotation and mirroring itself.
    const Heif* lib = file.lib;
    // The nullptr options leave decoding to libheif's defaults, and the image comes back as one
    // interleaved RGBA plane.
    if (lib->decodeImage(file.handle, &decoded, heif_colorspace_RGB,
                         heif_chroma_interleaved_RGBA, nullptr)
            .code != heif_error_Ok)
        return {};
    QImage out;
    int stride = 0;
    // The stride comes from libheif because rows may be wider than w x 4 bytes.
    const uint8_t* plane = lib->planeReadonly(decoded, heif_channel_interleaved, &stride);
    const int w = lib->imageWidth(decoded, heif_channel_interleaved);
    const int h = lib->imageHeight(decoded, heif_channel_interleaved);
    if (plane && w > 0 && h > 0)
        out = QImage(plane, w, h, stride, QImage::Format_RGBA8888).copy();
    lib->imageRelease(decoded);
    return out;
}

}  // namespace

bool isHeif(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    // The suffix is lowered first, so "shot.HEIC" counts too.
    return ext == u"heic" || ext == u"heif";
}

bool isRegularFile(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QImage read(const QString& path) {
    if (!isRegularFile(path)) return {};
    if (isHeif(path)) return readHeif(path);
    QImageReader reader(path);
    // Auto-transform applies the orientation stored in the file, so the pixels come out as the
    // photo should be shown.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return {};
    return image;
}

QSize size(const QString& path) {
    if (!isRegularFile(path)) return {};
    if (isHeif(path)) {
        HeifFile file(path);
        if (!file.handle) return {};
        const QSize s(file.lib->handleWidth(file.handle), file.lib->handleHeight(file.handle));
        // A zero or negative dimension becomes an empty QSize, matching the other failures.
        return s.isValid() && !s.isEmpty() ? s : QSize();
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // reader.size() normally comes from the file's header and is the size as stored, before any
    // orientation.
    QSize s = reader.size();
    if (!s.isValid() || s.isEmpty()) {
        // A reader that cannot tell the size without decoding.
        const QImage image = reader.read();
        // This image was read with auto-transform on, so its size is already oriented.
        return image.isNull() ? QSize() : image.size();
    }
    // TransformationRotate90 is also a bit of Rotate270, so both quarter turns swap the sides: a
    // 4000x3000 photo stored turned shows as 3000x4000.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) s.transpose();
    return s;
}

}  // namespace kelmora::ProductImages
