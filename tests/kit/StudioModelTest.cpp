// The studio model's state: initial values, change notification, the effective catalogue and
// the selection rules, cost texts and keys.

#include <QSet>

#include "Coro.h"
#include "StudioModelFixture.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// A key store that refuses every write.
class RefusingKeyStore : public InMemoryKeyStore {
public:
    // Every write reports failure, which drives the "couldn't be saved" path of
    // StudioModel::setKey.
    QCoro::Task<bool> setKey(std::optional<QString>, QString) override { co_return false; }
};

// The helper collects model ids in catalogue order, so tests can compare ordering.
QStringList ids(const ModelCatalog& c) {
    QStringList out;
    for (const ModelInfo& m : c.models()) out << m.id;
    return out;
}

}  // namespace

// A new studio picks up project folders that exist at construction and selects the first local
// model, even though a cloud model comes first in the catalogue.
TEST_F(StudioModelFixture, StartsWithTheInitialSettingsAndTheFirstLocalModel) {
    QDir(root.path()).mkpath("Orman");
    auto studio = newStudio();
    // The catalogue lists the cloud model first; the first local one is chosen.
    EXPECT_EQ(ids(studio->catalog()), (QStringList{"c1", "c2", "l1", "l2"}));
    EXPECT_EQ(studio->selectedModelID(), "l1");
    EXPECT_EQ(studio->width(), 1024);
    EXPECT_EQ(studio->height(), 1024);
    EXPECT_EQ(studio->steps(), 0);
    EXPECT_EQ(studio->guidance(), 0);
    // The default strength is 0.6 while steps and guidance default to 0, which makeRequest treats
    // as unset.
    EXPECT_EQ(studio->strength(), 0.6);
    EXPECT_FALSE(studio->initImagePath());
    EXPECT_EQ(studio->selectedProject(), "Genel");
    EXPECT_EQ(studio->projects(), (QStringList{"Genel", "Orman"}));
    EXPECT_TRUE(studio->history().isEmpty());
    EXPECT_FALSE(studio->isGenerating());
    EXPECT_FALSE(studio->isQueued());
    EXPECT_FALSE(studio->lastError());

    // Without local models the first model; without any model nothing.
    local = std::make_shared<ScriptedProvider>("local", ModelKind::local, QList<ModelInfo>{});
    // Replacing the fixture's provider before newStudio() changes the catalogue it builds. With no
    // local models, the first model overall, "c1", is chosen.
    EXPECT_EQ(newStudio()->selectedModelID(), "c1");
    cloud = std::make_shared<ScriptedProvider>("cloudco", ModelKind::cloud, QList<ModelInfo>{});
    // With neither provider offering a model, the selection is the empty string.
    EXPECT_EQ(newStudio()->selectedModelID(), "");
}

// Setters emit only when the stored value really differs. Lists compare element by element, and
// optional strings distinguish absent from empty.
TEST_F(StudioModelFixture, NotifiesOnlyOnARealChange) {
    auto studio = newStudio();
    SignalCount prompt(studio.get(), &StudioModel::promptChanged);
    SignalCount loras(studio.get(), &StudioModel::selectedLorasChanged);
    SignalCount init(studio.get(), &StudioModel::initImagePathChanged);
    SignalCount catalog(studio.get(), &StudioModel::catalogChanged);

    studio->setPrompt("a fox");
    studio->setPrompt("a fox");
    EXPECT_EQ(prompt.count, 1);

    QList<LoRARef> list = studio->selectedLoras();
    list.append({"style.safetensors", 0.8});
    studio->setSelectedLoras(list);
    studio->setSelectedLoras(list);
    list[0].weight = 0.7;  // a field of an element counts
    studio->setSelectedLoras(list);
    // Two emissions: adding the LoRA, and changing its weight. The identical repeat in between
    // does not count.
    EXPECT_EQ(loras.count, 2);

    studio->setInitImagePath(QString());  // absent to present-but-empty is a change
    studio->setInitImagePath(QString());
    studio->setInitImagePath(std::nullopt);
    // Absent to empty, then empty to absent, gives two emissions; the repeated empty path gives
    // none.
    EXPECT_EQ(init.count, 2);

    // The catalogue has no equality: every write notifies.
    studio->setCatalog(studio->catalog());
    studio->setCatalog(studio->catalog());
    // setCatalog cannot compare catalogues, so both writes of the same catalogue notify.
    EXPECT_EQ(catalog.count, 2);
}

