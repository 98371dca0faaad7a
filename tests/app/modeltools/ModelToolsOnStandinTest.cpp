// The three panels against the stand-in engine in the whole studio window: a Civitai search
// and download that ends with the model selected (and a LoRA downloaded), a Civitai checkpoint
// that shares its name's letters with the library's own, a dry run and a real run
// of training, and a Piper voice installed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include "Coro.h"
#include "TestEnv.h"
#include "WindowFixture.h"
#include "app/library/AudioModelsPanelFlow.h"
#include "app/library/CivitaiPanelFlow.h"
#include "app/library/ModelToolsArea.h"
#include "app/library/ModelToolsState.h"
#include "app/library/TrainingPanelFlow.h"
#include "engine/media/EngineCivitai.h"
#include "kit/StudioModel.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

ModelToolsServices& servicesOf(WindowFixture& w) {
    return *w.view().findChild<ModelToolsServices*>();
}

// Downloads one of the stand-in's checkpoints and waits until the engine lists it on disk.
void downloadCheckpoint(WindowFixture& w, const QString& ckpt) {
    ASSERT_FALSE(run(w.app->context().engine().downloadDTModel(ckpt)));
    run(w.app->context().engine().pollWhileDownloading());
}

}  // namespace

TEST(ModelToolsOnStandin, ACivitaiCheckpointIsSelectedAndALoRAIsDownloaded) {
    WindowFixture w;
    ModelToolsServices& services = servicesOf(w);
    ModelToolsState& tools = servicesOf(w).state();
    CivitaiPanelFlow& flow = services.civitaiFlow();

    tools.setCivitaiQuery("dreamshaper");
    run(flow.search());
    ASSERT_EQ(services.civitai().civitaiResults().size(), 1);
    const CivitaiModel dream = services.civitai().civitaiResults().first();
    run(flow.downloadAndUseTask(dream, CivitaiPanelRules::defaultChoice(dream)));
    EXPECT_EQ(tools.civitaiNotice(),
              QString("Model downloaded, imported and selected: dreamshaper_8.safetensors. Ready "
                      "to generate."));
    EXPECT_EQ(w.app->context().model()->selectedModelID(), "dreamshaper_8.safetensors");
    // ...and it is a model the studio can use: in the engine's model list, the library's rows
    // and the picker's catalogue.
    EXPECT_TRUE(w.app->context().model()->effectiveCatalog().model("dreamshaper_8.safetensors"));
    bool inLibrary = false;
    for (const DTModel& row : w.app->context().engine().dtModels())
        inLibrary |= row.ckpt == "dreamshaper_8.safetensors" && row.downloaded;
    EXPECT_TRUE(inLibrary);

    // A LoRA for SDXL. The stand-in's model list names none of its checkpoints, so there is no
    // active checkpoint to add it to: it is downloaded and named, and the list is left alone.
    downloadCheckpoint(w, "sdxl_base_1.0.safetensors");
    tools.setCivitaiQuery("detail tweaker");
    tools.setCivitaiType(ModelToolsState::loraType);
    run(flow.search());
    ASSERT_EQ(services.civitai().civitaiResults().size(), 1);
    const CivitaiModel tweaker = services.civitai().civitaiResults().first();
    EXPECT_TRUE(
        CivitaiPanelRules::hasCompatibleModel(tweaker.base, w.app->context().engine().dtModels()));
    run(flow.downloadAndUseTask(tweaker, CivitaiPanelRules::defaultChoice(tweaker)));
    EXPECT_EQ(tools.civitaiNotice(),
              QString("LoRA downloaded: detail_tweaker_xl.safetensors (SDXL 1.0). Select a "
                      "compatible model, then enable it from Settings → LoRA."));
    EXPECT_TRUE(w.app->context().model()->selectedLoras().isEmpty());
    bool listed = false;
    for (const LoRAFile& lora : w.app->context().engine().loras())
        listed |= lora.file == "detail_tweaker_xl.safetensors";
    EXPECT_TRUE(listed);
}

// The library's own Juggernaut checkpoint and the one downloaded from Civitai are two files
// whose names share their letters: both are offered, and the one the notice says is selected is
// the one a run sends.
TEST(ModelToolsOnStandin, ACivitaiCheckpointBesideTheLibrarysOwnOfThatNameIsTheOneUsed) {
    WindowFixture w;
    ModelToolsServices& services = servicesOf(w);
    ModelToolsState& tools = servicesOf(w).state();
    StudioModel& model = *w.app->context().model();
    const QString own = "juggernaut_xl_ragnarok_q6p_q8p.ckpt";
    const QString civitai = "juggernautXL_ragnarok.safetensors";
    downloadCheckpoint(w, own);

    tools.setCivitaiQuery("juggernaut");
    run(services.civitaiFlow().search());
    ASSERT_EQ(services.civitai().civitaiResults().size(), 1);
    const CivitaiModel jugg = services.civitai().civitaiResults().first();
    run(services.civitaiFlow().downloadAndUseTask(jugg, CivitaiPanelRules::defaultChoice(jugg)));
    EXPECT_EQ(tools.civitaiNotice(),
              "Model downloaded, imported and selected: " + civitai + ". Ready to generate.");
    EXPECT_EQ(model.selectedModelID(), civitai);
    EXPECT_TRUE(model.effectiveCatalog().model(own));
    EXPECT_TRUE(model.effectiveCatalog().model(civitai));

    model.setPrompt("a lighthouse");
    run(model.generate());
    ASSERT_FALSE(model.lastError()) << model.lastError()->toStdString();
    ASSERT_FALSE(model.history().isEmpty());
    EXPECT_EQ(model.history().first().modelID, civitai);

    // The library's own stays a choice of its own.
    model.setSelectedModelID(own);
    run(model.generate());
    EXPECT_EQ(model.history().first().modelID, own);
}

