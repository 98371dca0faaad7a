#pragma once
// The region edit's request and its answer: Generate with a region of the featured image
// selected sends one request to the engine's inpaint call, which repaints that region and
// writes the result into the project as a new image.
//
//     const RegionEdit ask = RegionEdit::fromModel(model, engineModel, featured.file, region);
//     co_await engine.postLong(RegionEdit::path, ask.body());

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

#include "kit/GenerationStore.h"
#include "kit/Models.h"

namespace kelmora {

class StudioModel;

struct RegionEdit {
    static inline const QString path = QStringLiteral("/api/inpaint");

    QString model;  // the engine model that repaints (GenerationRules::inpaintModel)
    QString project;
    QString prompt;
    QString baseFile;  // the featured image's file
    QRectF region;     // in image pixels from the top-left corner
    double strength = 0;
    QString negativePrompt;
    int steps = 0;
    double guidance = 0;
    QString seedText;
    QList<LoRARef> loras;

    // The studio model's settings of this moment.
    static RegionEdit fromModel(const StudioModel& studio, const QString& engineModel,
                                const QString& baseFile, const QRectF& region);

    // The request: model, project, prompt (untrimmed), base_file, x, y, w, h (whole pixels,
    // fractions dropped), strength always; negative_prompt when not empty, steps when 1 or more,
    // guidance when above 0, seed when the seed text is a whole number within 64 bits, loras
    // when any is selected.
    QJsonObject body() const;

    // The file the engine says it wrote, when its reply names a bare file name.
    static std::optional<QString> writtenFile(const QByteArray& reply);
    // The history entry the edit produced: the one whose file the engine named, else (no name,
    // or a name the history does not hold) the newest.
    static std::optional<StoredGeneration> result(const QList<StoredGeneration>& history,
                                                  const std::optional<QString>& writtenFile);
};

}  // namespace kelmora
