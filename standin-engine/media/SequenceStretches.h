#pragma once
// The timeline render split into stretches that are encoded side by side: the plain run of each
// clip on its own, each cross-fade as a short blend of the two clips meeting there, and the
// sound in one pass of its own; the encoded stretches are then joined without encoding again.
// Every stretch holds exactly the frames the one-graph render (the clips' chains joined by a
// chain of xfade filters, or by concat) gives at its place: the same frames of the same clips,
// each cross-fade frame blended by the same amount, the same length, and titles and logo
// switched on and off at the same frame. Only the plain runs skip the full-colour round trip
// the blend needs. In both, a clip whose picture ends before its fade out does stays on its
// last frame until the fade has ended. The stretches are hidden temporary files of the project
// folder, removed when the render ends however it ends.
//
//     if (auto plan = SequenceStretches::plan(render))      // none: the fades meet, render in one
//         error = SequenceStretches::renderInto(render, *plan, dir, name);

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

#include "media/ClipReader.h"

namespace standin {

struct SequenceRender {
    struct Clip {
        QString path;
        double from = 0;
        double length = 0;
        bool hasAudio = false;
        // The file's packets, read when the request was checked; none: the clip's frames are
        // not known ahead, and the timeline renders in one graph.
        std::optional<ClipContents> contents;
    };
    struct Layer {
        QString png;
        QString enable;  // an expression of the timeline's time t; empty: always on
    };
    QList<Clip> clips;
    QSize frame;
    QString padColour;  // "0x000000"
    double fade = 0;    // 0: cuts
    double total = 0;   // seconds
    QList<Layer> layers;
    std::optional<QString> music;
    double musicVolume = 0.5;

    bool clipSound() const;
    bool sound() const { return clipSound() || music.has_value(); }
    // The chain that fits clip `i` into the frame at 30 frames a second.
    QString clipVideo(qsizetype i) const;
    // The clips' sound joined (cross-faded or cut) with the music under it, reading clip i from
    // input i and the music from input `musicInput`; ends in the label it returns. `padTo` gives
    // each clip's sound a length to be padded to with silence (cuts only); cross-faded, each
    // clip's sound is padded with silence to the clip's length. Given `jointVideo`,
    // cuts join the clips' pictures "[v<i>]" in the same concat and name its picture there.
    QString audioGraph(QString& graph, int musicInput, const QList<qint64>& padToUs = {},
                       QString* jointVideo = nullptr) const;
};

class SequenceStretches {
public:
    struct Stretch {
        qsizetype clip = 0;  // the clip shown, or the clip a fade leads into
        bool fade = false;
        int first = 0;  // the clip's frames [first, end) at 30 a second; a fade's incoming frames
        int end = 0;
        int outFirst = 0;  // a fade: the outgoing clip's frames [outFirst, outEnd)
        int outEnd = 0;
        qint64 offsetUs = 0;   // a fade: when the blend starts, from the outgoing first frame
        qint64 shiftUs = 0;    // moves the stretch's own times to the timeline's
        int clonesBefore = 0;  // cuts: the first frame shown again before, the last after
        int clonesAfter = 0;
        qint64 startFrame = 0;  // the timeline's frame the stretch starts at
        int frames = 0;
    };
    struct Plan {
        QList<Stretch> stretches;
        QList<qint64> audioPadUs;  // cuts: each clip's sound padded to this length
    };

    // None when the timeline cannot be cut into stretches that match the one-graph render
    // (fades that meet in a short clip, a clip whose frames cannot be read ahead).
    static std::optional<Plan> plan(const SequenceRender& render);
    // Renders the plan into `name` in `dir` (through a hidden file, as every render). None on
    // success, else a detail text.
    static std::optional<QString> renderInto(const SequenceRender& render, const Plan& plan,
                                             const QString& dir, const QString& name);
    // Frames of the whole timeline (what the one-graph render's length gives at 30 a second).
    static qint64 totalFrames(double seconds);
};

}  // namespace standin
