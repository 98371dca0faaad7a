#pragma once
// Social-format crops centred on what a picture is about. The centre comes from a saliency map
// (OpenCV): the regions that stand out, their bounding boxes joined; (0.5, 0.5) when nothing
// stands out. The crop is the largest region of the target's aspect ratio around that centre,
// kept inside the picture, scaled to the exact target size, with an optional brand logo
// stamped into a corner.
//
// Pure functions, callable on any thread; callers run them on the worker pool.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <optional>

#include "kit/Hash.h"

namespace kelmora {

class SmartCrop {
public:
    SmartCrop() = delete;

    // One output format. Equal only when every field is, the id included.
    struct Preset {
        QUuid id;
        QString label;
        int w = 0;
        int h = 0;
        bool operator==(const Preset&) const = default;
    };

    // The four formats, in menu order. Built once on first use; the ids are new at every
    // launch.
    static const QList<Preset>& presets();

    // The centre of the picture's salient region, normalised with the origin at the top left
    // (x 0 at the left edge to 1 at the right, y 0 at the top to 1 at the bottom);
    // (0.5, 0.5) when nothing stands out or the file cannot be read.
    static QPointF saliencyCenter(const QString& path);
    static QPointF saliencyCenter(const QImage& image);

    // The region of a picture of size `image` that becomes a targetW × targetH output: the
    // full width (or, for a picture too short for that, the full height) at the target's
    // aspect ratio, centred on `centre` (normalised, top-left origin) and kept inside the
    // picture.
    static QRectF cropRect(const QSizeF& image, int targetW, int targetH, const QPointF& centre);

    // Where a logo of size `logo` sits on a targetW × targetH output (top-left origin): a
    // tenth of the output's height tall, aspect kept, 3 % of the output's width from the two
    // nearest edges. "tl", "tr" and "bl" name those corners; anything else is bottom right.
    static QRectF logoRect(const QSizeF& logo, int targetW, int targetH, const QString& corner);

    // The social image: the crop around `centre`, scaled to targetW × targetH, with `logo`
    // (when not null) drawn over it. Nothing for a null picture or a size that cannot be made.
    static std::optional<QImage> render(const QImage& image, int targetW, int targetH,
                                        const QPointF& centre, const QImage& logo,
                                        const QString& corner);

    // PNG of the social image of a file. The logo is read from `logoPath` when it is given
    // and not empty; a logo that cannot be read is left out. Nothing when the picture cannot
    // be read or rendered.
    static std::optional<QByteArray> exportPNG(const QString& path, int targetW, int targetH,
                                               const std::optional<QString>& logoPath,
                                               const QString& corner);

    // The logo at `logoPath` (empty or unreadable: a null image).
    static QImage loadLogo(const std::optional<QString>& logoPath);

    // Saliency is searched at most this size (longer side, pixels).
    static constexpr int kWorkingSide = 320;
};

size_t qHash(const SmartCrop::Preset& v, size_t seed = 0);

}  // namespace kelmora
