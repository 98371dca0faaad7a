#pragma once
// The one reader of a list of texts kept in the settings. QSettings hands a stored list back as a
// list of texts or of variants; an empty list may come back empty or invalid; and the settings
// file writes a one-element list as plain text, which therefore reads back as that list. Every
// stored list of texts is read through here, so all of them read those forms alike.

#include <QSettings>
#include <QString>
#include <QStringList>

namespace kelmora::SettingsList {

// The texts stored under `key`. Missing, empty or anything holding a non-text element (a number,
// a map) gives an empty list.
QStringList read(const QSettings& settings, const QString& key);
// The same from the application's settings.
QStringList read(const QString& key);

}  // namespace kelmora::SettingsList