// Models reported by the engine replace the built-in local list in effectiveCatalog, while
// catalog() keeps its 4 built-in models. A selection outside the new list moves to the first model
// of local kind, or the first model overall.
TEST_F(StudioModelFixture, EngineModelsReplaceTheBuiltInLocalList) {
    const ModelInfo e1 = model("engine_a.ckpt", "local", ModelKind::local);
    const ModelInfo e2 = model("engine_b.ckpt", "local", ModelKind::local);
    // This model comes from the local provider but has cloud kind. It is listed, but it is never
    // picked as the first local model.
    const ModelInfo eCloud = model("odd", "local", ModelKind::cloud);
    struct Case {
        const char* name;
        QString selected;
        QList<ModelInfo> engine;
        QString expectedSelection;
        QStringList effective;
    };
    const Case cases[] = {
        {"a cloud selection survives",
         "c2",
         {e1, e2},
         "c2",
         {"c1", "c2", "engine_a.ckpt", "engine_b.ckpt"}},
        {"a built-in local model moves to the engine's first local one",
         "l1",
         {eCloud, e2, e1},
         "engine_b.ckpt",
         {"c1", "c2", "odd", "engine_b.ckpt", "engine_a.ckpt"}},
        {"a reported model stays selected",
         "engine_a.ckpt",
         {e2, e1},
         "engine_a.ckpt",
         {"c1", "c2", "engine_b.ckpt", "engine_a.ckpt"}},
        {"no local model reported: the first model", "l2", {eCloud}, "c1", {"c1", "c2", "odd"}},
        {"an empty list restores the built-in models",
         "engine_a.ckpt",
         {},
         "l1",
         {"c1", "c2", "l1", "l2"}},
        {"a model reported twice is one row", "c1", {e1, e1}, "c1", {"c1", "c2", "engine_a.ckpt"}},
    };
    for (const Case& c : cases) {
        auto studio = newStudio();
        studio->setSelectedModelID(c.selected);
        studio->setEngineModels(c.engine);
        // The expected rows drop repeated entries while keeping the first occurrence's order,
        // matching the dedup in setEngineModels.
        QList<ModelInfo> rows;
        for (const ModelInfo& m : c.engine)
            if (!rows.contains(m)) rows.append(m);
        EXPECT_EQ(studio->engineModels(), rows) << c.name;
        EXPECT_EQ(studio->selectedModelID(), c.expectedSelection) << c.name;
        EXPECT_EQ(ids(studio->effectiveCatalog()), c.effective) << c.name;
        // The built-in catalogue is never altered by engine reports.
        EXPECT_EQ(studio->catalog().models().size(), 4) << c.name;
    }
}

// Setting an identical engine list emits nothing. Clearing it emits once for the list and once for
// the selection, which falls back from the engine model to "l1".
TEST_F(StudioModelFixture, TheSameEngineListNotifiesNobody) {
    auto studio = newStudio();
    const QList<ModelInfo> engine{model("engine_a.ckpt", "local", ModelKind::local)};
    studio->setEngineModels(engine);
    SignalCount models(studio.get(), &StudioModel::engineModelsChanged);
    SignalCount selection(studio.get(), &StudioModel::selectedModelIDChanged);
    studio->setEngineModels(engine);
    EXPECT_EQ(models.count, 0);
    EXPECT_EQ(selection.count, 0);
    studio->setEngineModels({});
    EXPECT_EQ(models.count, 1);
    EXPECT_EQ(selection.count, 1);

    // An empty catalogue leaves the selection alone.
    cloud = std::make_shared<ScriptedProvider>("cloudco", ModelKind::cloud, QList<ModelInfo>{});
    local = std::make_shared<ScriptedProvider>("local", ModelKind::local, QList<ModelInfo>{});
    // With an empty catalogue there is nothing to fall back to, so even an unknown selection is
    // kept.
    auto empty = newStudio();
    empty->setSelectedModelID("gone");
    empty->setEngineModels({});
    EXPECT_EQ(empty->selectedModelID(), "gone");
}

// Local models show "Ücretsiz". Cloud models show "~$" and the price with three decimals, so a
// price of 0.0 still reads "~$0.000". An unknown id gives an empty text and no selected model.
TEST_F(StudioModelFixture, CostTextOfTheSelectedModel) {
    auto studio = newStudio();
    studio->setCatalog(ModelCatalog(
        {model("free", "local", ModelKind::local), model("cheap", "x", ModelKind::cloud, 0.04),
         model("odd", "x", ModelKind::cloud, 0.055), model("dear", "x", ModelKind::cloud, 1.5),
         model("zero", "x", ModelKind::cloud, 0.0)}));
    const std::pair<QString, QString> cases[] = {
        {"free", "Ücretsiz"}, {"cheap", "~$0.040"}, {"odd", "~$0.055"},
        {"dear", "~$1.500"},  {"zero", "~$0.000"},  {"nothing", ""},
    };
    for (const auto& [id, text] : cases) {
        studio->setSelectedModelID(id);
        EXPECT_EQ(studio->estimatedCostText(), text) << id.toStdString();
        EXPECT_EQ(studio->selectedModel().has_value(), id != "nothing");
    }
}

