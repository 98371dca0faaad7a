#pragma once
// Where the subject of a clip is: one still from the middle of the clip, run through the
// picture saliency finder (SmartCrop). The reframe tools keep that point in frame.
//
// The still is taken at half the clip's length, but never before 0.1 s, and at 1 s when the
// length cannot be read. It is written as a PNG with a fresh name ("rf_XXXXXX.png") to the
// user's private temporary folder, analysed there and removed again. Every problem (no
// picture, no folder, nothing that stands out) gives the centre of the frame, (0.5, 0.5).
//
// Blocking; callable on any thread.

#include <QPointF>
#include <QString>
#include <optional>

namespace kelmora::ClipSubject {

// The time in seconds the still is taken at, for a clip of that length (none: unreadable).
double frameTime(std::optional<double> duration);

// The subject's centre, normalised with the origin at the top left.
QPointF saliencyCenter(const QString& clip);
// The same, with the still written to `tempFolder` (none: nowhere to write).
QPointF saliencyCenterIn(const QString& clip, const std::optional<QString>& tempFolder);

}  // namespace kelmora::ClipSubject
