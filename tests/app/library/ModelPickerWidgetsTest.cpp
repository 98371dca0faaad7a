// The model pickers as the user meets them: a click on a menu entry or a popover row.
#include <gtest/gtest.h>

#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidgetAction>

#include "app/library/ModelMenu.h"
#include "app/library/ModelPickerModel.h"
#include "app/library/ModelPickerPopover.h"
#include "kit/InMemoryKeyStore.h"
#include "kit/StudioModel.h"

using namespace kelmora;

namespace {

// Same entry builder as in the model tests: id, provider, name and kind, with the last two fields
// empty.
ModelInfo pickerInfo(const char* id, const char* provider, const char* name, ModelKind kind) {
    return {QString::fromUtf8(id), QString::fromUtf8(provider), QString::fromUtf8(name), kind, {},
            std::nullopt};
}

// Builds a StudioModel with no providers over three models, two of them local, so the local group
// gets two rows.
struct Studio {
    QTemporaryDir dir;
    std::unique_ptr<StudioModel> model;
    Studio() {
        // Clears the application's default settings, the same store the widgets read and the tests
        // check, so no favourites, recents, marks or password carry over between tests.
        QSettings().clear();
        auto keys = std::make_shared<InMemoryKeyStore>();
        auto registry =
            std::make_shared<ProviderRegistry>(QList<std::shared_ptr<ImageProvider>>{}, keys);
        model = std::make_unique<StudioModel>(
            GenerationService(registry, GenerationStore(dir.path())), keys);
        model->setCatalog(ModelCatalog({
            pickerInfo("flux-2-pro", "bfl", "FLUX.2 Pro", ModelKind::cloud),
            pickerInfo("z_image_turbo_1.0_q6p.ckpt", "local", "Z-Image Turbo", ModelKind::local),
            pickerInfo("spicy.ckpt", "local", "Spicy", ModelKind::local),
        }));
        // Starts on a cloud model, so a pick of a local one is a visible change.
        model->setSelectedModelID("flux-2-pro");
    }
};

// Rows are found by their object name and carry their model's id in the "modelID" property.
QStringList rowIDs(QWidget& popover) {
    QStringList out;
    for (QWidget* row : popover.findChildren<QWidget*>("modelRow"))
        out.append(row->property("modelID").toString());
    return out;
}

// Menu entries carry their model id in data(). Returns null when no entry matches, and the callers
// assert against that.
QAction* actionFor(QMenu& menu, const QString& id) {
    for (QAction* a : menu.actions())
        if (a->data().toString() == id) return a;
    return nullptr;
}

}  // namespace

TEST(ModelPickerPopover, AClickSelectsTheModelWithoutTouchingRecents) {
    Studio s;
    // The false argument gives no window unlock, as in the lock test below.
    ModelPickerPopover popover(*s.model, false);
    popover.show();
    QSignalSpy picked(&popover, &ModelPickerPopover::picked);
    QWidget* row = nullptr;
    for (QWidget* r : popover.findChildren<QWidget*>("modelRow"))
        if (r->property("modelID") == "z_image_turbo_1.0_q6p.ckpt") row = r;
    ASSERT_NE(row, nullptr);
    // Clicks well inside the row rather than on its edge.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(s.model->selectedModelID(), "z_image_turbo_1.0_q6p.ckpt");
    EXPECT_EQ(picked.size(), 1);
    // A popover pick leaves the stored recents empty.
    EXPECT_TRUE(QSettings().value("recentModels").toString().isEmpty());
    // Each row names its source.
    QStringList sources;
    // Labels containing " · " are taken as the rows' source labels.
    for (QLabel* l : popover.findChildren<QLabel*>())
        if (l->text().contains(" · ")) sources.append(l->text());
    EXPECT_TRUE(sources.contains("Cloud · bfl"));
    EXPECT_TRUE(sources.contains("Local · free"));
}

TEST(ModelPickerPopover, MarkedModelsStayHiddenWhileLocked) {
    Studio s;
    // Marks the model and stores a hash, which closes the lock. Both are written before the
    // popovers are built.
    QSettings().setValue("nsfwModels", QStringList{"spicy.ckpt"});
    QSettings().setValue("privatePassHash", "hash");
    ModelPickerPopover locked(*s.model, false);
    EXPECT_FALSE(rowIDs(locked).contains("spicy.ckpt"));
    // The window's unlocked flag shows the marked model under the same settings.
    ModelPickerPopover unlocked(*s.model, true);
    EXPECT_TRUE(rowIDs(unlocked).contains("spicy.ckpt"));
}

TEST(ModelMenu, APickSelectsAndNotesUseAndManagingStarsOnly) {
    Studio s;
    // The menu gets the studio model and the window's unlocked flag, here always false, through
    // callables.
    ModelMenu menu([&]() -> StudioModel& { return *s.model; }, [] { return false; });
    QAction* pick = actionFor(menu, "z_image_turbo_1.0_q6p.ckpt");
    ASSERT_NE(pick, nullptr);
    pick->trigger();
    EXPECT_EQ(s.model->selectedModelID(), "z_image_turbo_1.0_q6p.ckpt");
    // A menu pick notes its use, and the list holds just this id.
    EXPECT_EQ(QSettings().value("recentModels").toString(), "z_image_turbo_1.0_q6p.ckpt");

    // Each rebuild runs again what opening the menu runs.
    menu.rebuild();
    menu.rebuild();
    // Runs pending deferred deletions, so any submenu a rebuild scheduled for deletion is gone
    // before counting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Opening the menu again and again keeps one submenu.
    EXPECT_EQ(menu.findChildren<QMenu*>("manageFavorites").size(), 1);
    auto* manage = menu.findChild<QMenu*>("manageFavorites");
    ASSERT_NE(manage, nullptr);
    QAction* star = actionFor(*manage, "flux-2-pro");
    ASSERT_NE(star, nullptr);
    // Starring toggles the favourite only. The selection stays on the earlier pick.
    star->trigger();
    EXPECT_EQ(QSettings().value("favoriteModels").toString(), "flux-2-pro");
    EXPECT_EQ(s.model->selectedModelID(), "z_image_turbo_1.0_q6p.ckpt");
}

// Each group of the menu is headed by its title, in a row of its own that shows it (the style
// draws a menu's own section titles as bare lines) and is never chosen.
TEST(ModelMenu, EachGroupIsHeadedByItsTitle) {
    Studio s;
    ModelMenu menu([&]() -> StudioModel& { return *s.model; }, [] { return false; });
    menu.rebuild();
    QSettings settings;
    // Builds the expected sections from the same default settings, with the window not unlocked,
    // matching the menu's callbacks.
    const ModelMenuContent content = ModelPickerModel(settings).menuContent(
        s.model->effectiveCatalog(), s.model->selectedModelID(),
        PrivateLock::read(settings, false));
    QStringList expected;
    for (const ModelMenuSection& section : content.sections) expected << section.title;
    ASSERT_FALSE(expected.isEmpty());
    QStringList shown;
    for (QAction* a : menu.actions()) {
        // Only headings are widget actions; model entries are skipped.
        auto* heading = qobject_cast<QWidgetAction*>(a);
        if (!heading) continue;
        auto* label = qobject_cast<QLabel*>(heading->defaultWidget());
        ASSERT_NE(label, nullptr);
        EXPECT_FALSE(heading->isEnabled());
        shown << label->text();
    }
    // One heading per section, in the same order.
    EXPECT_EQ(shown, expected);
}
