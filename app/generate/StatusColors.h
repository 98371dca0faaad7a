#pragma once
// The system's own status colour that the generation controls use beside the DT tokens: the red
// of the NSFW marks (their warnings are DT::orange).

#include <QColor>

namespace kelmora::StatusColors {

inline const QColor red = QColor(255, 69, 58);

}  // namespace kelmora::StatusColors
