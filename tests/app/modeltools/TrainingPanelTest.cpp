// The LoRA training panel on a scripted engine: a job followed every 3 s to its end with the
// tail of its log, a refused start that reads no status, the form's checks, what the status
// block says (a dry run is "OK" only when it was one), and the buttons that wait while a job
// runs or the form is incomplete.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "ModelToolsWindow.h"
#include "app/library/ModelToolsState.h"
#include "app/library/TrainingPanel.h"
#include "app/library/TrainingPanelFlow.h"

using namespace kelmora;
using namespace kelmora::test;
using namespace std::chrono_literals;

namespace {

const QString kBase = "sd_v1.5_f16.ckpt";

struct TrainingWindow : ModelToolsWindow {
    QTemporaryDir dataset;
    TrainingWindow() {
        server.reply("GET", "/api/dt/loras", jsonReply(QJsonArray()));
        server.reply("GET", "/api/config", jsonReply(QJsonObject{{"models", QJsonArray()}}));
        server.reply("GET", "/api/dt/train/status", jsonReply(QJsonValue()));
        server.reply("POST", "/api/dt/train/start", jsonReply(QJsonObject{{"status", "running"}}));
        setCheckpoints({checkpointRow("sdxl_base_1.0.safetensors", "SDXL Base", "SDXL", false),
                        checkpointRow(kBase, "Stable Diffusion 1.5", "SD1.5", true),
                        checkpointRow("flux_1_schnell_q8p.ckpt", "FLUX.1 schnell", "FLUX", true)});
        tools().setTrainBase(kBase);
        tools().setTrainDataset(dataset.path());
    }
    TrainingPanelFlow& flow() { return services().training(); }
    void statuses(const QList<QJsonValue>& replies) {
        QList<ScriptedReply> out;
        for (const QJsonValue& v : replies) out.append(jsonReply(v));
        server.replies("GET", "/api/dt/train/status", out);
    }
};

QJsonObject status(const QString& s, std::optional<QString> log = {},
                   std::optional<QString> produced = {}) {
    QJsonObject o{{"status", s}};
    if (log) o.insert("log", *log);
    if (produced) o.insert("produced", *produced);
    return o;
}

}  // namespace

TEST(TrainingFlow, AFailedModelListAfterTrainingKeepsTheSelectedModel) {
    TrainingWindow w;
    w.setEngineModels({kBase, "juggernaut.ckpt"});
    w.model().setSelectedModelID("juggernaut.ckpt");
    w.statuses({status("running"), status("done", QString(), QString("neon.safetensors"))});
    // The engine is busy after the run and its model list does not come.
    w.server.reply("GET", "/api/config", {.status = 503, .body = R"({"detail":"busy"})"});
    w.tools().setTrainName("neon");
    run(w.flow().startTrainingTask(false));
    EXPECT_EQ(w.model().selectedModelID(), "juggernaut.ckpt");
    EXPECT_EQ(w.model().engineModels().size(), 2);
}

TEST(TrainingFlow, FollowsTheJobEveryThreeSecondsThenReloadsLorasAndModels) {
    TrainingWindow w;
    QString log;
    for (int i = 0; log.size() < 1000; ++i)
        log += QString("step %1 loss 0.%2\n").arg(i).arg(i % 97);
    w.statuses({status("running", QString("step 0\n")), status("running"),
                status("done", log, QString("neon.safetensors"))});
    w.server.reply("GET", "/api/config",
                   jsonReply(QJsonObject{
                       {"models", QJsonArray{QJsonObject{{"id", kBase}, {"label", "SD 1.5"}}}}}));
    w.tools().setTrainName("neon");
    w.tools().setTrainSteps(500);
    w.tools().setTrainRank(32);

    run(w.flow().startTrainingTask(false));

    const auto starts = w.requestsTo("POST", "/api/dt/train/start");
    ASSERT_EQ(starts.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(starts.first().body).object();
    EXPECT_EQ(body, (QJsonObject{{"base", kBase},
                                 {"dataset", w.dataset.path()},
                                 {"name", "neon"},
                                 {"steps", 500},
                                 {"rank", 32},
                                 {"dry_run", false}}));
    // Read once after the start, then every 3 s while running.
    EXPECT_EQ(w.clock->sleeps(), (QList<std::chrono::milliseconds>{3s, 3s}));
    EXPECT_EQ(w.requestsTo("GET", "/api/dt/train/status").size(), 3);
    // The lists are read again once the job has ended (every model list follows them).
    EXPECT_GE(w.requestsTo("GET", "/api/dt/loras").size(), 1);
    EXPECT_GE(w.requestsTo("GET", "/api/dt/models").size(), 1);
    EXPECT_EQ(w.model().engineModels().size(), 1);

    const TrainingStatusLine line = w.flow().statusLine();
    EXPECT_EQ(line.kind, TrainingStatusLine::Kind::produced);
    EXPECT_EQ(line.text, "Done — neon.safetensors added to the library");
    const std::optional<QString> tail = TrainingPanelFlow::logTail(w.engine().train());
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->size(), 600);
    EXPECT_EQ(*tail, log.right(600));
    EXPECT_FALSE(w.tools().trainMsg());
}

