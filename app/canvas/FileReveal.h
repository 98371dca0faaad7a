#pragma once
// Shows a file selected in the desktop's file manager: asked over D-Bus
// (org.freedesktop.FileManager1.ShowItems), which every common file manager answers; without
// one, the file's folder is opened with the desktop's opener (xdg-open, else gio). Returns at
// once. The user hears through `tell` why nothing opened: the file is gone, or no file manager
// could be opened (said once the opener has failed, while `receiver` lives).
//
//     FileReveal::showOrSay(path, this, [this](const QString& text) { context.showToast(text); });

#include <QObject>
#include <QString>
#include <functional>

namespace kelmora::FileReveal {

using Tell = std::function<void(const QString&)>;

void showOrSay(const QString& path, QObject* receiver, Tell tell);

// What the user is told.
QString goneText(const QString& path);
QString noFileManagerText(const QString& path);

}  // namespace kelmora::FileReveal
