// The model pickers without widgets: favourites and recent models kept in the settings, the
// model menu's sections and marks, the popover's rows, picks, and the private lock.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/library/ModelPickerModel.h"
#include "app/library/StoredIDList.h"
#include "kit/InMemoryKeyStore.h"
#include "kit/StudioModel.h"

using namespace kelmora;

namespace {

// Builds a catalogue entry from UTF-8 literals with the last two fields left empty and unset, so
// the test entries differ only in id, provider, display name and kind.
ModelInfo info(const char* id, const char* provider, const char* name, ModelKind kind) {
    return {QString::fromUtf8(id), QString::fromUtf8(provider), QString::fromUtf8(name), kind, {},
            std::nullopt};
}

// Catalogue order on purpose differs from the menu's: providers sorted by id, models by name.
const ModelCatalog kCatalog({
    info("gpt-image-1.5-high", "openai", "GPT Image High", ModelKind::cloud),
    info("flux-2-pro", "bfl", "FLUX.2 Pro", ModelKind::cloud),
    info("flux-pro-1.1", "bfl", "FLUX 1.1 Pro", ModelKind::cloud),
    info("z_image_turbo_1.0_q6p.ckpt", "local", "Z-Image Turbo", ModelKind::local),
    info("private_mix_q8p.ckpt", "local", "Soft Portraits", ModelKind::local),
    info("spicy.ckpt", "zz-civitai", "Spicy", ModelKind::local),
});

// Each test gets a fresh temporary directory and so a new settings file. The members are
// initialised in declaration order, so dir must come before iniPath, iniPath before settings, and
// settings before picker, which is built on *settings.
struct PickerFixture : ::testing::Test {
    QTemporaryDir dir;
    // Uses dir, which is already constructed because it is declared above.
    QString iniPath = dir.filePath(u"settings.ini"_qs);
    std::unique_ptr<QSettings> settings = openSettings();
    // Reads and writes the favourite and recent lists through this settings object, so tests can
    // check the stored keys directly.
    ModelPickerModel picker{*settings};
    // Default-constructed, it hides nothing: menus built with it list all six catalogue models.
    PrivateLock open;
    // Closed and marking both the "Soft Portraits" local model and the only zz-civitai model, so
    // locking it empties one provider and thins another.
    PrivateLock closed{true, {u"private_mix_q8p.ckpt"_qs, u"spicy.ckpt"_qs}};

    // Opens a second QSettings on the same file, so that after sync() a test checks what was
    // written to disk, not what the live object holds.
    std::unique_ptr<QSettings> openSettings() const {
        return std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
    }
    // Collects section titles in order, so a whole menu layout can be compared in one expectation.
    QStringList titles(const QList<ModelMenuSection>& sections) const {
        QStringList out;
        for (const ModelMenuSection& s : sections) out.append(s.title);
        return out;
    }
    QStringList ids(const ModelMenuSection& section) const {
        QStringList out;
        for (const ModelMenuItem& it : section.items) out.append(it.id);
        return out;
    }
};

// Builds a StudioModel with no image providers and an in-memory key store, keeping generations
// under root, and gives it kCatalog so that picks resolve against the same six models the menu
// lists.
std::unique_ptr<StudioModel> studio(const QString& root) {
    auto keys = std::make_shared<InMemoryKeyStore>();
    auto registry =
        std::make_shared<ProviderRegistry>(QList<std::shared_ptr<ImageProvider>>{}, keys);
    auto model =
        std::make_unique<StudioModel>(GenerationService(registry, GenerationStore(root)), keys);
    model->setCatalog(kCatalog);
    return model;
}

}  // namespace

// ---- favourites and recent models -------------------------------------------------------------

