#pragma once
// Internal to the scene table: the rows are kept in the three runs in which they were added to
// the studio, each run a sequence of one-category blocks. Only InfluencerPresets.cpp uses this.

#include <QList>
#include <initializer_list>

#include "InfluencerScenePreset.h"

namespace kelmora::influencer_rows {

struct Row {
    const char* id;
    const char* label;
    const char* prompt;
};

// Appends the rows under one category, in the order given.
void block(QList<InfluencerScenePreset>& out, const char* category,
           std::initializer_list<Row> rows);

void appendFirstRun(QList<InfluencerScenePreset>& out);
void appendSecondRun(QList<InfluencerScenePreset>& out);
// The third run is long; it is kept in two files along its category blocks.
void appendThirdRunTravelToFashion(QList<InfluencerScenePreset>& out);
void appendThirdRunWorkToConcept(QList<InfluencerScenePreset>& out);

}  // namespace kelmora::influencer_rows
