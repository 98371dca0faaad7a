#pragma once
// The caption kit's fixed texts: templates with a "{scene}" placeholder, the generic hashtags,
// and the hashtags of each scene category. Hashtags are stored without the "#". Built once on
// first use.

#include <QHash>
#include <QStringList>

namespace kelmora {

const QStringList& CAPTION_TEMPLATES();     // 10 templates, each with "{scene}" once
const QStringList& CAPTION_GENERIC_TAGS();  // 7 tags
// One key per scene category, 4 or 5 tags each. A name that is not a category (the picker's
// "All", "★ Favorites", "Custom Scene") has no entry and so no category hashtags.
const QHash<QString, QStringList>& CAPTION_TAGS_BY_CATEGORY();

}  // namespace kelmora
