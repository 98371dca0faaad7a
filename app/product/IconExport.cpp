/*
 * Turns a logo file into application-icon files. loadSource reads the picture once per export, and
 * render stretches it into a transparent square, optionally clipped to the rounded outline, and
 * encodes it as PNG bytes. writeICNS writes one rounded render per icnsMap entry into a temporary
 * folder owned by IconsetFolder, then hands the file names to IcnsWriter. writePack writes plain
 * PNGs for each pack size and then tries the .icns, swallowing any exception from that last step.
 * A failing step throws Error with the matching Err kind, and file-system failures throw
 * FileError.
 */
#include "IconExport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QUuid>

#include "IcnsWriter.h"

namespace kelmora::IconExport {

namespace {

// Error's constructor passes this text to std::runtime_error, so what() carries it. The return
// after the switch covers a value that is none of the three enumerators.
const char* describe(Err kind) {
    switch (kind) {
        case Err::load:
            return "The logo image couldn't be read.";
        case Err::render:
            return "An icon size couldn't be rendered.";
        case Err::iconutil:
            return "The icon file couldn't be written.";
    }
    return "Icon export failed.";
}

QImage loadSource(const QString& path) {
    // Only a regular file is opened: a pipe named like a picture would block the export.
    if (!QFileInfo(path).isFile()) throw Error(Err::load);
    QImageReader reader(path);
    QImage image = reader.read();
    // A null picture or one with a non-positive side counts as unreadable, so callers get a usable
    // source or Error(Err::load), never an empty image.
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) throw Error(Err::load);
    return image;
}

// Reports failure as nullopt rather than throwing. writeICNS turns that into Err::render, while
// writePack skips the size.
std::optional<QByteArray> render(const QImage& image, int size, bool clipToOutline) {
    if (image.isNull() || size <= 0) return std::nullopt;
    QImage canvas(size, size, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) return std::nullopt;
    // The canvas starts fully transparent, so whatever the clip leaves out stays transparent in
    // the PNG.
    canvas.fill(Qt::transparent);
    // Scale with area averaging first: a 1024 logo drawn straight into 16 pixels would alias.
    const QImage scaled = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull()) return std::nullopt;
    {
        QPainter p(&canvas);
        if (!p.isActive()) return std::nullopt;
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        if (clipToOutline) {
            QPainterPath outline;
            // The radius grows with the size: 0.2237 x 16 is about 3.58 pixels, and 0.2237 x 1024
            // is about 229.07.
            outline.addRoundedRect(QRectF(0, 0, size, size), cornerRadius(size),
                                   cornerRadius(size));
            p.setClipPath(outline);
        }
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.drawImage(QRectF(0, 0, size, size), scaled);
    }
    QByteArray png;
    QBuffer buffer(&png);
    // The PNG is written into `png` through the buffer. A buffer that won't open or an encode that
    // fails gives nullopt.
    if (!buffer.open(QIODevice::WriteOnly) || !canvas.save(&buffer, "PNG")) return std::nullopt;
    return png;
}

// Writes a whole file beside its destination and puts it in place only once complete, so a
// failed write never leaves a broken file where an older one was.
void writeFile(const QString& path, const QByteArray& bytes) {
    // A write that returns fewer bytes than given fails like an open or commit failure. The
    // message carries the path and QSaveFile's errorString.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw FileError(QStringLiteral("Couldn't write %1: %2").arg(path, file.errorString()));
}

// Removes the temporary iconset folder when the export ends, however it ends.
class IconsetFolder {
public:
    // Each instance picks a fresh UUID, so exports running at once never share a folder. A failed
    // mkpath throws before anything is rendered.
    IconsetFolder()
        : m_path(QDir(QDir::tempPath())
                     .filePath(
                         QStringLiteral("logo-%1.iconset")
                             .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()))) {
        if (!QDir().mkpath(m_path))
            throw FileError(QStringLiteral("Couldn't create the folder %1").arg(m_path));
    }
    // Copying is deleted below, so exactly one object removes a given folder.
    ~IconsetFolder() { QDir(m_path).removeRecursively(); }
    IconsetFolder(const IconsetFolder&) = delete;
    IconsetFolder& operator=(const IconsetFolder&) = delete;
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

}  // namespace

Error::Error(Err kind) : std::runtime_error(describe(kind)), m_kind(kind) {}

// Built once, on first call. Sizes 32, 256 and 512 each appear twice under different names, and
// each entry is rendered separately.
const QList<IconsetEntry>& icnsMap() {
    static const QList<IconsetEntry> map = {
        {16, QStringLiteral("icon_16x16.png")},    {32, QStringLiteral("icon_16x16@2x.png")},
        {32, QStringLiteral("icon_32x32.png")},    {64, QStringLiteral("icon_32x32@2x.png")},
        {128, QStringLiteral("icon_128x128.png")}, {256, QStringLiteral("icon_128x128@2x.png")},
        {256, QStringLiteral("icon_256x256.png")}, {512, QStringLiteral("icon_256x256@2x.png")},
        {512, QStringLiteral("icon_512x512.png")}, {1024, QStringLiteral("icon_512x512@2x.png")},
    };
    return map;
}

const QList<int>& packSizes() {
    // Largest first, so the list writePack returns starts with "logo-1024.png".
    static const QList<int> sizes = {1024, 512, 256, 128, 64, 48, 32, 16};
    return sizes;
}

std::optional<QByteArray> masked(const QImage& image, int size) {
    return render(image, size, true);
}

std::optional<QByteArray> resized(const QImage& image, int size) {
    return render(image, size, false);
}

void writeICNS(const QString& sourcePath, const QString& destination) {
    // The source is read before the folder is made, so an unreadable logo leaves no folder behind.
    const QImage source = loadSource(sourcePath);
    const IconsetFolder iconset;
    QList<QString> names;
    for (const IconsetEntry& entry : icnsMap()) {
        // Every size from the source itself, never from another render.
        const std::optional<QByteArray> png = masked(source, entry.size);
        // One size that can't be rendered stops the whole .icns. The folder is still removed by
        // the iconset's destructor during unwinding.
        if (!png) throw Error(Err::render);
        writeFile(QDir(iconset.path()).filePath(entry.fileName), *png);
        names.append(entry.fileName);
    }
    // `names` follows icnsMap's order, which is the order the files were written.
    if (!IcnsWriter::write(iconset.path(), names, destination)) throw Error(Err::iconutil);
}

QStringList writePack(const QString& sourcePath, const QString& folder) {
    const QImage source = loadSource(sourcePath);
    // The folder isn't created here. If it is missing, the first writeFile throws FileError.
    const QDir dir(folder);
    QStringList written;
    for (int n : packSizes()) {
        const std::optional<QByteArray> png = resized(source, n);
        if (!png) continue;
        const QString name = QStringLiteral("logo-%1.png").arg(n);
        writeFile(dir.filePath(name), *png);
        written.append(name);
    }
    try {
        const QString icns = QStringLiteral("AppIcon.icns");
        // writeICNS reads the logo again from sourcePath rather than reusing `source`. Its Error
        // or FileError is caught below.
        writeICNS(sourcePath, dir.filePath(icns));
        written.append(icns);
    } catch (const std::exception&) {
        // The pack's PNGs are the main result; an icon file that can't be made is left out.
    }
    return written;
}

}  // namespace kelmora::IconExport
