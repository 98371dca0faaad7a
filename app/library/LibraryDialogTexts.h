#pragma once
// The words of the library's confirmation dialogs, composed from what they are shown for.

#include <QString>
#include <QtGlobal>
#include <optional>

namespace kelmora::dialogtexts {

// "Before you download": the licence paragraph when the checkpoint restricts commercial use,
// the memory paragraph when it is too heavy for this machine and has a size estimate, joined
// by one empty line.
QString beforeDownloadMessage(bool nonCommercial, bool tooHeavy, std::optional<double> estimateGB,
                              quint64 physicalMemoryBytes);

}  // namespace kelmora::dialogtexts