TEST(TrainingFlow, ARefusedStartSaysWhyAndReadsNoStatus) {
    struct Case {
        ScriptedReply reply;
        const char* message;
    };
    const Case cases[] = {
        {detailReply(422, "Base model not downloaded: sd_v1.5_f16.ckpt"),
         "Couldn't start training: Base model not downloaded: sd_v1.5_f16.ckpt"},
        {ScriptedReply{.status = 500, .body = "oops"},
         "Couldn't start training: Engine error (HTTP 500)."},
    };
    for (const Case& c : cases) {
        TrainingWindow w;
        w.server.reply("POST", "/api/dt/train/start", c.reply);
        w.tools().setTrainMsg(QString("earlier"));
        run(w.flow().startTrainingTask(true));
        EXPECT_EQ(w.tools().trainMsg(), QString(c.message));
        EXPECT_TRUE(w.requestsTo("GET", "/api/dt/train/status").isEmpty());
        EXPECT_TRUE(w.clock->sleeps().isEmpty());
        EXPECT_FALSE(w.tools().trainStarting());
        EXPECT_EQ(w.tools().trainDryRun(), std::nullopt);  // the old job's kind stays
    }
}

TEST(TrainingFlow, ANameTheEngineCannotUseOrAMissingFolderIsNeverSent) {
    struct Case {
        QString name;
        bool folderExists;
        const char* message;  // "" when the start goes out
    };
    const QString nameRule = "Use 1–64 letters, digits, _ or - for the name.";
    const QString folderRule = "The dataset folder is missing — choose it again.";
    const Case cases[] = {
        {"benim_lora", true, ""},         {"Style-2", true, ""},   {QString(64, 'a'), true, ""},
        {QString(65, 'a'), true, "name"}, {"", true, "name"},      {"my lora", true, "name"},
        {"../../escape", true, "name"},   {"çiçek", true, "name"}, {"benim_lora", false, "folder"},
    };
    for (const Case& c : cases) {
        TrainingWindow w;
        w.statuses({status("done")});
        w.tools().setTrainName(c.name);
        if (!c.folderExists) w.tools().setTrainDataset(w.dataset.filePath("gone"));
        run(w.flow().startTrainingTask(true));
        const auto starts = w.requestsTo("POST", "/api/dt/train/start");
        const QString expected = QString(c.message) == "name"     ? nameRule
                                 : QString(c.message) == "folder" ? folderRule
                                                                  : QString();
        EXPECT_EQ(w.tools().trainMsg().value_or(QString()), expected) << c.name.toStdString();
        EXPECT_EQ(starts.size(), expected.isEmpty() ? 1 : 0) << c.name.toStdString();
    }
}

