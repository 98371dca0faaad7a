#pragma once
// What the two banners at the top of the home page say and when they show: the engine banner
// while the local engine does not answer (start it, or install it when none is installed), and
// the starter-model banner while the engine answers but has no image model yet.

#include <QList>
#include <QString>
#include <QtGlobal>

#include "engine/core/DownloadableModel.h"

namespace kelmora::homebanners {

// The one starter model the banner offers, and how its texts name it.
inline const QString starterModelID = QStringLiteral("z-image-turbo");

enum class Banner { none, engine, starter };

// At most one banner: the engine's while it is offline, else the starter's when needed.
Banner bannerFor(bool online, bool starterNeeded);

// The engine banner's symbol, texts and button, chosen by whether a start script exists.
struct EngineBannerContent {
    QString icon;
    QString title;
    QString detail;
    QString button;
    bool operator==(const EngineBannerContent&) const = default;
};
EngineBannerContent engineBannerContent(bool startScriptPresent);

// A starter model is needed when the catalogue lists at least one model and none of them is
// downloaded (an empty or unreadable catalogue needs none).
bool starterNeeded(const QList<DownloadableModel>& catalog);

inline constexpr auto starterTitle = "Download an image model to start";
// The offer: this computer's memory in whole GB (halves away from zero) and the suggestion.
QString starterOffer(quint64 physicalMemoryBytes);
// The progress sentence: the megabytes so far, or "starting" before the first one.
QString starterProgress(int megabytes);

}  // namespace kelmora::homebanners
