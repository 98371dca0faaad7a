#pragma once
// Shared by the on-device vision tests: fixture files in a temporary folder and measures of a
// mask against the known subject.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "SyntheticImages.h"

namespace kelmora::test {

// Pixels (of a mask or an alpha channel) that count as subject: at least half covered.
inline bool covered(int value) {
    return value >= 128;
}

inline int maskValue(const QImage& mask, int x, int y) {
    return mask.format() == QImage::Format_Grayscale8 ? mask.constScanLine(y)[x]
                                                      : qAlpha(mask.pixel(x, y));
}

// Intersection over union of a mask (greyscale, or an image's alpha) against the truth.
inline double iou(const QImage& mask, const QImage& truth) {
    qint64 both = 0, either = 0;
    for (int y = 0; y < truth.height(); ++y)
        for (int x = 0; x < truth.width(); ++x) {
            const bool m = covered(maskValue(mask, x, y));
            const bool t = truth.constScanLine(y)[x] >= 128;
            both += m && t;
            either += m || t;
        }
    return either ? double(both) / double(either) : 1.0;
}

// The share of one disc's pixels that the mask covers.
inline double discKept(const QImage& mask, const Disc& d) {
    qint64 in = 0, kept = 0;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            if (std::hypot(x + 0.5 - d.centre.x(), y + 0.5 - d.centre.y()) < d.radius) {
                ++in;
                kept += covered(maskValue(mask, x, y));
            }
    return in ? double(kept) / double(in) : 0.0;
}

// A folder standing in for a project, with pictures saved into it.
class FixtureFolder {
public:
    FixtureFolder() { EXPECT_TRUE(m_dir.isValid()); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    QString save(const QString& name, const QImage& image) const {
        const QString p = filePath(name);
        EXPECT_TRUE(image.save(p, "PNG")) << qPrintable(p);
        return p;
    }
    QString write(const QString& name, const QByteArray& bytes) const {
        const QString p = filePath(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    }
    QStringList files() const { return QDir(path()).entryList(QDir::Files, QDir::Name); }

private:
    QTemporaryDir m_dir;
};

inline QImage flatImage(int w, int h, QColor colour = QColor(120, 130, 140)) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

}  // namespace kelmora::test
