#pragma once
// What the model pickers show and do, without the widgets: the user's favourite and recently
// used models (kept in the settings), the content of the model menu (favourites, recent models,
// every model by provider and a submenu to star them) and the rows of the picker popover.
//
// Everything is read from the settings at call time, so every picker in the window agrees; the
// menus and the popover build their content anew each time they open.
//
//     QSettings settings;
//     ModelPickerModel picker(settings);
//     const PrivateLock lock = PrivateLock::read(settings, window.unlocked());
//     for (const ModelMenuSection& s : picker.menuContent(model.effectiveCatalog(),
//                                                         model.selectedModelID(), lock).sections)
//         ...
//     picker.pickFromMenu(model, id);   // selects it and puts it first among the recent models

#include <QList>
#include <QSet>
#include <QSettings>
#include <QString>
#include <QStringList>

#include "PrivateLock.h"
#include "kit/Models.h"

namespace kelmora {

class StudioModel;

// One entry of the model menu: the model's display name with an optional symbol.
struct ModelMenuItem {
    QString id;
    QString title;
    QString symbol;  // "checkmark", "star.fill", "star", "clock", or empty for the text alone
    bool operator==(const ModelMenuItem&) const = default;
};

struct ModelMenuSection {
    enum class Kind { favorites, recent, provider };
    Kind kind = Kind::provider;
    QString title;
    QList<ModelMenuItem> items;
    bool operator==(const ModelMenuSection&) const = default;
};

struct ModelMenuContent {
    // A click on an item of these sections picks the model.
    QList<ModelMenuSection> sections;
    // "★ Manage favorites": one section per provider; a click stars or un-stars the model and
    // leaves the selection alone.
    QString manageTitle;
    QList<ModelMenuSection> manageSections;

    // The models the menu lists (each once, however many sections show it).
    qint64 modelCount() const;

    bool operator==(const ModelMenuContent&) const = default;
};

// One row of the picker popover.
struct ModelPickerRow {
    ModelInfo model;
    QString source;  // "Local · free" or "Cloud · <provider>"
    bool selected = false;
    bool operator==(const ModelPickerRow&) const = default;
};

struct ModelPickerGroup {
    QString provider;
    QList<ModelPickerRow> rows;
    bool operator==(const ModelPickerGroup&) const = default;
};

class ModelPickerModel {
public:
    static inline const QString favoritesKey = QStringLiteral("favoriteModels");
    static inline const QString recentsKey = QStringLiteral("recentModels");
    static constexpr qsizetype recentLimit = 5;

    static inline const QString favoritesTitle = QStringLiteral("★ Favorites");
    static inline const QString recentTitle = QStringLiteral("Recent");
    static inline const QString manageTitle = QStringLiteral("★ Manage favorites");

    // `settings` must outlive the picker model.
    explicit ModelPickerModel(QSettings& settings) : m_settings(settings) {}

    // ---- favourites and recent models ------------------------------------------------------
    QSet<QString> favoriteModelIDs() const;
    // Stars the model, or un-stars it when it was a favourite.
    void toggleFavModel(const QString& id);
    // Newest first, at most five.
    QStringList recentModelIDs() const;
    // Puts the model first among the recent ones (once), keeping five.
    void noteModelUse(const QString& id);

    // ---- content ---------------------------------------------------------------------------
    // The model menu over the catalogue. Models hidden by the closed private lock are left out
    // of every section, the submenu included.
    ModelMenuContent menuContent(const ModelCatalog& catalog, const QString& selectedID,
                                 const PrivateLock& lock) const;
    // The popover's groups: the catalogue by provider without models the lock hides, and
    // without providers left empty.
    static QList<ModelPickerGroup> popoverGroups(const ModelCatalog& catalog,
                                                 const QString& selectedID,
                                                 const PrivateLock& lock);
    static QString sourceLine(const ModelInfo& model);

    // ---- picks -----------------------------------------------------------------------------
    // A pick in the menu: selects the model and notes its use.
    void pickFromMenu(StudioModel& model, const QString& id);
    // A pick in the popover: selects the model; the recent list stays as it is.
    static void pickFromPopover(StudioModel& model, const QString& id);

private:
    QSettings& m_settings;
};

}  // namespace kelmora
