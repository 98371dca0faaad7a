#pragma once
// Image tools and logos through the engine: AI background removal, a Ken Burns clip from a
// still, the sharp-upscale tool (installed?, install, upscale), interrogation (a prompt read
// back from an image), and logo rendering with its styles and fonts. The tools work on a file
// that already lies in a project folder and write their result beside it. No member writes
// client state and none throws: every failure ends in the member's result.

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

#include <qcoro/qcorotask.h>

#include "engine/core/EngineClient.h"
#include "engine/core/FileResult.h"
#include "engine/media/EngineImageToolsRecords.h"

namespace kelmora {

class EngineImageTools {
public:
    explicit EngineImageTools(EngineClient& client);

    QCoro::Task<CutoutResult> removeBackgroundAI(QString project, QString file);
    // motion: "zoom_in", "zoom_out", "pan_right", "pan_left"; aspect "16:9" or "9:16";
    // duration in seconds.
    QCoro::Task<FileResult> imageKenBurns(QString project, QString file, QString motion,
                                          QString aspect, double duration);
    QCoro::Task<bool> upscaleToolInstalled();
    // None on success.
    QCoro::Task<OptionalText> installUpscaleTool();
    QCoro::Task<OptionalText> upscaleImage(QString project, QString file, int scale);
    // The same, also naming the picture the engine wrote (none when its reply names no file
    // a tool may write), so the caller shows that picture and not merely the newest one.
    QCoro::Task<UpscaleOutcome> upscaleImageFile(QString project, QString file, int scale);
    // The prompt the engine reads from the image; none on any failure.
    QCoro::Task<OptionalText> interrogate(QString project, QString file);
    QCoro::Task<QList<LogoStyle>> logoStyles();
    QCoro::Task<QList<LogoFont>> logoFonts();
    // kind: "symbol", "wordmark" or "lettermark". "font" is sent only with a font,
    // "reference" and "reference_strength" only with a reference, "model" only with a model.
    QCoro::Task<LogoGeneration> logoGenerate(QString text, QString kind, QString style,
                                             QString color, OptionalText font,
                                             OptionalText reference, double referenceStrength,
                                             OptionalText model, int count, bool transparent,
                                             QString project);

    // Where the logo studio loads a rendered logo: the engine's base address followed by the
    // result's path. None for anything that is not a plain path on the engine's own server
    // (another host, another scheme, "//host/…"), so a reply cannot send the app elsewhere.
    std::optional<QUrl> logoImageUrl(const LogoResult& result) const;

private:
    EngineClient& m_client;
};

}  // namespace kelmora