TEST(TrainingFlow, TheStatusLineKnowsADryRunFromARunThatProducedNothing) {
    using K = TrainingStatusLine::Kind;
    struct Case {
        std::optional<TrainStatus> status;
        std::optional<bool> dryRun;
        K kind;
        const char* text;
    };
    const auto st = [](const char* s, std::optional<QString> produced = {}) {
        return std::optional<TrainStatus>(TrainStatus{s, std::nullopt, produced, std::nullopt});
    };
    const Case cases[] = {
        {std::nullopt, true, K::none, ""},
        {st("running"), false, K::running, "Training… (may take a while)"},
        {st("done", QString("x.safetensors")), false, K::produced,
         "Done — x.safetensors added to the library"},
        {st("done", QString("x.safetensors")), true, K::produced,
         "Done — x.safetensors added to the library"},
        {st("done"), true, K::dryRunOK, "Dry-run OK (configuration is valid)"},
        {st("done"), false, K::noLora, "Training produced no LoRA"},
        // A job this window did not start (the persona editor's) is not taken for a dry run.
        {st("done"), std::nullopt, K::noLora, "Training produced no LoRA"},
        {st("error"), true, K::error, "Error"},
        {st("cancelled"), false, K::none, ""},
    };
    for (const Case& c : cases) {
        const TrainingStatusLine line = TrainingPanelFlow::statusLine(c.status, c.dryRun);
        EXPECT_EQ(line.kind, c.kind) << c.text;
        EXPECT_EQ(line.text, c.text);
    }
    EXPECT_FALSE(TrainingPanelFlow::logTail(TrainStatus{"done", {}, {}, QString()}));
    EXPECT_FALSE(TrainingPanelFlow::logTail(TrainStatus{"done", {}, {}, {}}));
    EXPECT_EQ(TrainingPanelFlow::logTail(TrainStatus{"done", {}, {}, QString("short")}),
              QString("short"));

    // Through the flow: a real run that ends "done" without a LoRA is no dry-run success.
    TrainingWindow w;
    w.statuses({status("done", QString("no images"))});
    run(w.flow().startTrainingTask(false));
    EXPECT_EQ(w.flow().statusLine().kind, K::noLora);
    run(w.flow().startTrainingTask(true));
    EXPECT_EQ(w.flow().statusLine().kind, K::dryRunOK);
}

TEST(TrainingPanelView, ButtonsWaitWhileRunningOrWithoutBaseOrDatasetAndStartSendsTheForm) {
    TrainingWindow w;
    w.tools().setTrainBase(QString());
    w.tools().setTrainDataset(QString());
    auto* panel = w.open<TrainingPanel>(LeftPanel::training);
    ASSERT_TRUE(panel);
    // Shown: the first downloaded checkpoint is offered, and the status is read once.
    EXPECT_EQ(w.tools().trainBase(), kBase);
    EXPECT_TRUE(waitUntil([&] { return !w.requestsTo("GET", "/api/dt/train/status").isEmpty(); }));
    EXPECT_EQ(panel->basePicker()->count(), 2);  // downloaded ones only
    EXPECT_EQ(panel->basePicker()->currentText(), "Stable Diffusion 1.5");
    EXPECT_EQ(panel->datasetLabel()->text(), "choose folder");
    EXPECT_FALSE(panel->statusBlock()->isVisible());  // no status yet

    // No dataset: both wait.
    EXPECT_FALSE(panel->dryRunButton()->isEnabled());
    EXPECT_FALSE(panel->startButton()->isEnabled());
    w.tools().setTrainDataset(w.dataset.path());
    EXPECT_EQ(panel->datasetLabel()->text(), QDir(w.dataset.path()).dirName());
    EXPECT_TRUE(panel->dryRunButton()->isEnabled());
    EXPECT_TRUE(panel->startButton()->isEnabled());
    w.tools().setTrainBase(QString());
    EXPECT_FALSE(panel->startButton()->isEnabled());
    w.tools().setTrainBase(kBase);

    // The form's controls write the state.
    QTest::mouseClick(panel->stepsStepper()->plusButton(), Qt::LeftButton);
    EXPECT_EQ(w.tools().trainSteps(), 250);
    QTest::mouseClick(panel->rankStepper()->minusButton(), Qt::LeftButton);
    EXPECT_EQ(w.tools().trainRank(), 12);
    panel->nameField()->selectAll();
    QTest::keyClicks(panel->nameField(), "neon_v2");
    EXPECT_EQ(w.tools().trainName(), "neon_v2");

    // A real run followed to its end (the hand-driven clock wakes the polls at once).
    w.statuses({status("running", QString("step 1\n")), status("running", QString("step 2\n")),
                status("done", QString("step 3\n"))});
    QTest::mouseClick(panel->startButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return w.engine().train().has_value(); }));
    EXPECT_TRUE(waitUntil([&] { return w.engine().train()->status == "done"; }));
    const auto starts = w.requestsTo("POST", "/api/dt/train/start");
    ASSERT_EQ(starts.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(starts.first().body).object();
    EXPECT_EQ(body.value("name").toString(), "neon_v2");
    EXPECT_EQ(body.value("steps").toInt(), 250);
    EXPECT_EQ(body.value("rank").toInt(), 12);
    EXPECT_EQ(body.value("dry_run"), QJsonValue(false));
    EXPECT_TRUE(panel->startButton()->isEnabled());
    EXPECT_EQ(panel->statusText()->text(), "Training produced no LoRA");
    EXPECT_EQ(panel->logLabel()->text(), "step 3\n");

    // The engine reports a job running (started elsewhere): everything waits.
    w.statuses({status("running", QString("persona training\n"))});
    run(w.engine().refreshTrainStatus());
    EXPECT_FALSE(panel->dryRunButton()->isEnabled());
    EXPECT_FALSE(panel->startButton()->isEnabled());
    EXPECT_TRUE(panel->cancelButton()->isVisible());
    EXPECT_EQ(panel->statusText()->text(), "Training… (may take a while)");
    EXPECT_EQ(panel->logLabel()->text(), "persona training\n");

    // Cancel asks the engine and reads the status again.
    w.server.reply("POST", "/api/dt/train/cancel", jsonReply(QJsonObject{{"ok", true}}));
    w.statuses({status("cancelled", QString("Cancelled.\n"))});
    QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return w.engine().train()->status == "cancelled"; }));
    EXPECT_EQ(w.requestsTo("POST", "/api/dt/train/cancel").size(), 1);
    EXPECT_FALSE(panel->statusLine()->isVisible());  // no line for another status
    EXPECT_TRUE(panel->logLabel()->isVisible());
    EXPECT_TRUE(panel->startButton()->isEnabled());
}

