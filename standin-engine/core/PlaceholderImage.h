#pragma once
// The stand-in's "render": a picture drawn from the prompt and seed, so the same request gives
// the same pixels and different seeds give visibly different images. It shows the prompt and
// seed, so a user who runs the stand-in as the engine sees what was asked.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace standin {

class PlaceholderImage {
public:
    static QImage draw(const QString& prompt, qint64 seed, int width, int height);
    // PNG bytes of draw(); empty when encoding failed.
    static QByteArray png(const QString& prompt, qint64 seed, int width, int height);
    // A PNG of `image` at zlib's fastest level: the default level spends most of a generation
    // compressing a picture nobody keeps for its size.
    static QByteArray encodePng(const QImage& image);
};

}  // namespace standin
