#pragma once
// What the home composer shows, worked out without widgets: when the prompt counts as blank,
// the tint, help text and hover tag of the photoreal and speed controls and of the cases menu,
// the captions of the cases and model buttons, the speed menu's three items and the cases
// menu's sections.
//
//     const ControlLook look = composer::speedLook(settings.fastMode());
//     button->setToolTip(look.help);

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

#include "StudioCases.h"
#include "engine/core/DTModel.h"
#include "engine/core/FastTier.h"
#include "kit/Models.h"

namespace kelmora::composer {

// A prompt is blank when nothing but spaces and tabs is left of it; a line break counts.
bool isBlank(const QString& prompt);

struct ControlLook {
    QColor tint;
    // The tooltip.
    QString help;
    // The hover tag's text; none for a control without a tag.
    std::optional<QString> tag;
    bool operator==(const ControlLook&) const = default;
};

ControlLook photorealLook(bool photorealBoost);
ControlLook speedLook(const QString& fastMode);
ControlLook casesLook(const QString& activeCaseLabel);

// The cases button's text: the applied case, or "Case" before any.
QString casesCaption(const QString& activeCaseLabel);
// The model button's text: the selected model's name, or "Model" without one.
QString modelCaption(const std::optional<ModelInfo>& selected);
// The model button's tooltip.
QString modelHelp();

struct SpeedItem {
    QString title;
    // "off", "fast" or "turbo".
    QString mode;
};
// "Off — full quality", "Fast ⚡ 8-step (~3× quicker)", "Turbo ⚡⚡ 4-step draft".
const QList<SpeedItem>& speedItems();

struct CaseMenuRow {
    QString kitID;
    QString icon;
    // The kit's title; `text` begins with it.
    QString title;
    // The kit's title with "  ✓" when it is ready, else with its size note in brackets.
    QString text;
    bool ready = false;
    bool operator==(const CaseMenuRow&) const = default;
};
struct CaseMenuSection {
    // The case's title, " — " and its tagline.
    QString header;
    QList<CaseMenuRow> rows;
    bool operator==(const CaseMenuSection&) const = default;
};
// One section per built-in case in their order, each with its kits in order. Saved, imported
// and featured cases are not offered here.
QList<CaseMenuSection> casesMenu(const QList<DTModel>& dtModels, const FastTiers& fastTiers);

}  // namespace kelmora::composer
