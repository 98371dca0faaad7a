// The image menu's tools against the stand-in engine (or a scripted one): variations and the
// settings they put back, what stops them, the motion clip's request and toasts, which edit
// model Edit picks, and exporting a copy.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "LoopbackServer.h"
#include "TestEnv.h"
#include "app/generate/BusyGate.h"
#include "app/tools/ImageMenuTools.h"
#include "tests/app/generate/RunFixture.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// The local model used as the user's selection and as the items' model.
const QString kKlein = QStringLiteral("flux_2_klein_4b_q6p.ckpt");

// A connected set of pieces for the image menu tools, with a save dialog that never opens and a
// record of the settings during each generated image.
struct Tools {
    std::unique_ptr<RunFixture> f;
    QList<QString> asked;
    QString answer;  // the path the save dialog gives; empty: cancelled
    std::unique_ptr<ImageMenuTools> tools;
    // The seven settings as the studio model held them while generating.
    QList<ImageMenuTools::VariationSettings> during;

    // The dialog callback records the suggested name and calls chosen at once with answer; an
    // empty answer acts as a cancel, and chosen is never called.
    explicit Tools(QUrl base = {})
        : f(std::make_unique<RunFixture>(StandinEngine::Options{}, base)) {
        tools = std::make_unique<ImageMenuTools>(
            f->context, [this](const QString& name, std::function<void(const QString&)> chosen) {
                asked.append(name);
                if (!answer.isEmpty()) chosen(answer);
            });
        // Each time generation turns on, the model's settings are saved in during, one snapshot
        // per image. This shows which settings every image was made with.
        QObject::connect(&f->model(), &StudioModel::isGeneratingChanged, &f->model(), [this] {
            if (f->model().isGenerating())
                during.append(ImageMenuTools::VariationSettings::of(f->model()));
        });
    }

    // The user's own settings before a tool runs.
    ImageMenuTools::VariationSettings userSettings(const QString& model = kKlein) {
        // Sets all seven settings to values no tool would choose, so any leftover from a run shows
        // up when compared with the returned snapshot.
        f->model().setPrompt("my own prompt");
        f->model().setSelectedModelID(model);
        f->model().setWidth(96);
        f->model().setHeight(64);
        f->model().setInitImagePath(QStringLiteral("/my/init.png"));
        f->model().setSeedText("42");
        f->model().setNegativePrompt("my negative");
        return ImageMenuTools::VariationSettings::of(f->model());
    }
    // The item is not saved anywhere; only its fields feed the tools.
    static StoredGeneration item(const QString& modelID, int w = 64, int h = 48) {
        StoredGeneration g;
        g.id = "item";
        g.file = "item.png";
        g.project = "default";
        g.prompt = "a red kite over dunes";
        g.width = w;
        g.height = h;
        g.modelID = modelID;
        return g;
    }
    QStringList jobLabels() const {
        QStringList out;
        // genQueue lists the newest job first, so prepend gives the labels oldest first.
        for (const GenJob& j : f->generation().genQueue()) out.prepend(j.label);
        return out;
    }
};

}  // namespace

// ---- variations -------------------------------------------------------------------------------

