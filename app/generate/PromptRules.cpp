/*
 * Implements the prompt bar's widget-free rules. Each pure function works on plain strings and
 * lists. The context overloads below read the studio model or the generation state, call the pure
 * function, then store the result and persist it or show a toast. Favourites are written both to
 * the generation state and to QSettings under favoritePromptsKey. Clearing the history empties the
 * recent list and removes its settings key. Nothing is kept here between calls.
 */
#include "PromptRules.h"

#include <QSettings>
#include <QTextBoundaryFinder>

#include "GenerationState.h"
#include "app/window/WindowContext.h"
#include "kit/PromptEnhancer.h"
#include "kit/SettingsWriter.h"
#include "kit/StudioModel.h"
#include "kit/TextTrim.h"

namespace kelmora::PromptRules {

namespace {

// Compares one whole grapheme, so a CR LF pair or a letter with combining marks never equals one
// of these three and counts as text.
bool isSeparator(QStringView character) {
    return character == u" " || character == u"," || character == u"\n";
}

}  // namespace

// Counts runs of non-separator graphemes: a piece begins where text follows a separator or the
// start. For "a red fox, at dawn" the pieces are a, red, fox, at and dawn, so the count is 5; the
// comma and the space after it form a single gap. An empty or all-separator prompt gives 0.
int tokenEstimate(const QString& prompt) {
    int pieces = 0;
    bool inPiece = false;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, prompt);
    qsizetype start = 0;
    // toNextBoundary returns -1 past the last boundary, which ends the loop; start trails end, so
    // each slice is exactly one grapheme.
    for (qsizetype end = graphemes.toNextBoundary(); end != -1; end = graphemes.toNextBoundary()) {
        const bool separator = isSeparator(QStringView(prompt).mid(start, end - start));
        if (!separator && !inPiece) ++pieces;
        inPiece = !separator;
        start = end;
    }
    return pieces;
}

QString tokenText(const QString& prompt) {
    return QStringLiteral("~%1 token").arg(tokenEstimate(prompt));
}

bool isBlankAfterSpaces(const QString& text) {
    return text::trimSpaces(text).isEmpty();
}

bool isBlank(const QString& text) {
    return text.trimmed().isEmpty();
}

QString errorLineText(const QString& error) {
    // A short single-line error comes back untouched, inner spacing included.
    if (error.size() <= errorLineMax && !error.contains(QLatin1Char('\n'))) return error;
    QString line = error.simplified();
    // simplified folds line breaks and runs of white space into single spaces. Cutting to
    // errorLineMax - 1 leaves room for the ellipsis, so the result never exceeds errorLineMax
    // characters.
    if (line.size() > errorLineMax) line = line.left(errorLineMax - 1).trimmed() + QChar(0x2026);
    return line;
}

bool takesNegatives(const std::optional<ModelInfo>& selected) {
    return selected && selected->capabilities.supportsNegativePrompt;
}

std::optional<QStringList> toggleFavorite(const QStringList& favorites, const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    QStringList out = favorites;
    // indexOf matches exactly and case-sensitively, so entries that differ only in letter case are
    // separate favourites.
    const qsizetype at = out.indexOf(trimmed);
    if (at >= 0) {
        out.removeAt(at);
        return out;
    }
    // A new favourite goes first and the oldest fall off the end. A list already at favoritesCap
    // loses its last entry when a 21st text is starred.
    out.prepend(trimmed);
    while (out.size() > favoritesCap) out.removeLast();
    return out;
}

bool isFavorite(const QStringList& favorites, const QString& prompt) {
    return favorites.contains(prompt.trimmed());
}

QString appendPromptFragment(const QString& prompt, const QString& fragment) {
    const QString trimmed = prompt.trimmed();
    if (trimmed.isEmpty()) return fragment;
    // The test runs on the trimmed prompt, but a match returns the prompt as given, without
    // trimming it.
    if (trimmed.contains(fragment, Qt::CaseInsensitive)) return prompt;
    return trimmed + QStringLiteral(", ") + fragment;
}

StatusSlot statusSlot(const std::optional<QString>& disabledReason, bool inpaintMode,
                      const QString& prompt) {
    // Checked in order: a disabled reason outranks a selected region, which outranks the token
    // count.
    if (disabledReason) return {StatusSlot::Kind::reason, *disabledReason};
    if (inpaintMode) return {StatusSlot::Kind::region, QStringLiteral("Region selected")};
    return {StatusSlot::Kind::tokens, tokenText(prompt)};
}

void toggleFavorite(const WindowContext& context, const QString& text) {
    GenerationState& generation = context.state.generation();
    const auto favorites = toggleFavorite(generation.favoritePrompts(), text);
    // A blank text leaves both the state and the settings alone.
    if (!favorites) return;
    generation.setFavoritePrompts(*favorites);
    // The generation state and the settings receive the same list.
    QSettings().setValue(favoritePromptsKey, *favorites);
}

void appendPromptFragment(const WindowContext& context, const QString& fragment) {
    StudioModel& model = context.model();
    model.setPrompt(appendPromptFragment(model.prompt(), fragment));
    // The toast shows even when the prompt already held the fragment and so stayed the same.
    context.showToast(QStringLiteral("Style added"));
}

void enhancePrompt(const WindowContext& context) {
    StudioModel& model = context.model();
    const QString enhanced = PromptEnhancer::enhance(model.prompt());
    // A blank prompt enhances to nothing: the line breaks it holds are not wiped under a toast
    // that says the prompt was enhanced.
    if (enhanced.isEmpty() || enhanced == model.prompt()) return;
    model.setPrompt(enhanced);
    context.showToast(QStringLiteral("Prompt enhanced ✨"));
}

void clearHistory(const WindowContext& context) {
    context.state.generation().setRecentPrompts({});
    SettingsWriter::remove(recentPromptsKey);
}

}  // namespace kelmora::PromptRules
