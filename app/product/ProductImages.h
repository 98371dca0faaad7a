#pragma once
// Reading the product photos the studio is given. Qt's image readers (with the image-format
// plugins: WebP, TIFF) decode most of them; HEIC and HEIF, what phones save, are decoded with
// libheif, since Qt has no reader for them. Pure functions, callable on any thread.

#include <QImage>
#include <QSize>
#include <QString>

namespace kelmora::ProductImages {

// True for a file whose extension (any case) is "heic" or "heif".
bool isHeif(const QString& path);

// True for a regular file (or a link to one). A pipe, socket or device named like a picture
// is never opened: reading one could wait forever.
bool isRegularFile(const QString& path);

// The picture as it should be shown (orientation applied); a null image when it cannot be
// read or is not a regular file.
QImage read(const QString& path);

// The picture's pixel size without decoding it; an empty size when it cannot be read or is
// not a regular file.
QSize size(const QString& path);

}  // namespace kelmora::ProductImages