TEST(Variations, FourImagesFromTheItemsPromptAndSizeThenTheSettingsComeBack) {
    Tools t;
    t.f->connect();
    // The user's model is SDXL while the item was made with kKlein, so the check below shows
    // variations switch to the item's model.
    const auto before = t.userSettings(QStringLiteral("sdxl_base_1.0.safetensors"));
    StoredGeneration source = Tools::item(kKlein, 72, 56);

    // Asks for four variations of a 72×56 item.
    run(t.tools->generateVariationsTask(source, 4));

    EXPECT_EQ(t.jobLabels(),
              (QStringList{"Variation 1/4", "Variation 2/4", "Variation 3/4", "Variation 4/4"}));
    for (const GenJob& j : t.f->generation().genQueue()) {
        EXPECT_EQ(j.status, GenJob::Status::done) << j.error.value_or("").toStdString();
        EXPECT_EQ(j.model, kKlein);
    }
    // One snapshot per image. Each takes the item's prompt, model and size, with no init image, an
    // empty negative prompt and an empty seed, not the user's "42".
    ASSERT_EQ(t.during.size(), 4);
    for (const auto& d : t.during) {
        EXPECT_EQ(d.prompt, "a red kite over dunes");
        EXPECT_EQ(d.selectedModelID, kKlein);
        EXPECT_EQ(d.width, 72);
        EXPECT_EQ(d.height, 56);
        EXPECT_EQ(d.initImagePath, std::nullopt);
        EXPECT_EQ(d.negativePrompt, "");  // the item has none
        EXPECT_EQ(d.seedText, "");
    }
    // Fresh seeds: four different images.
    const QList<StoredGeneration> made = t.f->model().history();
    // Only the four variations are in the history; the item itself was never stored.
    ASSERT_EQ(made.size(), 4);
    QSet<qint64> seeds;
    for (const StoredGeneration& g : made) seeds.insert(g.seed);
    // Four images give four distinct seeds, from the empty seed text.
    EXPECT_EQ(seeds.size(), 4);
    // Every one of the seven settings is back as the user left it.
    EXPECT_EQ(ImageMenuTools::VariationSettings::of(t.f->model()), before);
    EXPECT_EQ(t.f->toasts.shown, (QStringList{"Generating 4 variations…", "✓ Variations ready"}));
    // The run releases the gate when it ends.
    EXPECT_FALSE(BusyGate::forWindow(t.f->context).busy());
}

TEST(Variations, ToolOutputsAreVariedWithTheSelectedModel) {
    struct Case {
        QString modelID;
        bool keepsCurrent;
    };
    // "tool", "local" and "upscale" match exactly, and "upscale…" as a prefix also keeps the
    // current model. "tools", "Tool" and "my_upscale" show there is no plural, no case folding and
    // no match inside a name.
    const QList<Case> cases = {
        {"tool", true},           {"local", true},  {"upscale", true}, {"upscale_4x_esrgan", true},
        {"upscaled_klein", true}, {"tools", false}, {"Tool", false},   {"my_upscale", false},
        {kKlein, false}};
    for (const Case& c : cases)
        EXPECT_EQ(ImageMenuTools::keepsCurrentModel(c.modelID), c.keepsCurrent)
            << c.modelID.toStdString();

    Tools t;
    t.f->connect();
    t.userSettings(kKlein);
    // A "tool" item keeps the selected kKlein for its variation, but its own negative prompt
    // "blurry" is used during the run, and the user's is put back afterwards.
    StoredGeneration cutout = Tools::item("tool");
    cutout.negativePrompt = "blurry";
    run(t.tools->generateVariationsTask(cutout, 1));
    ASSERT_EQ(t.during.size(), 1);
    EXPECT_EQ(t.during[0].selectedModelID, kKlein);
    EXPECT_EQ(t.during[0].negativePrompt, "blurry");
    EXPECT_EQ(t.f->model().negativePrompt(), "my negative");
}

TEST(Variations, AFailedSecondImageStopsTheRunAndStillPutsEverythingBack) {
    Tools t;
    t.f->connect();
    const auto before = t.userSettings();
    // Loads the stored history, so the count includes anything already there.
    run(t.f->model().refresh());
    const qsizetype images = t.f->model().history().size();
    // The engine goes away before the second image is asked for. (A setting changed now would
    // not do: every image is made from the settings the run started with.)
    QObject::connect(&t.f->generation(), &GenerationState::genQueueChanged, &t.f->generation(),
                     [&t] {
                         // The engine stops when the second card is queued, after the first image
                         // and before the second runs.
                         if (t.f->generation().genQueue().size() == 2) t.f->engine.stop();
                     });

    run(t.tools->generateVariationsTask(Tools::item(kKlein), 4));

    const QList<GenJob> queue = t.f->generation().genQueue();
    // The run stops at the failure: no third or fourth card. queue[0] is the failed second image
    // and queue[1] the first, which finished.
    ASSERT_EQ(queue.size(), 2);
    EXPECT_EQ(queue[1].status, GenJob::Status::done);
    EXPECT_EQ(queue[0].status, GenJob::Status::failed);
    ASSERT_TRUE(queue[0].error);
    // Only the first image reached the history.
    EXPECT_EQ(t.f->model().history().size(), images + 1);
    EXPECT_EQ(ImageMenuTools::VariationSettings::of(t.f->model()), before);
    ASSERT_EQ(t.f->toasts.shown.size(), 2);
    // The second toast is the failure, with the job's own error text.
    EXPECT_EQ(t.f->toasts.shown[1], "Variation failed: " + *queue[0].error);
    EXPECT_FALSE(BusyGate::forWindow(t.f->context).busy());
}