// The engine writes a LoRA over any file of its name: a real run under a name the library holds
// (case aside) asks first; Cancel sends nothing, Replace starts it. A dry run makes no file and
// never asks.
TEST(TrainingPanelView, ARunUnderANameInTheLibraryAsksBeforeReplacingIt) {
    TrainingWindow w;
    w.server.reply(
        "GET", "/api/dt/loras",
        jsonReply(QJsonArray{QJsonObject{{"file", "Neon.safetensors"}, {"size_mb", 1}}}));
    auto* panel = w.open<TrainingPanel>(LeftPanel::training);
    ASSERT_TRUE(panel);
    w.tools().setTrainName("neon");
    const auto question = [&] {
        return panel->window()->findChild<QMessageBox*>("replaceLoraDialog");
    };
    const auto button = [](QMessageBox* box, const QString& text) {
        for (QAbstractButton* b : box->buttons())
            if (b->text().remove('&') == text) return b;
        return static_cast<QAbstractButton*>(nullptr);
    };

    QTest::mouseClick(panel->startButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return question() && question()->isVisible(); }));
    EXPECT_EQ(question()->text(), "Replace this LoRA?");
    EXPECT_EQ(question()->informativeText(),
              "“Neon.safetensors” is already in the library. Training under this name replaces "
              "it; to keep it, choose another name.");
    QTest::mouseClick(button(question(), "Cancel"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.requestsTo("POST", "/api/dt/train/start").isEmpty());
    EXPECT_FALSE(question());
    EXPECT_TRUE(panel->startButton()->isEnabled());

    // A dry run goes ahead.
    w.statuses({status("done")});
    QTest::mouseClick(panel->dryRunButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        return panel->statusText()->text() == "Dry-run OK (configuration is valid)" &&
               panel->startButton()->isEnabled();
    }));
    EXPECT_EQ(w.requestsTo("POST", "/api/dt/train/start").size(), 1);
    EXPECT_FALSE(question());

    QTest::mouseClick(panel->startButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return question() && question()->isVisible(); }));
    QTest::mouseClick(button(question(), "Replace"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return w.requestsTo("POST", "/api/dt/train/start").size() == 2; }));
    const QJsonObject body =
        QJsonDocument::fromJson(w.requestsTo("POST", "/api/dt/train/start").last().body).object();
    EXPECT_EQ(body.value("name").toString(), "neon");
    EXPECT_EQ(body.value("dry_run"), QJsonValue(false));
}

