#pragma once
// What the image information card says about an image, without widgets: its parameter rows.

#include <QList>
#include <QString>

#include "kit/GenerationStore.h"

namespace kelmora::ImageInfo {

struct Row {
    QString label;
    QString value;
    bool operator==(const Row&) const = default;
};

// "Model", "Size", "Seed", "Steps" (when stored), "Guidance" (when stored, one decimal) and
// "Time" (whole seconds, cut toward zero), in that order.
QList<Row> rows(const StoredGeneration& entry);

// Seconds cut toward zero, then "s" ("12s" for 12.9); "—" for a time that is not a finite
// number of seconds a 64-bit count can hold.
QString timeText(double seconds);

}  // namespace kelmora::ImageInfo