TEST_F(PickerFixture, FavouritesRoundTripThroughTheSettings) {
    EXPECT_TRUE(picker.favoriteModelIDs().isEmpty());
    // Toggling an absent id adds it, so after these two calls both ids are favourites.
    picker.toggleFavModel(u"flux-2-pro"_qs);
    picker.toggleFavModel(u"spicy.ckpt"_qs);
    picker.toggleFavModel(u"Flux-2-Pro"_qs);  // ids are compared exactly
    // A second toggle of the same id removes it, so the differently cased id leaves nothing
    // behind.
    picker.toggleFavModel(u"Flux-2-Pro"_qs);
    // Flushes the writes so the settings reopened below read them from the file.
    settings->sync();

    auto again = openSettings();
    const QSet<QString> expected = {u"flux-2-pro"_qs, u"spicy.ckpt"_qs};
    // A new picker over the reopened file reads the same set, which shows the favourites live only
    // in the settings.
    EXPECT_EQ(ModelPickerModel(*again).favoriteModelIDs(), expected);
    // One text, the ids joined with U+0001 in any order.
    const QStringList stored = again->value(u"favoriteModels"_qs).toString().split(QChar(1));
    EXPECT_EQ(QSet<QString>(stored.begin(), stored.end()), expected);

    picker.toggleFavModel(u"flux-2-pro"_qs);
    picker.toggleFavModel(u"spicy.ckpt"_qs);
    // With no favourite left, the stored value reads as an empty string.
    EXPECT_EQ(settings->value(u"favoriteModels"_qs).toString(), QString());
    EXPECT_TRUE(picker.favoriteModelIDs().isEmpty());
}

TEST_F(PickerFixture, StoredListsDropEmptyPieces) {
    // Leading, doubled and trailing separators each give an empty piece between them.
    settings->setValue(u"favoriteModels"_qs,
                       u"\x01"
                       "a\x01\x01"
                       "b\x01"_qs);
    settings->setValue(u"recentModels"_qs,
                       u"\x01\x01"
                       "c\x01"
                       "a"_qs);
    // Only the non-empty pieces survive the read.
    EXPECT_EQ(picker.favoriteModelIDs(), (QSet<QString>{u"a"_qs, u"b"_qs}));
    // Recent ids keep their stored order, unlike the favourites, which come back as a set.
    EXPECT_EQ(picker.recentModelIDs(), (QStringList{u"c"_qs, u"a"_qs}));
    // A null text gives no ids at all, rather than a single empty id.
    EXPECT_EQ(StoredIDList::split(QString()), QStringList());
}

TEST_F(PickerFixture, RecentsAreNewestFirstWithoutDuplicatesAndAtMostFive) {
    // Six uses against a limit of five, so the oldest, "a", falls off.
    for (const char* id : {"a", "b", "c", "d", "e", "f"})
        picker.noteModelUse(QString::fromUtf8(id));
    EXPECT_EQ(picker.recentModelIDs(), (QStringList{u"f"_qs, u"e"_qs, u"d"_qs, u"c"_qs, u"b"_qs}));
    // Using a listed id again moves it to the front instead of adding a copy, and the list stays
    // at five.
    picker.noteModelUse(u"c"_qs);
    EXPECT_EQ(picker.recentModelIDs(), (QStringList{u"c"_qs, u"f"_qs, u"e"_qs, u"d"_qs, u"b"_qs}));
    // Noting the newest id again leaves the order unchanged.
    picker.noteModelUse(u"c"_qs);
    settings->sync();
    // The stored text is the ids in newest-first order, joined with U+0001.
    EXPECT_EQ(openSettings()->value(u"recentModels"_qs).toString(),
              u"c\x01"
              "f\x01"
              "e\x01"
              "d\x01"
              "b"_qs);
}

// ---- the menu ------------------------------------------------------------------------------

TEST_F(PickerFixture, FirstUseShowsOnlyProvidersAndTheManageSubmenu) {
    // With nothing favoured or used yet, there are only provider sections, sorted by provider id:
    // bfl, local, openai, zz-civitai. The catalogue lists openai first.
    const ModelMenuContent menu = picker.menuContent(kCatalog, u"flux-2-pro"_qs, open);
    EXPECT_EQ(titles(menu.sections),
              (QStringList{u"bfl"_qs, u"local"_qs, u"openai"_qs, u"zz-civitai"_qs}));
    EXPECT_EQ(menu.manageTitle, u"★ Manage favorites"_qs);
    // The manage submenu repeats the provider sections.
    EXPECT_EQ(titles(menu.manageSections), titles(menu.sections));
    // Providers by id, models by display name; only the selected model is marked.
    EXPECT_EQ(menu.sections[0].items,
              (QList<ModelMenuItem>{{u"flux-pro-1.1"_qs, u"FLUX 1.1 Pro"_qs, QString()},
                                    {u"flux-2-pro"_qs, u"FLUX.2 Pro"_qs, u"checkmark"_qs}}));
    // In the submenu, each model not yet favoured gets the outline star, whatever the selection.
    EXPECT_EQ(menu.manageSections[0].items,
              (QList<ModelMenuItem>{{u"flux-pro-1.1"_qs, u"FLUX 1.1 Pro"_qs, u"star"_qs},
                                    {u"flux-2-pro"_qs, u"FLUX.2 Pro"_qs, u"star"_qs}}));
    // Six is the number of catalogue models, although each model also appears in the submenu.
    EXPECT_EQ(menu.modelCount(), 6);
}

