#pragma once
// The subject search of the on-device cut-out; see BackgroundRemoval for what counts as a
// subject.

#include <QImage>
#include <optional>

namespace kelmora::vision {

// The subject's coverage at the picture's size (Grayscale8), searched on a copy reduced to
// `workingSide`; nothing when there is no subject or OpenCV fails.
std::optional<QImage> subjectMask(const QImage& image, int workingSide);

}  // namespace kelmora::vision
