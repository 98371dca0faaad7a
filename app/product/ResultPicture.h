#pragma once
// A result's picture in the product studio's grid: what LocalImage draws (the picture fitted in
// its rounded frame, or the placeholder), kept as drawn at the widget's size. Every new result
// moves each tile one place along the grid; a moved tile then copies what it kept instead of
// scaling its picture again, and draws it a band of rows at a time, so the raster engine never
// hands the drawing to its helper threads (which may be busy with a batch's pictures).
//
// Its aspect mode and corner radius are set before it first shows, and stay.

#include <QImage>
#include <QList>

#include "app/design/LocalImage.h"

namespace kelmora {

class ResultPicture : public LocalImage {
    Q_OBJECT
public:
    using LocalImage::LocalImage;

    // How many times the picture has been drawn afresh (another picture, size or pixel ratio).
    int drawings() const { return m_drawings; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct Drawn {
        QImage pixels;
        qint64 image = 0;  // the cache key of the image drawn (0: the placeholder)
    };
    // The latest drawings first: the grid's columns differ in width by a pixel, so a tile
    // moving along the grid takes one of two widths by turns.
    QList<Drawn> m_drawn;
    int m_drawings = 0;
};

}  // namespace kelmora