TEST_F(PickerFixture, FavouritesAndRecentSectionsNeverRepeatAModel) {
    picker.noteModelUse(u"gpt-image-1.5-high"_qs);
    // The recent list stores this id even though the catalogue lacks it.
    picker.noteModelUse(u"gone-from-catalogue"_qs);
    picker.noteModelUse(u"flux-2-pro"_qs);
    picker.noteModelUse(u"spicy.ckpt"_qs);
    // spicy.ckpt is now both recent and favourite, so the menu shows it only among the favourites.
    picker.toggleFavModel(u"spicy.ckpt"_qs);
    picker.toggleFavModel(u"z_image_turbo_1.0_q6p.ckpt"_qs);
    // A favourite that is not in the catalogue.
    picker.toggleFavModel(u"deleted.ckpt"_qs);

    const ModelMenuContent menu = picker.menuContent(kCatalog, u"spicy.ckpt"_qs, open);
    // Favourites, Recent, then the four provider sections.
    ASSERT_EQ(menu.sections.size(), 6);
    const ModelMenuSection& favs = menu.sections[0];
    EXPECT_EQ(favs.kind, ModelMenuSection::Kind::favorites);
    EXPECT_EQ(favs.title, u"★ Favorites"_qs);
    // Catalogue-menu order, not stored order; the selected favourite shows the check mark.
    EXPECT_EQ(favs.items, (QList<ModelMenuItem>{{u"z_image_turbo_1.0_q6p.ckpt"_qs,
                                                 u"Z-Image Turbo"_qs, u"star.fill"_qs},
                                                {u"spicy.ckpt"_qs, u"Spicy"_qs, u"checkmark"_qs}}));
    // Stored recents are spicy, flux-2-pro, gone-from-catalogue and gpt-image-1.5-high, and only
    // two of them remain shown.
    const ModelMenuSection& recent = menu.sections[1];
    EXPECT_EQ(recent.kind, ModelMenuSection::Kind::recent);
    EXPECT_EQ(recent.title, u"Recent"_qs);
    // Newest first, without the favourite and without ids the catalogue no longer has.
    EXPECT_EQ(recent.items, (QList<ModelMenuItem>{
                                {u"flux-2-pro"_qs, u"FLUX.2 Pro"_qs, u"clock"_qs},
                                {u"gpt-image-1.5-high"_qs, u"GPT Image High"_qs, u"clock"_qs}}));
    // The submenu marks favourites, not the selection.
    EXPECT_EQ(menu.manageSections[3].items,
              (QList<ModelMenuItem>{{u"spicy.ckpt"_qs, u"Spicy"_qs, u"star.fill"_qs}}));
    // Still six: the four entries repeated in Favourites and Recent do not add to the count, so it
    // does not sum the items of every section.
    EXPECT_EQ(menu.modelCount(), 6);
    // A favourite that left the catalogue stays stored.
    EXPECT_TRUE(picker.favoriteModelIDs().contains(u"deleted.ckpt"_qs));
}

