#pragma once
// Turns one logo image into application-icon files: square PNG renders (optionally clipped to
// the rounded-square icon outline), an icon-family (.icns) file built from a temporary iconset
// folder, and an icon pack of plain PNGs plus that .icns. Stateless and synchronous; two calls
// may run at once, each with its own iconset folder.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace kelmora::IconExport {

enum class Err {
    load,      // the source file cannot be read as an image
    render,    // a rounded render for the iconset cannot be produced
    iconutil,  // the .icns could not be written from the iconset
};

class Error : public std::runtime_error {
public:
    explicit Error(Err kind);
    Err kind() const { return m_kind; }

private:
    Err m_kind;
};

// A file-system failure (folder or file that cannot be made or written), with the path and the
// system's reason.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

struct IconsetEntry {
    int size = 0;
    QString fileName;
    bool operator==(const IconsetEntry&) const = default;
};

// The iconset's ten renders, in the order they are written.
const QList<IconsetEntry>& icnsMap();
// The icon pack's sizes: 1024, 512, 256, 128, 64, 48, 32, 16.
const QList<int>& packSizes();

// Corner radius of the icon outline at size S: 0.2237 S.
constexpr double cornerRadius(int size) {
    return 0.2237 * size;
}

// size x size PNG of the image stretched to the square, clipped to the rounded outline.
std::optional<QByteArray> masked(const QImage& image, int size);
// The same without the clip.
std::optional<QByteArray> resized(const QImage& image, int size);

// Renders the ten rounded sizes into "logo-<UUID>.iconset" in the temporary folder, builds the
// .icns at `destination` from it and removes the folder again, whatever happens. Throws Error or
// FileError.
void writeICNS(const QString& sourcePath, const QString& destination);

// Writes "logo-<n>.png" for each pack size into the existing folder (a size that cannot be
// rendered is skipped; a write failure throws FileError at once), then "AppIcon.icns", whose
// failure is ignored. Throws Error(Err::load) when the source is not an image. Returns the
// names of the files written, in the order written.
QStringList writePack(const QString& sourcePath, const QString& folder);

}  // namespace kelmora::IconExport