// keyStatus and setKey go through the injected key store. std::nullopt removes a key, and
// successful saves leave lastError untouched.
TEST_F(StudioModelFixture, KeysThroughTheKeyStore) {
    auto studio = newStudio();
    EXPECT_FALSE(run(studio->keyStatus("openai")));
    run(studio->setKey(QString("sk-1"), "openai"));
    EXPECT_TRUE(run(studio->keyStatus("openai")));
    EXPECT_EQ(keys->keyNow("openai"), QString("sk-1"));
    run(studio->setKey(std::nullopt, "openai"));
    EXPECT_FALSE(run(studio->keyStatus("openai")));
    EXPECT_FALSE(studio->lastError());

    auto refusing = std::make_shared<RefusingKeyStore>();
    // The studio is built directly from the fixture's service, the refusing store and the clock,
    // bypassing newStudio.
    StudioModel refused(service(), refusing, clock);
    refused.setLastError(QString("earlier"));
    run(refused.setKey(QString("sk-2"), "bfl"));
    ASSERT_TRUE(refused.lastError());
    // On a refused write, the earlier error is replaced by a sentence about the keyring.
    EXPECT_TRUE(refused.lastError()->startsWith("The API key couldn't be saved to the keyring — "));
    // The sentence never echoes the key text.
    EXPECT_FALSE(refused.lastError()->contains("sk-2"));

    // A successful save neither clears nor sets the last error.
    studio->setLastError(QString("earlier"));
    run(studio->setKey(QString("sk-3"), "bfl"));
    EXPECT_EQ(studio->lastError(), QString("earlier"));
}