TEST_F(PickerFixture, ClosedLockLeavesMarkedModelsOutOfEverySection) {
    // The favourite, and one of the two recents, are models that the closed lock marks.
    picker.toggleFavModel(u"private_mix_q8p.ckpt"_qs);
    picker.noteModelUse(u"spicy.ckpt"_qs);
    picker.noteModelUse(u"flux-2-pro"_qs);

    // With the lock open, every section appears and all six models count.
    const ModelMenuContent shown = picker.menuContent(kCatalog, QString(), open);
    EXPECT_EQ(titles(shown.sections), (QStringList{u"★ Favorites"_qs, u"Recent"_qs, u"bfl"_qs,
                                                   u"local"_qs, u"openai"_qs, u"zz-civitai"_qs}));
    EXPECT_EQ(shown.modelCount(), 6);

    const ModelMenuContent locked = picker.menuContent(kCatalog, QString(), closed);
    // No favourites left, the recent list without the marked model, and a provider with only
    // marked models loses its section in the menu and the submenu.
    EXPECT_EQ(titles(locked.sections),
              (QStringList{u"Recent"_qs, u"bfl"_qs, u"local"_qs, u"openai"_qs}));
    // spicy.ckpt is dropped from Recent, leaving only flux-2-pro.
    EXPECT_EQ(ids(locked.sections[0]), QStringList{u"flux-2-pro"_qs});
    // Section 2 is local, which keeps only its unmarked model.
    EXPECT_EQ(ids(locked.sections[2]), QStringList{u"z_image_turbo_1.0_q6p.ckpt"_qs});
    EXPECT_EQ(titles(locked.manageSections), (QStringList{u"bfl"_qs, u"local"_qs, u"openai"_qs}));
    EXPECT_EQ(ids(locked.manageSections[1]), QStringList{u"z_image_turbo_1.0_q6p.ckpt"_qs});
    // Six models minus the two marked ones.
    EXPECT_EQ(locked.modelCount(), 4);
    // The stored lists are not touched by hiding.
    EXPECT_TRUE(picker.favoriteModelIDs().contains(u"private_mix_q8p.ckpt"_qs));
    // The stored recents still hold the hidden model, newest first.
    EXPECT_EQ(picker.recentModelIDs(), (QStringList{u"flux-2-pro"_qs, u"spicy.ckpt"_qs}));
}

TEST_F(PickerFixture, LockStateComesFromThePasswordAndTheWindowsUnlockedFlag) {
    // The nsfwModels key holds the ids the lock marks.
    settings->setValue(u"nsfwModels"_qs, QStringList{u"spicy.ckpt"_qs});
    // Marked models alone do not close the lock while no password hash is stored.
    EXPECT_FALSE(PrivateLock::read(*settings, false).closed);  // no password
    // Only whether a hash is stored matters here, since read() is given no password to compare.
    settings->setValue(u"privatePassHash"_qs, u"5e884898da28"_qs);
    EXPECT_TRUE(PrivateLock::read(*settings, false).hides(u"spicy.ckpt"_qs));
    // The lock hides only the listed ids.
    EXPECT_FALSE(PrivateLock::read(*settings, false).hides(u"flux-2-pro"_qs));
    // The second argument, the window's unlocked flag, opens the lock despite the stored hash.
    EXPECT_FALSE(PrivateLock::read(*settings, true).hides(u"spicy.ckpt"_qs));
    // Read back from the file, a list of one name is still that name.
    settings->sync();
    EXPECT_TRUE(PrivateLock::read(*openSettings(), false).hides(u"spicy.ckpt"_qs));
    // Without the key, the marked list is empty rather than holding one empty name.
    settings->remove(u"nsfwModels"_qs);
    EXPECT_TRUE(PrivateLock::read(*settings, false).nsfwModels.isEmpty());
}

TEST_F(PickerFixture, EmptyCatalogueGivesAnEmptyManageSubmenuOnly) {
    // The stored favourite and recent ids have no match in an empty catalogue, so they make no
    // section.
    picker.toggleFavModel(u"flux-2-pro"_qs);
    picker.noteModelUse(u"flux-2-pro"_qs);
    const ModelMenuContent menu = picker.menuContent(ModelCatalog(), QString(), open);
    EXPECT_TRUE(menu.sections.isEmpty());
    EXPECT_TRUE(menu.manageSections.isEmpty());
    // The submenu title is set even when there is nothing to manage.
    EXPECT_EQ(menu.manageTitle, u"★ Manage favorites"_qs);
    EXPECT_EQ(menu.modelCount(), 0);
    // The popover groups come from the catalogue alone, through a static call that uses no stored
    // lists.
    EXPECT_TRUE(ModelPickerModel::popoverGroups(ModelCatalog(), QString(), open).isEmpty());
}

