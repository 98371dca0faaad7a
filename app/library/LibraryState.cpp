/*
 * Builds the library state and seeds its NSFW marks from the stored settings.
 */
#include "LibraryState.h"

#include <QSettings>

#include "PrivateLock.h"

namespace kelmora {

LibraryState::LibraryState(QObject* parent)
    : QObject(parent), m_nsfwModels(PrivateLock::readMarks(QSettings())) {}

}  // namespace kelmora
