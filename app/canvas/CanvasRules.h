#pragma once
// What the canvas area shows, decided from the window state and the studio model without any
// widget: the image compared with the featured one, which card stands on the stage, the
// busy card's words, where the bottom controls sit, the zoom read-out, the projects the menu
// lists, the region a run may use, and the empty state's steps.

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>

#include "kit/GenerationStore.h"
#include "kit/Models.h"

namespace kelmora::CanvasRules {

// The "before" of the comparison: the history item just older than the featured one; none
// when nothing is featured or the featured image is the oldest.
std::optional<StoredGeneration> compareBefore(const QList<StoredGeneration>& history,
                                              const std::optional<QString>& featuredID);

// How far above the area's bottom the zoom and aspect controls sit: 132 when the selected
// model takes a negative prompt (the prompt bar is taller then), else 104.
int controlsBottomInset(const std::optional<ModelInfo>& model);

// The magnification as the zoom control shows it: "%" before the percentage, rounded half
// away from zero ("%13" for 0.125, "%100", "%250").
QString zoomText(double zoom);

// The one card over the canvas: the busy card while a generation or a region edit runs, else
// the empty state while nothing is featured.
enum class StageCard { none, busy, empty };
StageCard stageCard(bool generating, bool inpainting, bool hasFeatured);
QString busyText(bool queued);
// Cancel is offered for a local model that is really generating (not waiting in the queue).
bool busyCancelShown(const std::optional<ModelInfo>& model, bool queued);

// The quick actions show for a featured image while nothing is being made.
bool quickActionsShown(bool hasFeatured, bool generating, bool inpainting);

// The region a run may edit: what the canvas reports, kept only for a local model and a
// featured image.
std::optional<QRectF> keptRegion(const std::optional<QRectF>& reported,
                                 const std::optional<ModelInfo>& model, bool hasFeatured);

// The projects the project menu lists: all of them, without the private ones while locked.
QStringList visibleProjects(const QStringList& projects, const QStringList& privateProjects,
                            bool locked);

// The empty state: three steps and one button, chosen by the engine's state.
struct EmptyStep {
    QString number;
    QString symbol;
    QString text;
    bool operator==(const EmptyStep&) const = default;
};
struct EmptyStateContent {
    enum class Action { samplePrompt, startEngine };
    QList<EmptyStep> steps;
    QString buttonTitle;
    QString buttonSymbol;
    Action action = Action::startEngine;
};
EmptyStateContent emptyState(bool engineOnline, bool startScriptExists);

inline constexpr auto samplePrompt =
    "a serene mountain lake at golden hour, photorealistic, highly detailed";
// The prompt after "Try a sample prompt": the sample when the prompt is blank (spaces and tabs
// only; line ends count as text), else the prompt unchanged.
QString promptAfterSample(const QString& prompt);

}  // namespace kelmora::CanvasRules
