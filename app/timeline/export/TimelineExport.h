#pragma once
// What the timeline hands the window to render: the sequence description, six values in the
// order the window's renderSequence takes them. The clips go in timeline order with their trims
// as stored (an end not after the start means "to the end of the source"); titles blank after
// trimming spaces and tabs are left out, the others keep their text untouched; the brand comes
// from the brand kit. No widgets.
//
//     const auto seq = TimelineExport::describe(clips, titles, "9:16", true, music, brand);
//     actions.renderSequence(seq.clips, seq.aspect, seq.crossfade, seq.music, seq.titles,
//                            seq.brand);

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kelmora {

namespace TimelineExport {

// The aspects the export menu and the AI clip sheet offer, in their order.
const QStringList& aspects();

// One clip of the timeline: its source file (full path) and its trim in source seconds.
struct Clip {
    QString path;
    double start = 0;
    double end = 0;
    bool operator==(const Clip&) const = default;
};

// One title: sequence seconds, and "top", "center" or "bottom".
struct Title {
    QString text;
    double start = 0;
    double end = 0;
    QString position;
    bool operator==(const Title&) const = default;
};

struct Sequence {
    QJsonArray clips;
    QString aspect;
    bool crossfade = true;
    std::optional<QString> music;
    QJsonArray titles;
    std::optional<QJsonObject> brand;
    bool operator==(const Sequence&) const = default;
};

// {"file": bare name, "start", "end"} per clip.
QJsonArray clipList(const QList<Clip>& clips);
// {"text", "start", "end" (integer 0 unless after start), "position"} per title that is not
// blank after trimming spaces and tabs.
QJsonArray titleList(const QList<Title>& titles);

Sequence describe(const QList<Clip>& clips, const QList<Title>& titles, const QString& aspect,
                  bool crossfade, const std::optional<QString>& music,
                  const std::optional<QJsonObject>& brand);

// "Export → 9:16"
QString menuItemText(const QString& aspect);

}  // namespace TimelineExport

}  // namespace kelmora