TEST(TrainingFlow, TheLoraARunWouldReplaceIsFoundByItsNameWithoutExtension) {
    const QList<LoRAFile> loras{{"neon_v2.safetensors", 1, {}}, {"Neon.safetensors", 1, {}}};
    EXPECT_EQ(TrainingPanelFlow::loraNamed(loras, "neon"), "Neon.safetensors");
    EXPECT_EQ(TrainingPanelFlow::loraNamed(loras, "neon_v2"), "neon_v2.safetensors");
    EXPECT_EQ(TrainingPanelFlow::loraNamed(loras, "neon_v"), std::nullopt);
    EXPECT_EQ(TrainingPanelFlow::loraNamed({}, "neon"), std::nullopt);
}

TEST(TrainingPanelView, NoDownloadedModelShowsTheHintAndAStaleBaseStaysChosen) {
    TrainingWindow w;
    w.setCheckpoints({checkpointRow(kBase, "SD 1.5", "SD1.5", false)});
    w.tools().setTrainBase(QString());
    auto* panel = w.open<TrainingPanel>(LeftPanel::training);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->noModelHint()->isVisible());
    EXPECT_FALSE(panel->basePicker()->isVisible());
    EXPECT_TRUE(w.tools().trainBase().isEmpty());
    EXPECT_FALSE(panel->startButton()->isEnabled());

    // A base chosen earlier is kept even when it is no longer downloaded.
    w.tools().setTrainBase("gone.ckpt");
    w.view->state().workspace().setLeftPanel(LeftPanel::civitai);
    w.view->state().workspace().setLeftPanel(LeftPanel::training);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.tools().trainBase(), "gone.ckpt");

    // A cancelled folder picker keeps the folder.
    const QString before = w.tools().trainDataset();
    QTest::mouseClick(panel->chooseButton(), Qt::LeftButton);
    ASSERT_TRUE(panel->datasetDialog());
    panel->datasetDialog()->reject();
    EXPECT_EQ(w.tools().trainDataset(), before);
}

