// The video studio's clip tools: the voiceover sheet with the computer's voices, with ElevenLabs
// voices loaded, and with ElevenLabs chosen but no key held by the engine.
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPlainTextEdit>

#include "Boards.h"
#include "CannedEngine.h"
#include "app/video/tools/VideoClipTools.h"
#include "app/video/tools/VoiceoverSheet.h"
#include "engine/core/EngineClient.h"

namespace kelmora::gallery {

namespace {

// The studio side of the sheet: never busy, no picks.
class IdleStudio : public QObject, public VideoToolsHost {
public:
    using QObject::QObject;
    // Every answer is fixed: the studio never reports busy, beginJob returns false whatever label
    // it gets, and endJob and setStatus drop what they are given.
    bool busy() const override { return false; }
    bool beginJob(const QString&) override { return false; }
    void endJob(quint64, const QString&, bool) override {}
    void setStatus(const QString&) override {}
    // The project name matches the Genel folder in the clip path that voiceoverSheet opens.
    QString project() const override { return QStringLiteral("Genel"); }
    bool selecting() const override { return false; }
    void setSelecting(bool) override {}
    QStringList selected() const override { return {}; }
};

// Runs the event loop in 20 ms slices until done() holds or 3000 ms have passed, and returns
// either way, so a condition that never comes true delays the board by about three seconds instead
// of hanging it.
void waitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The framed sheet for a clip, its tools, engine and studio living as long as the picture.
QWidget* voiceoverSheet(bool elevenLabsKey, const std::function<void(VideoClipTools&)>& setUp) {
    // Only the elevenlabs flag differs between the two key reports the canned engine gives.
    const QByteArray keys = elevenLabsKey ? R"({"fal":false,"elevenlabs":true,"hf":false})"
                                          : R"({"fal":false,"elevenlabs":false,"hf":false})";
    // The local voice list is empty in both cases; the cloud list has two entries only when the
    // key flag is on.
    const QByteArray voices =
        elevenLabsKey
            ? R"({"local":[],"elevenlabs":[{"id":"21m00Tcm4TlvDq8ikWAM","name":"Rachel"},{"id":"pNInz6obpgDQGcFmaJgB","name":"Adam"}]})"
            : R"({"local":[],"elevenlabs":[]})";
    // The canned engine answers just these two paths with the bytes above, and the client is
    // pointed at its base URL.
    auto* canned = new CannedEngine({{"/api/config/keys", keys}, {"/api/tts/voices", voices}});
    auto* engine = new EngineClient(canned->baseUrl());
    // Marked online at once rather than left to a status check of its own.
    engine->setOnline(true);
    auto* studio = new IdleStudio;
    auto* tools = new VideoClipTools(*engine, *studio);
    // Opened before setUp runs, so the script, captions and engine that each board sets apply to
    // this clip's voiceover.
    tools->openVoiceover(QStringLiteral("/projects/Genel/beach_sunset.mp4"));
    setUp(*tools);
    // Built without a parent and kept from deleting itself on close, so the gallery's own delete
    // of the returned widget is what frees it.
    QDialog* sheet = VoiceoverSheet::framed(*tools, nullptr);
    sheet->setAttribute(Qt::WA_DeleteOnClose, false);
    // Everything the sheet stands on goes with it.
    for (QObject* part : std::initializer_list<QObject*>{tools, studio, engine, canned})
        part->setParent(sheet);
    // Sized from its hint after reparenting; main renders the widget at exactly this size.
    sheet->adjustSize();
    return sheet;
}

}  // namespace

QList<Board> videoToolsBoards(const QString&) {
    return {
        {QStringLiteral("video-voiceover-local"),
         [] {
             // A two-line script with the default engine, whose local voice list is empty.
             return voiceoverSheet(false, [](VideoClipTools& tools) {
                 tools.setVoScript(QStringLiteral(
                     "Golden hour on the coast.\nThe tide rolls in, and the day slows down."));
             });
         }},
        {QStringLiteral("video-voiceover-empty-script"),
         [] { return voiceoverSheet(false, [](VideoClipTools&) {}); }},
        {QStringLiteral("video-voiceover-elevenlabs"),
         [] {
             // The keys report ElevenLabs on, and the sheet is built only once the cloud voices
             // have arrived from the canned engine, or after the three-second limit of waitFor.
             return voiceoverSheet(true, [](VideoClipTools& tools) {
                 tools.setVoScript(QStringLiteral("Three things to pack for a beach day."));
                 tools.setVoCaptions(false);
                 tools.setVoEngine(QStringLiteral("elevenlabs"));
                 waitFor([&tools] { return !tools.voCloudVoices().isEmpty(); });
             });
         }},
        {QStringLiteral("video-voiceover-elevenlabs-no-key"),
         [] {
             // ElevenLabs is chosen although the key report says false and the cloud voice list is
             // empty.
             return voiceoverSheet(false, [](VideoClipTools& tools) {
                 tools.setVoScript(QStringLiteral("Three things to pack for a beach day."));
                 tools.setVoEngine(QStringLiteral("elevenlabs"));
             });
         }},
    };
}

}  // namespace kelmora::gallery
