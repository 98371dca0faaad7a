#pragma once
// The character studio's fixed scene table: 366 scenes in 13 categories. The rows are constants
// of the program, built once on first use and never changed; the user's own free-text scene lives
// outside this table.
//
// The tables are reached through functions so that they are built on first use and never depend
// on the order in which static objects of different files are initialised.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "InfluencerScenePreset.h"

namespace kelmora {

// Every scene in stored order (the order a list of all scenes shows).
const QList<InfluencerScenePreset>& INFLUENCER_PRESETS();

// The 13 categories in the order in which they first appear in INFLUENCER_PRESETS.
const QStringList& INFLUENCER_CATEGORIES();

// The scene with this id; ids are unique, so there is at most one.
std::optional<InfluencerScenePreset> influencerPreset(const QString& id);

// The scenes of one category in stored order; empty for a name that is not a category (such as
// the picker's "All", "★ Favorites" and "Custom Scene" entries).
QList<InfluencerScenePreset> influencerPresets(const QString& category);

}  // namespace kelmora