// A line under the name field that refuses a start goes as soon as what it is about would be
// taken, and only then: the name rule once the name is one the engine can use, the missing
// folder once an existing folder is chosen. The engine's own refusal stays until the next start.
TEST(TrainingPanelView, ARefusalLineGoesOnceWhatItIsAboutWouldBeTaken) {
    // `name` types over the whole name, `nameEnd` types at its end, `folder` chooses one.
    enum class Edit { name, nameEnd, folder };
    struct Step {
        Edit edit;
        QString value;  // what is typed (a folder chosen is always one that exists)
        bool lineStays;
    };
    struct Case {
        const char* name;
        QString startName;
        bool folderGone;
        std::optional<ScriptedReply> engineRefusal;
        QString line;
        QList<Step> steps;
    };
    const QString nameRule = "Use 1–64 letters, digits, _ or - for the name.";
    const QString folderRule = "The dataset folder is missing — choose it again.";
    const QList<Case> cases = {
        {"a name with a space",
         "my lora",
         false,
         std::nullopt,
         nameRule,
         {{Edit::nameEnd, " 2", true}, {Edit::folder, "", true}, {Edit::name, "my_lora", false}}},
        {"a name too long",
         QString(65, 'a'),
         false,
         std::nullopt,
         nameRule,
         // The field takes no more than 64 characters: typing one over the rule fits it.
         {{Edit::name, QString(64, 'a'), false}}},
        {"a folder that is gone",
         "neon",
         true,
         std::nullopt,
         folderRule,
         {{Edit::name, "neon_v2", true}, {Edit::folder, "", false}}},
        {"the engine refused",
         "neon",
         false,
         detailReply(422, "Base model not downloaded: sd_v1.5_f16.ckpt"),
         "Couldn't start training: Base model not downloaded: sd_v1.5_f16.ckpt",
         {{Edit::name, "neon_v2", true}, {Edit::folder, "", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrainingWindow w;
        if (c.engineRefusal) w.server.reply("POST", "/api/dt/train/start", *c.engineRefusal);
        QTemporaryDir other;
        w.tools().setTrainName(c.startName);
        if (c.folderGone) w.tools().setTrainDataset(w.dataset.filePath("gone"));
        auto* panel = w.open<TrainingPanel>(LeftPanel::training);
        ASSERT_TRUE(panel);
        QTest::mouseClick(panel->dryRunButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return panel->messageLabel()->isVisible(); }));
        EXPECT_EQ(panel->messageLabel()->text(), c.line);

        for (const Step& step : c.steps) {
            if (step.edit != Edit::folder) {
                if (step.edit == Edit::name) {
                    panel->nameField()->selectAll();
                    QTest::keyClick(panel->nameField(), Qt::Key_Backspace);
                } else {
                    QTest::keyClick(panel->nameField(), Qt::Key_End);
                }
                QTest::keyClicks(panel->nameField(), step.value);
            } else {
                // The folder picker, confirmed with a folder.
                QTest::mouseClick(panel->chooseButton(), Qt::LeftButton);
                ASSERT_TRUE(panel->datasetDialog());
                const QString folder = other.path();
                panel->datasetDialog()->selectFile(folder);
                static_cast<QDialog*>(panel->datasetDialog())->accept();
                ASSERT_EQ(w.tools().trainDataset(), folder);
            }
            QCoreApplication::processEvents();
            EXPECT_EQ(panel->messageLabel()->isVisible(), step.lineStays)
                << step.value.toStdString();
            EXPECT_EQ(w.tools().trainMsg().has_value(), step.lineStays);
            if (step.lineStays) {
                EXPECT_EQ(panel->messageLabel()->text(), c.line);
            }
        }
    }
}

// The engine goes on reporting a finished run until the next one starts: its LoRA is read into
// the model lists once, not each time Training is opened.
TEST(TrainingPanelView, AFinishedRunsLoraIsReadIntoTheListsOncePerRun) {
    struct Opening {
        const char* what;
        QJsonObject status;
        bool listsRead;
    };
    const QJsonObject firstRun =
        status("done", QString("Training neon\nFinished\n"), QString("neon.safetensors"));
    const QJsonObject secondRun =
        status("done", QString("Training film\nFinished\n"), QString("film.safetensors"));
    const Opening openings[] = {
        {"a run that ended unfollowed", firstRun, true},
        {"the same run, opened again", firstRun, false},
        {"and once more", firstRun, false},
        {"another run under way", status("running", QString("Training film\n")), false},
        {"that run ended", secondRun, true},
        {"the second run, opened again", secondRun, false},
    };
    TrainingWindow w;
    QSignalSpy statusReads(&w.engine(), &EngineClient::trainChanged);
    WorkspaceState& ws = w.state().workspace();
    const auto modelListReads = [&] { return w.requestsTo("GET", "/api/dt/models").size(); };
    bool first = true;
    for (const Opening& o : openings) {
        SCOPED_TRACE(o.what);
        w.statuses({o.status});
        const qsizetype before = modelListReads();
        const qsizetype reads = statusReads.size();
        if (first) {
            ASSERT_TRUE(w.open<TrainingPanel>(LeftPanel::training));
            first = false;
        } else {
            ws.setShowLeftPanel(false);
            QCoreApplication::processEvents();
            ws.setShowLeftPanel(true);
        }
        ASSERT_TRUE(waitUntil([&] { return statusReads.size() > reads; }));
        // A round of the lists asked for now joins one still on its way, so this reads them
        // exactly once more whether or not the opening read them.
        run(w.app->context().refreshModelLists());
        EXPECT_EQ(modelListReads() - before, o.listsRead ? 2 : 1);
    }

    // A run the panel started and followed to its end was read when it ended.
    w.statuses({status("running"),
                status("done", QString("Training glow\nFinished\n"), QString("glow.safetensors"))});
    w.tools().setTrainName("glow");
    run(w.flow().startTrainingTask(false));
    const qsizetype before = modelListReads();
    const qsizetype reads = statusReads.size();
    ws.setShowLeftPanel(false);
    QCoreApplication::processEvents();
    ws.setShowLeftPanel(true);
    ASSERT_TRUE(waitUntil([&] { return statusReads.size() > reads; }));
    run(w.app->context().refreshModelLists());
    EXPECT_EQ(modelListReads() - before, 1);
}
