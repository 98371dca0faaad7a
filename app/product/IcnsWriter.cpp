/*
 * Builds an icon container in memory from named PNG files and saves it in one step. write maps
 * each name to its element type with typeFor, reads the bytes, checks that every length fits 32
 * bits, then hands the elements to assemble and writes the result through a save file.
 */
#include "IcnsWriter.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QtEndian>
#include <limits>

namespace kelmora {

namespace {
void appendBigEndian(QByteArray& out, quint32 value) {
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}
}  // namespace

std::optional<QByteArray> IcnsWriter::typeFor(const QString& iconsetFileName) {
    // Built once on first call; a name not in the table yields nothing.
    static const QHash<QString, QByteArray> types = {
        {QStringLiteral("icon_16x16.png"), QByteArrayLiteral("icp4")},
        {QStringLiteral("icon_16x16@2x.png"), QByteArrayLiteral("ic11")},
        {QStringLiteral("icon_32x32.png"), QByteArrayLiteral("icp5")},
        {QStringLiteral("icon_32x32@2x.png"), QByteArrayLiteral("ic12")},
        {QStringLiteral("icon_128x128.png"), QByteArrayLiteral("ic07")},
        {QStringLiteral("icon_128x128@2x.png"), QByteArrayLiteral("ic13")},
        {QStringLiteral("icon_256x256.png"), QByteArrayLiteral("ic08")},
        {QStringLiteral("icon_256x256@2x.png"), QByteArrayLiteral("ic14")},
        {QStringLiteral("icon_512x512.png"), QByteArrayLiteral("ic09")},
        {QStringLiteral("icon_512x512@2x.png"), QByteArrayLiteral("ic10")},
    };
    auto it = types.constFind(iconsetFileName);
    if (it == types.constEnd()) return std::nullopt;
    return *it;
}

QByteArray IcnsWriter::assemble(const QList<Element>& elements) {
    QByteArray body;
    for (const Element& e : elements) {
        // Every type takes exactly 4 bytes, cut or padded with spaces.
        body.append(e.type.left(4).leftJustified(4, ' '));
        appendBigEndian(body, quint32(8 + e.data.size()));
        body.append(e.data);
    }
    QByteArray out("icns");
    // Each length counts its own 8-byte header: one 100-byte PNG gives an element length of 108
    // and a file length of 116; no elements give a bare 8-byte file.
    appendBigEndian(out, quint32(8 + body.size()));
    out.append(body);
    return out;
}

bool IcnsWriter::write(const QString& iconsetDir, const QList<QString>& fileNames,
                       const QString& destination) {
    QList<Element> elements;
    // Mirrors the lengths assemble will write, so overflow is caught before any bytes are built.
    qint64 total = 8;
    for (const QString& name : fileNames) {
        const std::optional<QByteArray> type = typeFor(name);
        if (!type) return false;
        QFile file(QDir(iconsetDir).filePath(name));
        if (!file.open(QIODevice::ReadOnly)) return false;
        QByteArray data = file.readAll();
        if (file.error() != QFileDevice::NoError || data.isEmpty()) return false;
        total += 8 + data.size();
        elements.append({*type, std::move(data)});
    }
    // Every length in the container is a 32-bit field.
    if (total > qint64(std::numeric_limits<quint32>::max())) return false;

    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = assemble(elements);
    if (out.write(bytes) != bytes.size()) {
        // Cancelling discards the partial file, so the destination keeps its old content.
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

}  // namespace kelmora
