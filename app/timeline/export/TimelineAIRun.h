#pragma once
// The timeline's AI clip: the sheet's state (shown, prompt, model, aspect, frames, start frame,
// the clip an AI edit replaces, the request in flight and its error), opening the sheet for a
// new clip or for an AI edit of a clip, and the request itself. The new clip is handed to the
// editor, which puts it on the timeline (TimelineAIClip::placement). The editor's own state is
// not touched here. Main thread only; nothing cancels a running request, and its result is
// placed when it comes.
// The start frame an AI edit takes from its clip is a file of this run's own in the private
// temporary folder: it goes once the sheet no longer shows it (cancelled, cleared, replaced by
// another frame or a picked file, the clip made) and when the run goes, so opening AI edits
// again and again leaves no frames behind. A file the user picked is never removed.
//
//     run.onPlace = [this](const QString& file, std::optional<int> edit) { ... };
//     run.beginAIEdit(i, clip, playhead, startOf(i));
//     run.generate();   // returns at once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "TimelineExport.h"

namespace kelmora {

class EngineClient;

class TimelineAIRun : public QObject {
    Q_OBJECT
public:
    // `project` gives the selected project's name each time a request is built.
    TimelineAIRun(EngineClient& engine, std::function<QString()> project,
                  QObject* parent = nullptr);
    ~TimelineAIRun() override;

    bool showGen() const { return m_showGen; }
    bool generating() const { return m_generating; }
    const std::optional<QString>& genError() const { return m_genError; }
    const QString& genPrompt() const { return m_genPrompt; }
    const QString& genModel() const { return m_genModel; }
    const std::optional<QString>& genStart() const { return m_genStart; }
    double genFrames() const { return m_genFrames; }
    const QString& genAspect() const { return m_genAspect; }
    const std::optional<int>& editIndex() const { return m_editIndex; }

    void setGenPrompt(const QString& v);
    void setGenModel(const QString& v);
    void setGenStart(const std::optional<QString>& v);
    void setGenFrames(double v);
    void setGenAspect(const QString& v);

    // The sheet for a new clip ("Generate" in the transport bar).
    void openForNewClip();
    // The sheet for an AI edit of clip `index`, starting from the frame under the playhead
    // (none when it cannot be read). `clipStartOnTimeline` is where the clip begins on the
    // timeline; the clip's length counts at least 0.1 s.
    void beginAIEdit(int index, const TimelineExport::Clip& clip, double sourceDuration,
                     double playhead, double clipStartOnTimeline);
    // "Cancel": closes the sheet, forgets the edit and its start frame, keeps the prompt.
    void cancel();
    // Whether "Generate"/"Regenerate" can be pressed now.
    bool canGenerate() const;
    // Sends the request (when it can be sent) and places the result.
    void generate();
    QCoro::Task<> generateTask();

    // The checkpoint the sheet starts with when none is chosen: the first video model.
    QString firstVideoModel() const;

    // Puts the new clip (full path) on the timeline: in place of clip `editIndex` when that is
    // still a clip, else at the end.
    std::function<void(const QString& file, std::optional<int> editIndex)> onPlace;
    // Where the start frames of AI edits are written; none: the private temporary folder.
    std::optional<QString> frameFolder;

signals:
    void changed();

private:
    void ensureModel();
    // Removes the start frame this run extracted once it is no longer the one set.
    void dropOwnFrameUnlessSet();

    EngineClient& m_engine;
    std::function<QString()> m_project;
    bool m_showGen = false;
    bool m_generating = false;
    std::optional<QString> m_genError;
    QString m_genPrompt;
    QString m_genModel;
    std::optional<QString> m_genStart;
    // The frame beginAIEdit extracted, while it is still on disk.
    std::optional<QString> m_ownFrame;
    double m_genFrames = 49;
    QString m_genAspect = QStringLiteral("16:9");
    std::optional<int> m_editIndex;
};

}  // namespace kelmora
