/*
 * Works out, without widgets, what the home composer's controls show. Each look function picks a
 * ControlLook (tint, tooltip, optional hover tag) from the one setting it reflects. The caption
 * functions fall back to fixed words when nothing is chosen. casesMenu walks the built-in cases
 * and builds one section per case, with one row per kit.
 */
#include "HomeComposerRules.h"

#include "app/design/DT.h"
#include "kit/TextTrim.h"

namespace kelmora::composer {

bool isBlank(const QString& prompt) {
    return text::trimSpaces(prompt).isEmpty();
}

ControlLook photorealLook(bool photorealBoost) {
    if (photorealBoost)
        return {DT::accent, QStringLiteral("Photoreal boost ON"), QStringLiteral("Photoreal ON")};
    return {DT::textDim, QStringLiteral("Photoreal boost: RAW-photo realism recipe"),
            QStringLiteral("Photoreal")};
}

ControlLook speedLook(const QString& fastMode) {
    // Any value other than "off" counts as on and is quoted as it stands. For example, "turbo"
    // gives the tooltip "Fast mode ON (turbo)" and the tag "Fast: turbo".
    if (fastMode == QLatin1String("off"))
        return {DT::textDim, QStringLiteral("Fast mode (SDXL models)"),
                QStringLiteral("Fast mode")};
    return {DT::accent, QStringLiteral("Fast mode ON (") + fastMode + QLatin1Char(')'),
            QStringLiteral("Fast: ") + fastMode};
}

ControlLook casesLook(const QString& activeCaseLabel) {
    // This control has no hover tag. Its tint alone tells whether a case was applied: dim while
    // the label is empty, accent otherwise.
    return {activeCaseLabel.isEmpty() ? DT::textDim : DT::accent,
            QStringLiteral("Cases: ready-made setups — model, speed, realism and a starter prompt "
                           "in one pick"),
            std::nullopt};
}

QString casesCaption(const QString& activeCaseLabel) {
    return activeCaseLabel.isEmpty() ? QStringLiteral("Case") : activeCaseLabel;
}

QString modelCaption(const std::optional<ModelInfo>& selected) {
    return selected ? selected->displayName : QStringLiteral("Model");
}

QString modelHelp() {
    return QStringLiteral("Generation model — downloaded models appear here automatically");
}

const QList<SpeedItem>& speedItems() {
    // Built once on the first call and then returned by reference, so every caller gets the same
    // list; its order is the menu's order.
    static const QList<SpeedItem> items = {
        {QStringLiteral("Off — full quality"), QStringLiteral("off")},
        {QStringLiteral("Fast ⚡ 8-step (~3× quicker)"), QStringLiteral("fast")},
        {QStringLiteral("Turbo ⚡⚡ 4-step draft"), QStringLiteral("turbo")},
    };
    return items;
}

QList<CaseMenuSection> casesMenu(const QList<DTModel>& dtModels, const FastTiers& fastTiers) {
    QList<CaseMenuSection> out;
    for (const StudioCase& c : studioCases()) {
        CaseMenuSection section{c.title + QStringLiteral(" — ") + c.tagline, {}};
        for (const SetupKit& kit : c.modes) {
            // The row's words and what choosing it does follow the same readiness test.
            const bool ready = kitReady(kit, dtModels, fastTiers);
            // For example, a kit titled "Portrait" reads "Portrait  ✓" when ready, and "Portrait
            // (6 GB)" when not ready with the size note "6 GB".
            section.rows.append(
                {kit.id, kit.icon, kit.title,
                 ready ? kit.title + QStringLiteral("  ✓")
                       : kit.title + QStringLiteral("  (") + kit.sizeNote + QLatin1Char(')'),
                 ready});
        }
        out.append(section);
    }
    return out;
}

}  // namespace kelmora::composer
