#pragma once
// One exact frame of a video file (the frame showing at a given time, not the nearest key
// frame), upright as the file asks to be shown, for an AI edit's start frame. Read with
// VideoFrames; no widgets.
//
//     const auto png = TimelineFrameGrab::extract(clipPath, 2.5);   // none: no frame or no file

#include <QImage>
#include <QString>
#include <optional>

namespace kelmora::TimelineFrameGrab {

// The frame showing at `seconds` (rounded to 1/600 s); a time before the first frame gives the
// first frame, a time past the end the last. A null image when the file has no readable
// picture.
QImage frameAt(const QString& path, double seconds);

// The frame as a PNG "tl_edit_<UUID>.png" in the user's private temporary folder, readable by
// the user only; its path, or none when no frame could be read or the file could not be
// written (nothing is left behind then). `folder` overrides the private folder (tests).
std::optional<QString> extract(const QString& path, double seconds,
                               const std::optional<QString>& folder = std::nullopt);

}  // namespace kelmora::TimelineFrameGrab