TEST(ModelToolsOnStandin, ADryRunAndARealRunReportTheirOwnOutcome) {
    WindowFixture w;
    TrainingPanelFlow& training = servicesOf(w).training();
    ModelToolsState& tools = servicesOf(w).state();
    downloadCheckpoint(w, "sd_v1.5_f16.ckpt");
    QTemporaryDir dataset;
    for (const char* name : {"a.png", "b.png"}) {
        QFile f(dataset.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    training.panelShown();
    EXPECT_EQ(tools.trainBase(), "sd_v1.5_f16.ckpt");
    tools.setTrainDataset(dataset.path());
    tools.setTrainName("neon_style");

    run(training.startTrainingTask(true));
    EXPECT_EQ(training.statusLine().text, "Dry-run OK (configuration is valid)");
    EXPECT_TRUE(
        TrainingPanelFlow::logTail(w.app->context().engine().train())->contains("Training"));

    run(training.startTrainingTask(false));
    EXPECT_EQ(training.statusLine().text, "Done — neon_style.safetensors added to the library");
    bool listed = false;
    for (const LoRAFile& lora : w.app->context().engine().loras())
        listed |= lora.file == "neon_style.safetensors";
    EXPECT_TRUE(listed);
    EXPECT_FALSE(tools.trainMsg());
}

TEST(ModelToolsOnStandin, APiperVoiceInstalls) {
    WindowFixture w;
    AudioModelsPanelFlow& audio = servicesOf(w).audio();
    run(audio.load());
    const PiperCatalog& catalog = servicesOf(w).state().piperCatalog();
    ASSERT_FALSE(catalog.isEmpty());
    const QString id = catalog.first().id;
    EXPECT_FALSE(catalog.first().downloaded);
    run(audio.downloadPiperTask(id));
    EXPECT_EQ(w.toasts->shown.last(), "✓ Voice installed — pick it in Audio");
    EXPECT_TRUE(servicesOf(w).state().piperCatalog().first().downloaded);
}

// A run that ended while no studio followed it (started from another studio, or this one was
// closed meanwhile): opening Training finds it done, and the LoRA it names is in the library.
TEST(ModelToolsOnStandin, ARunThatEndedUnfollowedIsInTheLibraryOnceTrainingIsOpened) {
    WindowFixture w;
    EngineClient& engine = w.app->context().engine();
    downloadCheckpoint(w, "sd_v1.5_f16.ckpt");
    const QString loras = QDir(*run(engine.modelsDir())).filePath("loras");
    ASSERT_TRUE(QDir().mkpath(loras));
    QFile film(QDir(loras).filePath("film.safetensors"));
    ASSERT_TRUE(film.open(QIODevice::WriteOnly));
    film.close();
    const auto listed = [&](const QString& file) {
        for (const LoRAFile& lora : engine.loras())
            if (lora.file == file) return true;
        return false;
    };
    // The studio is up and has read the library once, as at launch.
    w.app->window().resize(1280, 900);
    w.app->window().show();
    w.state().workspace().setShowHome(false);
    ASSERT_TRUE(waitUntil([&] { return listed("film.safetensors"); }, 5000));

    QTemporaryDir dataset;
    QFile face(dataset.filePath("a.png"));
    ASSERT_TRUE(face.open(QIODevice::WriteOnly));
    face.close();
    EngineClient elsewhere(QUrl(w.engine.baseUrl()), w.clock);
    run(elsewhere.startTrain("sd_v1.5_f16.ckpt", dataset.path(), "style5", 200, 16, false));
    run(elsewhere.pollTrain());
    ASSERT_EQ(elsewhere.train()->status, "done");
    ASSERT_FALSE(listed("style5.safetensors"));

    auto* chip = w.view().findChild<QWidget*>("railChip-Training");
    ASSERT_NE(chip, nullptr);
    QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
    EXPECT_TRUE(waitUntil(
        [&] {
            return servicesOf(w).training().statusLine().text ==
                   "Done — style5.safetensors added to the library";
        },
        5000));
    EXPECT_TRUE(waitUntil([&] { return listed("style5.safetensors"); }, 5000));
}
