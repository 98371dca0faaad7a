#pragma once
// A tooltip that shows a text exactly as written, line breaks kept: Qt takes a tooltip that
// looks like markup for rich text, and a case title from a file or the feed may look like it.
//
//     row->setToolTip(plainToolTip(title + "\n" + detail));

#include <QString>

namespace kelmora {

inline QString plainToolTip(const QString& text) {
    if (text.isEmpty()) return {};
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + escaped + QStringLiteral("</p>");
}

}  // namespace kelmora
