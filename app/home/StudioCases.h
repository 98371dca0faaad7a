#pragma once
// Starter cases: themed groups of ready-made modes ("setup kits") that configure a whole
// workspace in one step — the engine checkpoint, the speed tier, the photoreal boost, steps and
// guidance, a starter prompt and the workspace to open.
//
// The four built-in cases are a fixed table (studioCases()). Saved, imported and featured cases
// are CustomCase records (CustomCase.h) turned into a SetupKit with kitFrom() before they are
// shown or applied; applying is KitApplier's job.

#include <QList>
#include <QString>
#include <optional>

#include "engine/core/DTModel.h"
#include "engine/core/FastTier.h"
#include "kit/Hash.h"
#include "kit/Models.h"

namespace kelmora {

struct SetupKit {
    // Unique across every case: it keys the applied-case marker and the kit's preview image.
    QString id;
    QString title;
    // One line on what the mode uses.
    QString subtitle;
    // Symbol name (app/design/Icons.h).
    QString icon;
    // The engine checkpoint the mode needs; empty when it needs none.
    QString modelCkpt;
    // "fast" or "turbo" when the mode needs that accelerator.
    std::optional<QString> fastTier;
    bool photoreal = false;
    // 0 leaves the step count to the model.
    int steps = 0;
    // 0 leaves guidance to the model.
    double guidance = 0;
    // What has to be downloaded ("~6 GB"), "ready" when nothing, "custom" for saved cases.
    QString sizeNote;
    // The starter prompt (the product's "template"); empty when none.
    QString templateText;
    QString negative;
    // 0 leaves the image size unchanged.
    int width = 0;
    int height = 0;
    // Empty leaves the LoRA selection unchanged.
    QList<LoRARef> loras;
    // "photo", "video", "audio" or "persona"; anything else is applied as "photo".
    QString workspace = QStringLiteral("photo");

    bool operator==(const SetupKit&) const = default;
};
size_t qHash(const SetupKit& v, size_t seed = 0);

struct StudioCase {
    // Lowercase, no spaces.
    QString id;
    QString title;
    QString tagline;
    QString icon;
    // The case's kits in display order.
    QList<SetupKit> modes;

    bool operator==(const StudioCase&) const = default;
};
size_t qHash(const StudioCase& v, size_t seed = 0);

// The four built-in cases with their thirteen kits, in display order. Built once.
const QList<StudioCase>& studioCases();

// Whether the kit's model is there to use: the first checkpoint row of that exact name is
// downloaded; with no such row, the studio's model list offers it (`offered`: the engine's own
// models by id and the cloud's), as a case saved with the engine's short model id or a cloud
// model names it, and nothing is to be downloaded for it.
bool kitModelThere(const QString& model, const QList<DTModel>& dtModels,
                   const QList<ModelInfo>& offered);
// Whether the kit can be applied without any download: its model (if any) is there
// (kitModelThere), and its speed tier (if any) is in the tier table and installed. Asks the
// engine nothing; reads the lists as last refreshed.
bool kitReady(const SetupKit& kit, const QList<DTModel>& dtModels, const FastTiers& fastTiers,
              const QList<ModelInfo>& offered = {});

}  // namespace kelmora
