#pragma once
// The labelled cut-out scenes in tests/data/cutout (drawn by tools/cutout-scenes, redrawn with
// scripts/make-cutout-scenes) and the real photographs in tests/data/cutout-photos (outlined by
// hand as polygons): each picture with its truth mask, or none when the picture shows no
// subject, and the measure of a found mask against the truth.

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QList>
#include <QString>
#include <QTextStream>
#include <optional>

namespace kelmora::test {

struct CutoutScene {
    QString name;
    QString about;
    QString picturePath;
    QImage truth;  // Grayscale8, 255 on the subject; null for a scene without a subject
    bool hasSubject() const { return !truth.isNull(); }
};

inline QString cutoutScenesDir() {
    return QStringLiteral(KELMORA_TEST_DATA_DIR "/cutout");
}

// Every scene of the set, in the index's order; empty when the set cannot be read.
inline QList<CutoutScene> cutoutScenes() {
    QList<CutoutScene> out;
    QFile index(cutoutScenesDir() + "/index.txt");
    if (!index.open(QIODevice::ReadOnly | QIODevice::Text)) return out;
    QTextStream in(&index);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        const QStringList parts = line.split(' ');
        if (parts.size() < 2) continue;
        CutoutScene s{parts[0], parts.mid(2).join(' '), cutoutScenesDir() + "/" + parts[0] + ".jpg",
                      QImage()};
        if (parts[1] == "subject")
            s.truth = QImage(cutoutScenesDir() + "/" + parts[0] + "_mask.png")
                          .convertToFormat(QImage::Format_Grayscale8);
        out.append(s);
    }
    return out;
}

inline QString cutoutPhotosDir() {
    return QStringLiteral(KELMORA_TEST_DATA_DIR "/cutout-photos");
}

// A truth mask drawn from a polygon file: one polygon a line, "x,y" points in the picture's
// pixels separated by spaces. Null when the file cannot be read or holds no polygon.
inline QImage polygonMask(const QString& path, const QSize& size) {
    QFile file(path);
    if (size.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QImage mask(size, QImage::Format_Grayscale8);
    mask.fill(0);
    QPainter painter(&mask);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255));
    bool any = false;
    QTextStream in(&file);
    while (!in.atEnd()) {
        QPolygonF polygon;
        for (const QString& point : in.readLine().split(' ', Qt::SkipEmptyParts)) {
            const QStringList xy = point.split(',');
            if (xy.size() == 2) polygon << QPointF(xy[0].toDouble() + 0.5, xy[1].toDouble() + 0.5);
        }
        if (polygon.size() < 3) continue;
        painter.drawPolygon(polygon);
        any = true;
    }
    painter.end();
    return any ? mask : QImage();
}

// Every real photograph of the set, in the index's order; empty when the set cannot be read.
inline QList<CutoutScene> cutoutPhotos() {
    QList<CutoutScene> out;
    QFile index(cutoutPhotosDir() + "/index.txt");
    if (!index.open(QIODevice::ReadOnly | QIODevice::Text)) return out;
    QTextStream in(&index);
    while (!in.atEnd()) {
        const QStringList parts = in.readLine().trimmed().split(' ');
        if (parts.size() < 2) continue;
        CutoutScene s{parts[0], parts.mid(2).join(' '), cutoutPhotosDir() + "/" + parts[0] + ".jpg",
                      QImage()};
        if (parts[1] == "subject")
            s.truth = polygonMask(cutoutPhotosDir() + "/" + parts[0] + ".poly",
                                  QImage(s.picturePath).size());
        out.append(s);
    }
    return out;
}

inline std::optional<CutoutScene> cutoutPhoto(const QString& name) {
    for (const CutoutScene& s : cutoutPhotos())
        if (s.name == name) return s;
    return std::nullopt;
}

inline std::optional<CutoutScene> cutoutScene(const QString& name) {
    for (const CutoutScene& s : cutoutScenes())
        if (s.name == name) return s;
    return std::nullopt;
}

// Intersection over union of a greyscale mask (covered from 128 up) against a scene's truth.
inline double maskIoU(const QImage& mask, const QImage& truth) {
    if (mask.size() != truth.size()) return 0.0;
    const QImage m = mask.convertToFormat(QImage::Format_Grayscale8);
    qint64 both = 0, either = 0;
    for (int y = 0; y < truth.height(); ++y) {
        const uchar* a = m.constScanLine(y);
        const uchar* t = truth.constScanLine(y);
        for (int x = 0; x < truth.width(); ++x) {
            const bool in = a[x] >= 128, tr = t[x] >= 128;
            both += in && tr;
            either += in || tr;
        }
    }
    return either ? double(both) / double(either) : 1.0;
}

}  // namespace kelmora::test
