#pragma once
// Writes an icon-family (.icns) container from the PNG renders of an iconset folder. Each PNG is
// stored as it is, under the element type that stands for its size and scale.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace kelmora {

class IcnsWriter {
public:
    struct Element {
        QByteArray type;  // four characters, e.g. "ic10"
        QByteArray data;  // PNG bytes
    };

    // The element type for an iconset file name ("icon_512x512@2x.png" -> "ic10"); nothing for a
    // name the format has no slot for.
    static std::optional<QByteArray> typeFor(const QString& iconsetFileName);

    // The container: "icns", the total length, then each element as type, length (header
    // included) and data; lengths are big-endian 32-bit.
    static QByteArray assemble(const QList<Element>& elements);

    // Reads the named files from the iconset folder in order and writes the container to
    // `destination` atomically. False when a file is missing, unreadable, has no slot, or the
    // destination cannot be written; the destination is then left as it was.
    static bool write(const QString& iconsetDir, const QList<QString>& fileNames,
                      const QString& destination);
};

}  // namespace kelmora
