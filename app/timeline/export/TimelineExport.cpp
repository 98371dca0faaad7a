/*
 * Turns the timeline's clips and titles into the JSON arrays the window's renderSequence takes.
 * describe calls clipList and titleList and bundles their results with the aspect, cross-fade,
 * music and brand into one Sequence; the export menu's aspects and item text also come from here.
 */
#include "TimelineExport.h"

#include <QFileInfo>

#include "TimelineBrand.h"

namespace kelmora::TimelineExport {

const QStringList& aspects() {
    // Built on the first call and returned by reference, so every caller gets the same list in the
    // same order.
    static const QStringList list{QStringLiteral("16:9"), QStringLiteral("9:16"),
                                  QStringLiteral("1:1"), QStringLiteral("4:5")};
    return list;
}

QJsonArray clipList(const QList<Clip>& clips) {
    QJsonArray out;
    for (const Clip& c : clips) {
        // Only the bare file name is sent, so "/a/b/shot.mov" becomes "shot.mov".
        out.append(QJsonObject{{QStringLiteral("file"), QFileInfo(c.path).fileName()},
                               {QStringLiteral("start"), c.start},
                               {QStringLiteral("end"), c.end}});
    }
    return out;
}

QJsonArray titleList(const QList<Title>& titles) {
    QJsonArray out;
    for (const Title& t : titles) {
        // A title such as " \t" is dropped; any other title keeps its text untrimmed.
        if (TimelineBrand::trimSpacesTabs(t.text).isEmpty()) continue;
        // For start 4 and end 4, "end" is sent as integer 0; for start 4 and end 6 it is sent as
        // 6.
        const QJsonValue end = t.start < t.end ? QJsonValue(t.end) : QJsonValue(qint64(0));
        out.append(QJsonObject{{QStringLiteral("text"), t.text},
                               {QStringLiteral("start"), t.start},
                               {QStringLiteral("end"), end},
                               {QStringLiteral("position"), t.position}});
    }
    return out;
}

Sequence describe(const QList<Clip>& clips, const QList<Title>& titles, const QString& aspect,
                  bool crossfade, const std::optional<QString>& music,
                  const std::optional<QJsonObject>& brand) {
    return Sequence{clipList(clips), aspect, crossfade, music, titleList(titles), brand};
}

QString menuItemText(const QString& aspect) {
    return QStringLiteral("Export → ") + aspect;
}

}  // namespace kelmora::TimelineExport
