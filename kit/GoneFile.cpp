/*
 * Words the refusal and label for a chosen file that is gone, each naming it by its file name
 * alone.
 */
#include "GoneFile.h"

#include <QFileInfo>

namespace kelmora::GoneFile {

QString refusal(const QString& what, const QString& path, QStringView end) {
    // Only the path's last part is quoted, so the folders never show in the text.
    QString text = what + QStringLiteral(" \"") + QFileInfo(path).fileName() + QStringLiteral("\" ");
    text += reason;
    text += end;
    return text;
}

QString label(const QString& path) {
    return QFileInfo(path).fileName() + QStringLiteral(" — no longer there");
}

}  // namespace kelmora::GoneFile
