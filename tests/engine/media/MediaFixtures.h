#pragma once
// Small helpers of the media tests: outcomes of tool calls as one comparable text, and real
// clips and pictures made on the spot.

#include <QColor>
#include <QSize>
#include <QString>
#include <QUrl>
#include <optional>

#include "LoopbackServer.h"  // closedPortBase
#include "engine/core/FileResult.h"

namespace kelmora::test {

// "file:<name>" or "error:<text>".
QString outcome(const FileResult& r);
// "none" or the text.
QString outcome(const std::optional<QString>& text);

// An H.264 clip of the given size and length (test pattern), with a tone when asked.
void makeClip(const QString& path, QSize size, double seconds, bool withSound = false);
// A picture: a plain background with a filled disc in the middle.
void makePicture(const QString& path, QSize size, QColor background, QColor subject);

struct ProbedClip {
    QSize size;
    double duration = 0;
    bool hasSound = false;
};
// What ffprobe reads from a clip; none when it cannot.
std::optional<ProbedClip> probeClip(const QString& path);

}  // namespace kelmora::test
