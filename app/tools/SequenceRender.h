#pragma once
// The timeline editor's export, run by the window: the sequence the editor describes (its clips
// with their trims, the output aspect, the cross-fade switch, the music bed, the titles and the
// brand kit) goes to the engine with the selected project, and the engine renders it into one
// video in that project. The window does not look for the video; it says whether the export
// worked and closes the editor when it did.
//
// One export at a time (OverlayState::timelineBusy, which the editor shows): a second export
// while one renders does nothing. A render takes minutes, so the request waits on the engine's
// long session and fails only when the engine is gone or answers an error. The export is sent
// whether or not the engine counts as online; a stopped engine shows as the connection failure.
// It adds no job to the queue.
//
//     render->renderSequence(clips, "9:16", true, music, titles, brand);   // returns at once
//
// A brand logo outside the projects root is handed to the engine as a private copy (the engine
// reads files only from the projects root and the user's private temporary folder), removed
// when the export ends. Main thread only.

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

namespace kelmora {

struct WindowContext;

class SequenceRender : public QObject {
    Q_OBJECT

public:
    static inline const QString path = QStringLiteral("/api/video/sequence");
    static inline const QString doneText = QStringLiteral("✓ Timeline exported to the project");
    static inline const QString failedPrefix = QStringLiteral("Timeline export failed: ");
    // Logos larger than this are sent by path as they are (the engine then refuses them).
    static constexpr qint64 maxLogoBytes = 32LL * 1024 * 1024;

    // "Rendering timeline → 9:16…"
    static QString renderingText(const QString& aspect);
    // What the export says of a brand logo whose file is no longer there; none without a logo
    // or while its file is there.
    static std::optional<QString> goneLogoText(const std::optional<QJsonObject>& brand);
    // The request: project, clips, aspect and transition always; music only when given, titles
    // only when there is at least one, brand only when given.
    static QJsonObject body(const QString& project, const QJsonArray& clips, const QString& aspect,
                            bool crossfade, const std::optional<QString>& music,
                            const QJsonArray& titles, const std::optional<QJsonObject>& brand);

    explicit SequenceRender(WindowContext& context, QObject* parent = nullptr);

    void renderSequence(const QJsonArray& clips, const QString& aspect, bool crossfade,
                        const std::optional<QString>& music, const QJsonArray& titles,
                        const std::optional<QJsonObject>& brand);
    QCoro::Task<> renderSequenceTask(QJsonArray clips, QString aspect, bool crossfade,
                                     std::optional<QString> music, QJsonArray titles,
                                     std::optional<QJsonObject> brand);

signals:
    // An export has ended, after its last change to the window's state.
    void renderEnded();

private:
    WindowContext& m_context;
};

}  // namespace kelmora