// ---- the popover ---------------------------------------------------------------------------

TEST_F(PickerFixture, PopoverRowsHideMarkedModelsWhileLocked) {
    const QList<ModelPickerGroup> all =
        ModelPickerModel::popoverGroups(kCatalog, u"z_image_turbo_1.0_q6p.ckpt"_qs, open);
    // One group per provider, in the same provider order as the menu.
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[1].provider, u"local"_qs);
    // Rows sorted by display name, so "Soft Portraits" (catalogue index 4) comes before "Z-Image
    // Turbo" (index 3). The third field marks the selected model.
    EXPECT_EQ(all[1].rows,
              (QList<ModelPickerRow>{{kCatalog.models()[4], u"Local · free"_qs, false},
                                     {kCatalog.models()[3], u"Local · free"_qs, true}}));
    // Cloud rows name their provider, while local rows read "Local · free".
    EXPECT_EQ(all[2].rows[0].source, u"Cloud · openai"_qs);

    // The closed lock drops the zz-civitai group entirely and leaves local with its one unmarked
    // row.
    const QList<ModelPickerGroup> locked =
        ModelPickerModel::popoverGroups(kCatalog, u"z_image_turbo_1.0_q6p.ckpt"_qs, closed);
    QStringList providers;
    for (const ModelPickerGroup& g : locked) providers.append(g.provider);
    EXPECT_EQ(providers, (QStringList{u"bfl"_qs, u"local"_qs, u"openai"_qs}));
    ASSERT_EQ(locked[1].rows.size(), 1);
    EXPECT_EQ(locked[1].rows[0].model.id, u"z_image_turbo_1.0_q6p.ckpt"_qs);
}

TEST_F(PickerFixture, MenuPickNotesUsePopoverPickDoesNot) {
    // Generations go under a subfolder of the fixture's temporary directory.
    const auto model = studio(dir.filePath(u"projects"_qs));
    // A menu pick both selects the model and notes its use.
    picker.pickFromMenu(*model, u"flux-pro-1.1"_qs);
    EXPECT_EQ(model->selectedModelID(), u"flux-pro-1.1"_qs);
    EXPECT_EQ(picker.recentModelIDs(), QStringList{u"flux-pro-1.1"_qs});

    // A static call on the model alone; the recent list below stays unchanged.
    ModelPickerModel::pickFromPopover(*model, u"gpt-image-1.5-high"_qs);
    EXPECT_EQ(model->selectedModelID(), u"gpt-image-1.5-high"_qs);
    EXPECT_EQ(picker.recentModelIDs(), QStringList{u"flux-pro-1.1"_qs});

    // The next menu shows the first pick under "Recent" and marks the popover's pick.
    const ModelMenuContent menu =
        picker.menuContent(model->effectiveCatalog(), model->selectedModelID(), open);
    EXPECT_EQ(menu.sections[0].items,
              (QList<ModelMenuItem>{{u"flux-pro-1.1"_qs, u"FLUX 1.1 Pro"_qs, u"clock"_qs}}));
    EXPECT_EQ(menu.sections[3].items[0].symbol, u"checkmark"_qs);

    // Starring the selected recent model moves it to the favourites with the check mark.
    picker.pickFromMenu(*model, u"flux-pro-1.1"_qs);
    picker.toggleFavModel(u"flux-pro-1.1"_qs);
    const ModelMenuContent starred =
        picker.menuContent(model->effectiveCatalog(), model->selectedModelID(), open);
    // Recent is gone, because its only model is now a favourite, so a provider section follows
    // directly.
    EXPECT_EQ(starred.sections[0].kind, ModelMenuSection::Kind::favorites);
    EXPECT_EQ(starred.sections[0].items,
              (QList<ModelMenuItem>{{u"flux-pro-1.1"_qs, u"FLUX 1.1 Pro"_qs, u"checkmark"_qs}}));
    EXPECT_EQ(starred.sections[1].kind, ModelMenuSection::Kind::provider);
}
