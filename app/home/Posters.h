#pragma once
// The three poster pictures of the home page's deck, shipped with the studio as resources
// ("poster1", "poster2", "poster3"). Decoded off the main thread through the shared image cache
// like every other picture.

#include <QString>
#include <QStringList>

namespace kelmora::posters {

// The poster names, in the deck's order.
const QStringList& names();
// The resource path of a poster; empty for an unknown name.
QString path(const QString& name);

}  // namespace kelmora::posters
