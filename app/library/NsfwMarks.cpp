#include "NsfwMarks.h"

#include <QSettings>
#include <algorithm>

#include "LibraryState.h"
#include "PrivateLock.h"

namespace kelmora::nsfwmarks {

namespace {

void store(LibraryState& library, const NameSet& marks) {
    QStringList stored(marks.begin(), marks.end());
    // Sorted so the stored list does not change order from one write to the next.
    std::sort(stored.begin(), stored.end());
    QSettings().setValue(PrivateLock::nsfwModelsKey, stored);
    library.setNsfwModels(marks);
}

}  // namespace

void toggle(LibraryState& library, const QString& name) {
    // Read again first: the stored list is the one every window of the studio shares.
    NameSet marks = PrivateLock::readMarks(QSettings());
    if (!marks.remove(name)) marks.insert(name);
    store(library, marks);
}

void mark(LibraryState& library, const QStringList& names) {
    NameSet marks = PrivateLock::readMarks(QSettings());
    for (const QString& name : names) marks.insert(name);
    store(library, marks);
}

}  // namespace kelmora::nsfwmarks
