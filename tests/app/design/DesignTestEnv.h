#pragma once
// Shared set-up of the visual kit's tests: the studio's fonts and look, once per program, and a
// small helper to photograph a widget offscreen.

#include <QApplication>
#include <QImage>
#include <QWidget>

#include "app/design/Theme.h"

namespace kelmora::test {

inline void applyStudioLook() {
    static bool done = false;
    if (done) return;
    done = true;
    Theme::apply(*qApp);
}

// The widget as painted, at one device pixel per pixel.
inline QImage snapshot(QWidget* w) {
    QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    // Only the widget and its children: no window background behind it.
    w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img.convertToFormat(QImage::Format_ARGB32);
}

// The widget painted over a solid background, as it would sit in the window.
inline QImage snapshotOn(QWidget* w, const QColor& background) {
    QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(background);
    w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img.convertToFormat(QImage::Format_ARGB32);
}

// Pixels whose colour is close to `c` (each channel within `tolerance`, alpha ignored).
inline int countNear(const QImage& img, QColor c, int tolerance = 24) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (p.alpha() > 40 && qAbs(p.red() - c.red()) <= tolerance &&
                qAbs(p.green() - c.green()) <= tolerance && qAbs(p.blue() - c.blue()) <= tolerance)
                ++n;
        }
    return n;
}

}  // namespace kelmora::test