TEST(Variations, NothingStartsOfflineWhileTheGateIsClosedOrASecondTime) {
    {
        Tools t;
        t.f->connect();
        // Connected, then marked offline, so the tool finds no engine and asks for the installer.
        t.f->client().setOnline(false);
        QSignalSpy installer(&t.f->process, &EngineProcess::installerRequested);
        run(t.tools->generateVariationsTask(Tools::item(kKlein), 4));
        // No engine is installed: the install sheet opens, and no toast sends the user past it.
        EXPECT_EQ(t.f->toasts.shown, QStringList{});
        EXPECT_EQ(installer.count(), 1);
        EXPECT_TRUE(t.f->generation().genQueue().isEmpty());
    }
    {
        Tools t;
        t.f->connect();
        const auto before = t.userSettings();
        // The lease held by another tool closes the gate. Its reason is the only toast, and no
        // setting changes.
        auto lease = BusyGate::forWindow(t.f->context).tryLease("Upscaling the image.");
        run(t.tools->generateVariationsTask(Tools::item(kKlein), 4));
        EXPECT_EQ(t.f->toasts.shown, QStringList{"Upscaling the image."});
        EXPECT_TRUE(t.f->generation().genQueue().isEmpty());
        EXPECT_EQ(ImageMenuTools::VariationSettings::of(t.f->model()), before);
    }
    {
        Tools t;
        t.f->connect();
        t.userSettings();
        // The first task is only created, yet the gate already reports a reason: it took the lease
        // before it was run.
        auto first = t.tools->generateVariationsTask(Tools::item(kKlein), 2);
        const std::optional<QString> why = BusyGate::forWindow(t.f->context).reason();
        ASSERT_TRUE(why);
        // The second run is refused while the first holds the gate.
        run(t.tools->generateVariationsTask(Tools::item(kKlein), 4));
        run(std::move(first));
        EXPECT_EQ(t.jobLabels(), (QStringList{"Variation 1/2", "Variation 2/2"}));
        // The toast after the first run's start is the refusal, with the first run's reason.
        EXPECT_EQ(t.f->toasts.shown.value(1), *why);
    }
}

// ---- motion clip ------------------------------------------------------------------------------

