#pragma once
// The character studio's fixed outfit and pose tables, in picker order. Built once on first use.

#include <QList>

#include "StyleOption.h"

namespace kelmora {

const QList<StyleOption>& OUTFIT_PRESETS();  // 24 rows
const QList<StyleOption>& POSE_PRESETS();    // 14 rows

}  // namespace kelmora
