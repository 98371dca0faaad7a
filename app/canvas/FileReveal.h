#pragma once
// Shows a file selected in the desktop's file manager: asked over D-Bus
// (org.freedesktop.FileManager1.ShowItems), which every common file manager answers; without
// one, the file's folder is opened instead. Returns at once; nothing is reported.

#include <QString>

namespace kelmora::FileReveal {

void show(const QString& path);

}  // namespace kelmora::FileReveal
