/*
 * Decisions the canvas area draws from plain values: the entry a comparison sets beside the
 * featured image, the room the bottom controls take, the zoom label, the stage's card and busy
 * text, whether quick actions and the cancel button appear, which selected region is kept, which
 * projects are listed, the empty state's steps and button, and the prompt a sample fills in. None
 * of these functions keeps state of its own.
 */
#include "CanvasRules.h"

#include <cmath>

#include "app/window/Featured.h"
#include "kit/TextTrim.h"

namespace kelmora::CanvasRules {

// Returns the history entry just after the featured one: for history [a, b, c] with b featured, c.
// Nothing when no entry is picked or the featured entry is last.
std::optional<StoredGeneration> compareBefore(const QList<StoredGeneration>& history,
                                              const std::optional<QString>& featuredID) {
    const auto featured = featured::pick(history, featuredID);
    if (!featured) return std::nullopt;
    // Stopping one short of the end keeps i + 1 in range; the last entry has no successor to
    // return.
    for (qsizetype i = 0; i + 1 < history.size(); ++i)
        if (history.at(i).id == featured->id) return history.at(i + 1);
    return std::nullopt;
}

int controlsBottomInset(const std::optional<ModelInfo>& model) {
    // 104 matches the bottom of CanvasGeometry's contentInsets; a model with a negative prompt
    // adds 28 for its extra field.
    return model && model->capabilities.supportsNegativePrompt ? 132 : 104;
}

// The sign comes first: 1.25 gives "%125", and 0.125 gives 12.5, which rounds to "%13".
QString zoomText(double zoom) {
    // std::llround rounds halves away from zero.
    return QStringLiteral("%") + QString::number(std::llround(zoom * 100));
}

StageCard stageCard(bool generating, bool inpainting, bool hasFeatured) {
    // Busy wins over empty, so a generation started with no featured image shows the busy card.
    if (generating || inpainting) return StageCard::busy;
    if (!hasFeatured) return StageCard::empty;
    return StageCard::none;
}

QString busyText(bool queued) {
    return queued ? QStringLiteral("Engine is busy — your generation is queued…")
                  : QStringLiteral("Generating…");
}

bool busyCancelShown(const std::optional<ModelInfo>& model, bool queued) {
    return model && model->kind == ModelKind::local && !queued;
}

bool quickActionsShown(bool hasFeatured, bool generating, bool inpainting) {
    return hasFeatured && !generating && !inpainting;
}

std::optional<QRectF> keptRegion(const std::optional<QRectF>& reported,
                                 const std::optional<ModelInfo>& model, bool hasFeatured) {
    // A reported region survives only for a local model with a featured image; in every other case
    // it is dropped.
    if (!model || model->kind != ModelKind::local || !hasFeatured) return std::nullopt;
    return reported;
}

QStringList visibleProjects(const QStringList& projects, const QStringList& privateProjects,
                            bool locked) {
    // Locked, private names are left out and the rest keep their order.
    if (!locked) return projects;
    QStringList out;
    for (const QString& name : projects)
        if (!privateProjects.contains(name)) out.append(name);
    return out;
}

EmptyStateContent emptyState(bool engineOnline, bool startScriptExists) {
    const EmptyStep type{QStringLiteral("2"), QStringLiteral("text.cursor"),
                         QStringLiteral("Type a prompt below")};
    const EmptyStep press{QStringLiteral("3"), QStringLiteral("sparkles"),
                          QStringLiteral("Press Generate  (Ctrl+↩)")};
    EmptyStateContent c;
    // Online, the steps start at typing and picking a model, and the button fills in a sample;
    // offline, step one starts or sets up the engine, and the action stays at its default.
    if (engineOnline) {
        c.steps = {{QStringLiteral("1"), QStringLiteral("text.cursor"),
                    QStringLiteral("Type a prompt below")},
                   {QStringLiteral("2"), QStringLiteral("cube.fill"),
                    QStringLiteral("Pick a model (local = free)")},
                   press};
        c.buttonTitle = QStringLiteral("Try a sample prompt");
        c.buttonSymbol = QStringLiteral("wand.and.stars");
        c.action = EmptyStateContent::Action::samplePrompt;
    } else if (startScriptExists) {
        c.steps = {{QStringLiteral("1"), QStringLiteral("bolt.fill"),
                    QStringLiteral("Start the local engine")},
                   type,
                   press};
        c.buttonTitle = QStringLiteral("Start engine");
        c.buttonSymbol = QStringLiteral("bolt.fill");
    } else {
        c.steps = {{QStringLiteral("1"), QStringLiteral("shippingbox.fill"),
                    QStringLiteral("Set up the local engine (one-time)")},
                   type,
                   press};
        c.buttonTitle = QStringLiteral("Set up engine");
        c.buttonSymbol = QStringLiteral("shippingbox.fill");
    }
    return c;
}

QString promptAfterSample(const QString& prompt) {
    // A prompt of nothing but spaces counts as empty and becomes the sample; any other prompt is
    // returned unchanged.
    if (!text::trimSpaces(prompt).isEmpty()) return prompt;
    return QString::fromUtf8(samplePrompt);
}

}  // namespace kelmora::CanvasRules