TEST(MotionClip, AsksForTheAspectOfTheImageAndFiveSeconds) {
    LoopbackServer server;
    // Four scripted replies in order: two clips, a 500 with a JSON detail, and a 502 with a
    // plain-text body.
    server.replies("POST", "/api/image/kenburns",
                   {{.body = R"({"file":"kenburns_zoom_in_1.mp4"})"},
                    {.body = R"({"file":"kenburns_pan_left_2.mp4"})"},
                    {.status = 500, .body = R"({"detail":"ffmpeg is not installed"})"},
                    {.status = 502, .body = "gateway"}});
    Tools t(server.baseUrl());
    // Marked online without starting an engine, so the requests go to the scripted server.
    t.f->client().setOnline(true);
    // The image's project is the one shown, where the Video page lists its clip.
    t.f->model().setSelectedProject("default");

    run(t.tools->kenBurnsTask(Tools::item("m", 1024, 1024), "zoom_in"));
    run(t.tools->kenBurnsTask(Tools::item("m", 768, 1344), "pan_left"));
    run(t.tools->kenBurnsTask(Tools::item("m", 1344, 768), "zoom_out"));
    run(t.tools->kenBurnsTask(Tools::item("m", 1344, 768), "pan_right"));
    // "spin" is the fifth call, but only four requests are sent; the eight toasts are two per sent
    // request, leaving none for it.
    run(t.tools->kenBurnsTask(Tools::item("m", 1344, 768), "spin"));

    const QList<RecordedRequest> sent = server.requests();
    ASSERT_EQ(sent.size(), 4);
    // A square image (1024×1024) and a wide one ask for 16:9; only the taller 768×1344 asks for
    // 9:16.
    const QStringList aspects = {"16:9", "9:16", "16:9", "16:9"};
    const QStringList motions = {"zoom_in", "pan_left", "zoom_out", "pan_right"};
    for (int i = 0; i < 4; ++i) {
        const QJsonObject body = QJsonDocument::fromJson(sent[i].body).object();
        EXPECT_EQ(body["project"].toString(), "default");
        EXPECT_EQ(body["file"].toString(), "item.png");
        EXPECT_EQ(body["motion"].toString(), motions[i]);
        EXPECT_EQ(body["aspect"].toString(), aspects[i]);
        // The duration must be sent as a JSON number, 5.0, not as a string.
        EXPECT_TRUE(body["duration"].isDouble());
        EXPECT_EQ(body["duration"].toDouble(), 5.0);
    }
    ASSERT_EQ(t.f->toasts.shown.size(), 8);
    EXPECT_EQ(t.f->toasts.shown[0], "Animating image (motion clip)…");
    EXPECT_EQ(t.f->toasts.shown[1], "✓ Motion clip ready — see the Video page");
    EXPECT_EQ(t.f->toasts.shown[3], "✓ Motion clip ready — see the Video page");
    // The failure toast shows the "detail" field of the 500 reply.
    EXPECT_EQ(t.f->toasts.shown[5], "Motion failed: ffmpeg is not installed");
    // The 502 body is not JSON, so only the failure prefix is fixed.
    EXPECT_TRUE(t.f->toasts.shown[7].startsWith("Motion failed: "))
        << t.f->toasts.shown[7].toStdString();
    // A zero-sized image falls back to 16:9.
    EXPECT_EQ(ImageMenuTools::motionAspect(0, 0), "16:9");
}

TEST(MotionClip, TheEngineMakesTheClipOfARealImageAndOfflineNothingIsSent) {
    Tools t;
    t.f->connect();
    // Makes a real image with the engine, so the clip is built from a file that exists.
    t.f->generateOne("a lighthouse");
    const StoredGeneration still = t.f->model().history().first();
    const qsizetype images = t.f->model().history().size();
    run(t.tools->kenBurnsTask(still, "zoom_in"));
    EXPECT_EQ(t.f->toasts.shown.value(1), "✓ Motion clip ready — see the Video page")
        << t.f->toasts.shown.join(" | ").toStdString();
    const QString folder = t.f->model().service().store().projectDir(still.project);
    // The clip is an .mp4 in the image's own project folder.
    EXPECT_FALSE(QDir(folder).entryList({"*.mp4"}, QDir::Files).isEmpty());
    // Nothing is added to the image history.
    run(t.f->model().refresh());
    EXPECT_EQ(t.f->model().history().size(), images);

    t.f->toasts.shown.clear();
    t.f->client().setOnline(false);
    QSignalSpy installer(&t.f->process, &EngineProcess::installerRequested);
    run(t.tools->kenBurnsTask(still, "zoom_in"));
    // No engine is installed: the install sheet opens alone.
    EXPECT_EQ(t.f->toasts.shown, QStringList{});
    EXPECT_EQ(installer.count(), 1);
}

// ---- edit -------------------------------------------------------------------------------------

