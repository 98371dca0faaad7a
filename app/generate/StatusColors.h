#pragma once
// The system's own status colours that the generation controls use beside the DT tokens: the
// orange of warnings (why Generate is off, a LoRA that does not fit, the "local only" badge)
// and the red of the NSFW marks.

#include <QColor>

namespace kelmora::StatusColors {

inline const QColor orange = QColor(255, 159, 10);
inline const QColor red = QColor(255, 69, 58);

}  // namespace kelmora::StatusColors
