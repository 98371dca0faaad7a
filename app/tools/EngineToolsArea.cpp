/*
 * Adds a set-up step that, for each window, builds the engine-backed edit, upscale and
 * timeline-render services under the window's owner object and points the window's action hooks at
 * them. Each hook holds a guarded pointer, so a call made after its service has been destroyed
 * does nothing.
 */
#include "EngineToolsArea.h"

#include <QPointer>
#include <QWidget>

#include "EngineImageEdits.h"
#include "SequenceRender.h"
#include "UpscaleOffer.h"
#include "Upscaler.h"
#include "app/window/ViewRegistry.h"
#include "app/window/WindowContext.h"

namespace kelmora {

void registerEngineTools(ViewRegistry& registry) {
    registry.addSetup([](WindowContext& context, QObject* owner) {
        // Parented to the owner, so these services last as long as it does; the QPointer each
        // lambda copies becomes null once its service is deleted.
        QPointer<EngineImageEdits> edits = new EngineImageEdits(context, owner);
        QPointer<Upscaler> upscaler = new Upscaler(context, owner);
        QPointer<SequenceRender> sequence = new SequenceRender(context, owner);
        WindowActions& actions = context.actions;
        actions.applyInpaint = [edits](const StoredGeneration& base, const QString& mask,
                                       const QString& prompt, double strength) {
            if (edits) edits->applyInpaint(base, mask, prompt, strength);
        };
        actions.applyOutpaint = [edits](const StoredGeneration& base, const QString& side,
                                        const QString& prompt) {
            if (edits) edits->applyOutpaint(base, side, prompt);
        };
        // Only the sharp upscale passes a scale factor on; the creative one takes none.
        actions.fastUpscale = [upscaler](const StoredGeneration& entry, int scale) {
            if (upscaler) upscaler->fastUpscale(entry, scale);
        };
        actions.creativeUpscale = [upscaler](const StoredGeneration& entry) {
            if (upscaler) upscaler->upscale(entry);
        };
        actions.renderSequence = [sequence](const QJsonArray& clips, const QString& aspect,
                                            bool crossfade, const std::optional<QString>& music,
                                            const QJsonArray& titles,
                                            const std::optional<QJsonObject>& brand) {
            if (sequence) sequence->renderSequence(clips, aspect, crossfade, music, titles, brand);
        };
        // The offer needs a widget to attach to: an owner that is not one gets the hooks without
        // it.
        if (auto* window = qobject_cast<QWidget*>(owner))
            new UpscaleOffer(context, *upscaler, window);
    });
}

}  // namespace kelmora