TEST(EditImage, PicksAnEditModelOrOffersTheDownload) {
    // label is the ckpt up to its first dot plus " label", e.g. "qwen_image_edit_q6p label".
    auto row = [](const QString& ckpt, bool downloaded = true) {
        DTModel m;
        m.ckpt = ckpt;
        m.label = ckpt.section('.', 0, 0) + " label";
        m.downloaded = downloaded;
        return m;
    };
    struct Case {
        const char* name;
        QList<DTModel> rows;
        std::optional<QString> chosen;
    };
    // qwen is picked over kontext even though kontext comes first in the list. Kontext is taken
    // when alone, and pix2pix counts too. A model not downloaded is skipped, and "Flux_Kontext" or
    // "EDIT" are not recognised, so matching is case-sensitive.
    const QList<Case> cases = {
        {"kontext first, an edit model second",
         {row(kKlein), row("flux_1_kontext_dev_q6p.ckpt"), row("qwen_image_edit_q6p.ckpt")},
         "qwen_image_edit_q6p.ckpt"},
        {"only kontext", {row("flux_1_kontext_dev_q6p.ckpt")}, "flux_1_kontext_dev_q6p.ckpt"},
        {"pix2pix", {row("instruct_pix2pix.ckpt")}, "instruct_pix2pix.ckpt"},
        {"not downloaded", {row("qwen_image_edit_q6p.ckpt", false)}, std::nullopt},
        {"case as written", {row("Flux_Kontext.ckpt"), row("EDIT.ckpt")}, std::nullopt},
        {"no models", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto picked = ImageMenuTools::pickEditModel(c.rows);
        EXPECT_EQ(picked ? std::optional<QString>(picked->ckpt) : std::nullopt, c.chosen) << c.name;
    }

    // The engine's checkpoint list, as a scripted engine gives it.
    LoopbackServer server;
    // Sends the rows as the scripted engine's JSON model list.
    auto engineRows = [&server](const QList<DTModel>& rows) {
        QJsonArray list;
        for (const DTModel& m : rows)
            list.append(QJsonObject{{"ckpt", m.ckpt},
                                    {"label", m.label},
                                    {"family", "x"},
                                    {"downloaded", m.downloaded}});
        server.reply("GET", "/api/dt/models",
                     {.body = QJsonDocument(list).toJson(QJsonDocument::Compact)});
    };
    Tools t(server.baseUrl());
    // Loads the scripted list into the client and checks every row arrived.
    auto setRows = [&](const QList<DTModel>& rows) {
        engineRows(rows);
        run(t.f->client().refreshDTModels());
        ASSERT_EQ(t.f->client().dtModels().size(), rows.size());
    };
    const StoredGeneration image = Tools::item(kKlein);
    // The image's file path, which editImage sets as the init image.
    const QString path = *t.f->model().imageURL(image);

    // Nothing fits: the image is the init image already, the model stays, the offer opens.
    setRows({row(kKlein), row("qwen_image_edit_q6p.ckpt", false)});
    t.f->model().setSelectedModelID(kKlein);
    t.f->model().setInitImagePath(std::nullopt);
    t.tools->editImage(image);
    EXPECT_EQ(t.f->model().initImagePath(), path);
    EXPECT_EQ(t.f->model().selectedModelID(), kKlein);
    // The download offer opens for this image, with no toast.
    EXPECT_EQ(t.f->state.overlays().confirmEditDownload(), image);
    EXPECT_TRUE(t.f->toasts.shown.isEmpty());

    // An edit model is there: selected and named.
    t.f->state.overlays().setConfirmEditDownload(std::nullopt);
    setRows({row("flux_1_kontext_dev_q6p.ckpt"), row("qwen_image_edit_q6p.ckpt")});
    t.tools->editImage(image);
    EXPECT_EQ(t.f->model().selectedModelID(), "qwen_image_edit_q6p.ckpt");
    // The toast names the chosen model by its label.
    EXPECT_EQ(t.f->toasts.shown.last(),
              "Edit model: qwen_image_edit_q6p label. Write an instruction → Edit.");
    EXPECT_FALSE(t.f->state.overlays().confirmEditDownload());

    // Already on an edit model: only the instruction is asked for.
    t.f->model().setSelectedModelID("flux_1_kontext_dev_q6p.ckpt");
    t.f->model().setInitImagePath(std::nullopt);
    t.tools->editImage(image);
    EXPECT_EQ(t.f->model().selectedModelID(), "flux_1_kontext_dev_q6p.ckpt");
    EXPECT_EQ(t.f->model().initImagePath(), path);
    EXPECT_EQ(t.f->toasts.shown.last(),
              "Write an instruction (e.g. \"make the eyes blue\") → Edit.");

    // While a run holds the settings, nothing changes (its restore would undo the set-up).
    t.f->model().setSelectedModelID(kKlein);
    t.f->model().setInitImagePath(std::nullopt);
    // A held lease stands for a run that will restore the settings; editImage does nothing but
    // show the lease's reason.
    auto lease = BusyGate::forWindow(t.f->context).tryLease("Variations are being made.");
    t.tools->editImage(image);
    EXPECT_EQ(t.f->model().initImagePath(), std::nullopt);
    EXPECT_EQ(t.f->model().selectedModelID(), kKlein);
    EXPECT_EQ(t.f->toasts.shown.last(), "Variations are being made.");
}

// ---- export -----------------------------------------------------------------------------------

TEST(ExportImage, CopiesTheImageWhereTheUserChoosesAndReplacesAnOlderFile) {
    Tools t;
    t.f->connect();
    t.f->generateOne("a harbour");
    const StoredGeneration image = t.f->model().history().first();
    QFile source(*t.f->model().imageURL(image));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    QTemporaryDir out;

    // Cancelled: nothing written.
    t.tools->exportImage(image);
    EXPECT_EQ(t.asked, QStringList{image.file});
    EXPECT_TRUE(QDir(out.path()).isEmpty());

    t.answer = out.filePath("harbour.png");
    t.tools->exportImage(image);
    // exportImage returns before the copy is finished, so the test waits for the file to appear.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(t.answer); }));
    // exportToTask writes straight to a path, without the dialog.
    run(t.tools->exportToTask(image, out.filePath("second.png")));
    QFile copy(out.filePath("second.png"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), bytes);

    // Over an existing file: replaced whole, nothing else left in the folder.
    QFile older(out.filePath("older.png"));
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.write("an older picture");
    older.close();
    run(t.tools->exportToTask(image, out.filePath("older.png")));
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), bytes);
    // harbour.png, second.png and older.png, with hidden files counted, so no temporary file is
    // left beside them.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
    // A successful export shows no toast.
    EXPECT_TRUE(t.f->toasts.shown.isEmpty());
}

