/*
 * Keeps the favourite and recent model IDs as lists in the settings, and turns the catalogue into
 * the model menu's sections and the popover's groups. Both builders start from visibleGroups, so
 * the menu, its manage submenu and the popover leave out the same models and providers. Favourites
 * follow catalogue order. Recent models follow stored order and skip favourites and models that
 * are no longer listed. The selected model carries a checkmark in place of its usual symbol.
 */
#include "ModelPickerModel.h"

#include <algorithm>

#include "StoredIDList.h"
#include "kit/StudioModel.h"

namespace kelmora {

namespace {

// The catalogue by provider with what the lock hides taken out; providers left empty go.
QList<ModelCatalog::Group> visibleGroups(const ModelCatalog& catalog, const PrivateLock& lock) {
    QList<ModelCatalog::Group> groups;
    // Each group is taken by value, so removeIf edits a copy and the catalogue stays untouched.
    for (ModelCatalog::Group group : catalog.grouped()) {
        group.models.removeIf([&](const ModelInfo& m) { return lock.hides(m.id); });
        if (!group.models.isEmpty()) groups.append(std::move(group));
    }
    return groups;
}

ModelMenuItem item(const ModelInfo& m, const QString& symbol) {
    return {m.id, m.displayName, symbol};
}

}  // namespace

// Counting through a set matters because a favourite also appears under its provider. With one
// starred model among three provider rows, the count is 3, not 4.
qint64 ModelMenuContent::modelCount() const {
    QSet<QString> ids;
    for (const ModelMenuSection& section : sections)
        for (const ModelMenuItem& it : section.items) ids.insert(it.id);
    return ids.size();
}

QSet<QString> ModelPickerModel::favoriteModelIDs() const {
    const QStringList ids = StoredIDList::split(m_settings.value(favoritesKey).toString());
    return QSet<QString>(ids.begin(), ids.end());
}

void ModelPickerModel::toggleFavModel(const QString& id) {
    QSet<QString> favorites = favoriteModelIDs();
    // remove returns false when the id was absent, and the id is then inserted. Toggling the same
    // id twice restores the set.
    if (!favorites.remove(id)) favorites.insert(id);
    // Readers never rely on the order; sorting keeps the stored text stable between runs.
    QStringList ids(favorites.begin(), favorites.end());
    ids.sort();
    m_settings.setValue(favoritesKey, StoredIDList::join(ids));
}

QStringList ModelPickerModel::recentModelIDs() const {
    return StoredIDList::split(m_settings.value(recentsKey).toString());
}

void ModelPickerModel::noteModelUse(const QString& id) {
    QStringList ids = recentModelIDs();
    // Removing before prepending keeps each id once. With recents [a, b, c], a use of b gives [b,
    // a, c]. The cut to recentLimit then drops the oldest entries.
    ids.removeAll(id);
    ids.prepend(id);
    m_settings.setValue(recentsKey, StoredIDList::join(ids.mid(0, recentLimit)));
}

ModelMenuContent ModelPickerModel::menuContent(const ModelCatalog& catalog,
                                               const QString& selectedID,
                                               const PrivateLock& lock) const {
    const QList<ModelCatalog::Group> groups = visibleGroups(catalog, lock);
    QList<ModelInfo> all;
    for (const ModelCatalog::Group& g : groups) all += g.models;
    const QSet<QString> favorites = favoriteModelIDs();
    auto pickSymbol = [&](const ModelInfo& m, const QString& otherwise) {
        return m.id == selectedID ? u"checkmark"_qs : otherwise;
    };

    ModelMenuContent content;
    content.manageTitle = manageTitle;

    ModelMenuSection favSection{ModelMenuSection::Kind::favorites, favoritesTitle, {}};
    // Walking `all` rather than the favourite set keeps catalogue order. It also skips stored
    // favourites that the lock hides or that left the catalogue.
    for (const ModelInfo& m : all)
        if (favorites.contains(m.id))
            favSection.items.append(item(m, pickSymbol(m, u"star.fill"_qs)));
    if (!favSection.items.isEmpty()) content.sections.append(favSection);

    // A model is either a favourite or a recent one in the menu, never both.
    ModelMenuSection recentSection{ModelMenuSection::Kind::recent, recentTitle, {}};
    QSet<QString> listed;
    for (const QString& id : recentModelIDs()) {
        // `listed` guards against an id that is stored twice in the recent list.
        if (favorites.contains(id) || listed.contains(id)) continue;
        auto it =
            std::find_if(all.cbegin(), all.cend(), [&](const ModelInfo& m) { return m.id == id; });
        // A recent id missing from the visible models (hidden by the lock, or gone from the
        // catalogue) is skipped.
        if (it == all.cend()) continue;
        listed.insert(id);
        recentSection.items.append(item(*it, pickSymbol(*it, u"clock"_qs)));
    }
    if (!recentSection.items.isEmpty()) content.sections.append(recentSection);

    for (const ModelCatalog::Group& g : groups) {
        ModelMenuSection picks{ModelMenuSection::Kind::provider, g.provider, {}};
        // Each provider gets two parallel sections. The pick section shows only the selection
        // checkmark. The manage section shows a filled or empty star whatever the selection.
        ModelMenuSection stars{ModelMenuSection::Kind::provider, g.provider, {}};
        for (const ModelInfo& m : g.models) {
            picks.items.append(item(m, pickSymbol(m, QString())));
            stars.items.append(item(m, favorites.contains(m.id) ? u"star.fill"_qs : u"star"_qs));
        }
        content.sections.append(picks);
        content.manageSections.append(stars);
    }
    return content;
}

QList<ModelPickerGroup> ModelPickerModel::popoverGroups(const ModelCatalog& catalog,
                                                        const QString& selectedID,
                                                        const PrivateLock& lock) {
    QList<ModelPickerGroup> groups;
    for (const ModelCatalog::Group& g : visibleGroups(catalog, lock)) {
        ModelPickerGroup group{g.provider, {}};
        for (const ModelInfo& m : g.models)
            group.rows.append({m, sourceLine(m), m.id == selectedID});
        groups.append(group);
    }
    return groups;
}

QString ModelPickerModel::sourceLine(const ModelInfo& model) {
    if (model.kind == ModelKind::local) return u"Local · free"_qs;
    return u"Cloud · "_qs + model.providerID;
}

void ModelPickerModel::pickFromMenu(StudioModel& model, const QString& id) {
    model.setSelectedModelID(id);
    // Only menu picks reach noteModelUse; pickFromPopover below leaves the recent list alone.
    noteModelUse(id);
}

void ModelPickerModel::pickFromPopover(StudioModel& model, const QString& id) {
    model.setSelectedModelID(id);
}

}  // namespace kelmora