// The engine names a model under its own short id and, once downloaded, under the checkpoint's
// file name: the pickers list it once, under the checkpoint, and a selection of either name
// selects that row.
TEST_F(StudioModelFixture, OneRowPerModelWhateverNamesTheEngineGivesIt) {
    // The lambda builds a local-kind ModelInfo from an id and display name. Inside this test it
    // shadows the fixture's local provider.
    const auto local = [](const char* id, const char* name) {
        return ModelInfo{QString::fromUtf8(id), "local", QString::fromUtf8(name),
                         ModelKind::local,      {},      std::nullopt};
    };
    const ModelInfo zAlias = local("z-image-turbo", "Z-Image Turbo");
    const ModelInfo schnellAlias = local("schnell", "FLUX.1 schnell");
    const ModelInfo dev = local("dev", "FLUX.1 dev");
    const ModelInfo klein = local("flux_2_klein_4b_q6p.ckpt", "FLUX.2 Klein 4B");
    const ModelInfo schnellFile = local("flux_1_schnell_q8p.ckpt", "FLUX.1 schnell");
    const ModelInfo zFile = local("z_image_turbo_1.0_q6p.ckpt", "Z-Image Turbo 1.0");
    const ModelInfo devFile = local("flux_1_dev_q8p.ckpt", "FLUX.1 [dev]");
    const ModelInfo sd15 = local("sd_v1.5_f16.ckpt", "Stable Diffusion 1.5");
    // The engine's own checkpoint of a model, and the user's download of it from Civitai under
    // another file name: letters and digits alike, two files all the same.
    const ModelInfo jugg = local("juggernaut_xl_ragnarok_q6p_q8p.ckpt", "Juggernaut XL Ragnarok");
    const ModelInfo juggCivitai =
        local("juggernautXL_ragnarok.safetensors", "juggernautXL_ragnarok");
    const ModelInfo zCivitai = local("z_image_turbo.safetensors", "z_image_turbo");
    struct Case {
        const char* name;
        QList<ModelInfo> engine;
        QString selected;
        QList<ModelInfo> rows;
        QString selection;
    };
    // A short engine id joins a downloaded file whose display name matches it. A name without a
    // release number joins a single file with one, and a "v" before the version or brackets around
    // a word are ignored. The merged row takes the short id's position but the file's id, and the
    // selection follows. Two files, two different releases, or an ambiguous match stay separate.
    const Case cases[] = {
        {"nothing downloaded: the engine's own names",
         {zAlias, schnellAlias, dev, klein},
         "z-image-turbo",
         {zAlias, schnellAlias, dev, klein},
         "z-image-turbo"},
        {"downloaded checkpoints take their model's row and the selection with it",
         {zAlias, schnellAlias, dev, klein, schnellFile, zFile, devFile},
         "z-image-turbo",
         {zFile, schnellFile, devFile, klein},
         "z_image_turbo_1.0_q6p.ckpt"},
        {"a selected checkpoint stays",
         {zAlias, schnellAlias, klein, schnellFile},
         "flux_1_schnell_q8p.ckpt",
         {zAlias, schnellFile, klein},
         "flux_1_schnell_q8p.ckpt"},
        {"different models with numbers stay apart",
         {klein, sd15, zFile},
         "sd_v1.5_f16.ckpt",
         {klein, sd15, zFile},
         "sd_v1.5_f16.ckpt"},
        {"a file downloaded beside the engine's own file of that name is a model of its own",
         {jugg, juggCivitai},
         "juggernautXL_ragnarok.safetensors",
         {jugg, juggCivitai},
         "juggernautXL_ragnarok.safetensors"},
        {"the engine's own file stays selectable beside it",
         {juggCivitai, jugg},
         "juggernaut_xl_ragnarok_q6p_q8p.ckpt",
         {juggCivitai, jugg},
         "juggernaut_xl_ragnarok_q6p_q8p.ckpt"},
        {"two releases of one name are two models",
         {local("x15", "X 1.5"), local("x21", "X 2.1")},
         "x21",
         {local("x15", "X 1.5"), local("x21", "X 2.1")},
         "x21"},
        {"a short id of another release than the file beside it stays its own model",
         {local("x_1.5.ckpt", "X 1.5"), local("x", "X 2.1")},
         "x",
         {local("x_1.5.ckpt", "X 1.5"), local("x", "X 2.1")},
         "x"},
        {"a name without a release beside two releases could be either: it stays",
         {local("x", "X"), local("x_1.5.ckpt", "X 1.5"), local("x_2.1.ckpt", "X 2.1")},
         "x",
         {local("x", "X"), local("x_1.5.ckpt", "X 1.5"), local("x_2.1.ckpt", "X 2.1")},
         "x"},
        {"one release written with a v is that release",
         {local("sd", "Stable Diffusion v1.5"), sd15},
         "sd",
         {sd15},
         "sd_v1.5_f16.ckpt"},
        {"a short id still joins the first file of its name, the other file stays",
         {zAlias, zFile, zCivitai},
         "z-image-turbo",
         {zFile, zCivitai},
         "z_image_turbo_1.0_q6p.ckpt"},
    };
    // Each case starts a fresh studio and selects before reporting the engine list. The remapping
    // of the selection is therefore done by setEngineModels.
    for (const Case& c : cases) {
        auto studio = newStudio();
        studio->setSelectedModelID(c.selected);
        studio->setEngineModels(c.engine);
        QStringList rowIDs, wantedIDs;
        for (const ModelInfo& m : studio->engineModels()) rowIDs.append(m.id);
        for (const ModelInfo& m : c.rows) wantedIDs.append(m.id);
        EXPECT_EQ(rowIDs, wantedIDs) << c.name;
        EXPECT_EQ(studio->selectedModelID(), c.selection) << c.name;
        QStringList names;
        const ModelCatalog shown = studio->effectiveCatalog();
        for (const ModelInfo& m : shown.models()) names.append(m.displayName);
        // The set's size equals the list's size only when no display name repeats in the effective
        // catalogue.
        EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size()) << c.name;
    }

    // Whoever selects a model by its other name (the starter banner, a kit) gets its row.
    auto studio = newStudio();
    // Here only "z-image-turbo" has a file to join, while "schnell" has none.
    studio->setEngineModels({zAlias, schnellAlias, zFile});
    // Selecting by the short id after the list is in resolves to the merged row's file id and
    // display name.
    studio->setSelectedModelID("z-image-turbo");
    EXPECT_EQ(studio->selectedModelID(), "z_image_turbo_1.0_q6p.ckpt");
    EXPECT_EQ(studio->selectedModel()->displayName, "Z-Image Turbo 1.0");
    // "schnell" has no file here, so it stays selected under its own id.
    studio->setSelectedModelID("schnell");
    EXPECT_EQ(studio->selectedModelID(), "schnell");

    // A file picked after the list is in stays the file picked, and is the model sent.
    studio->setEngineModels({jugg, juggCivitai});
    // Either file id stays selected as given, and makeRequest sends exactly that id as the model.
    for (const ModelInfo& file : {juggCivitai, jugg}) {
        studio->setSelectedModelID(file.id);
        EXPECT_EQ(studio->selectedModelID(), file.id);
        ASSERT_TRUE(studio->selectedModel());
        EXPECT_EQ(studio->makeRequest(*studio->selectedModel()).modelID, file.id);
    }
}