TEST(ExportImage, TheImagesOwnFileIsLeftAloneAndFailuresAreTold) {
    Tools t;
    t.f->connect();
    t.f->generateOne("a harbour");
    const StoredGeneration image = t.f->model().history().first();
    const QString own = *t.f->model().imageURL(image);
    QFile source(own);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    source.close();

    // The same file, by its own path and through a link: a no-op.
    run(t.tools->exportToTask(image, own));
    QTemporaryDir out;
    ASSERT_TRUE(QFile::link(own, out.filePath("link.png")));
    run(t.tools->exportToTask(image, out.filePath("link.png")));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    EXPECT_EQ(source.readAll(), bytes);
    source.close();
    EXPECT_TRUE(t.f->toasts.shown.isEmpty());

    // A folder that does not exist, and a folder in the file's place.
    run(t.tools->exportToTask(image, out.filePath("missing/copy.png")));
    ASSERT_EQ(t.f->toasts.shown.size(), 1);
    EXPECT_TRUE(t.f->toasts.shown[0].startsWith("Export failed: couldn't write copy.png"))
        << t.f->toasts.shown[0].toStdString();
    QDir(out.path()).mkdir("folder.png");
    // A folder with the destination's name is refused with its own message.
    run(t.tools->exportToTask(image, out.filePath("folder.png")));
    EXPECT_EQ(t.f->toasts.shown.value(1), "Export failed: folder.png is a folder.");

    // The image went missing: the file already at the destination stays as it was.
    QFile kept(out.filePath("kept.png"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("keep me");
    kept.close();
    // With the source gone, the export fails before touching the existing destination, which still
    // reads "keep me".
    ASSERT_TRUE(QFile::remove(own));
    run(t.tools->exportToTask(image, out.filePath("kept.png")));
    EXPECT_EQ(t.f->toasts.shown.value(2), "Export failed: the image file is missing.");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep me");

    // An entry whose file name would leave its project is not exported.
    StoredGeneration outside = image;
    // A file name that climbs out of the project folder. The save dialog is never asked, and a
    // failure toast is shown instead.
    outside.file = "../escape.png";
    t.tools->exportImage(outside);
    EXPECT_EQ(t.asked.size(), 0);
    EXPECT_TRUE(t.f->toasts.shown.last().startsWith("Export failed: "));
}
