// Shots, content packs and LoRA training of the character studio in the real window on the
// stand-in engine: the seeds and sizes each image is asked with, the job labels, a failure in
// the middle of a shot, the 4K finishing, the busy gate held for the whole run, the user's
// settings put back afterwards, and a training run that attaches its LoRA only when it worked.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "StudioWindow.h"
#include "TestEnv.h"
#include "app/character/InfluencerRules.h"
#include "app/character/InfluencerRuns.h"
#include "app/character/PersonaEditSheet.h"
#include "app/character/PersonaTraining.h"
#include "app/generate/BusyGate.h"
#include "app/generate/GenerationState.h"
#include "app/generate/PromptBar.h"
#include "app/generate/PromptField.h"
#include "app/shell/StudioCommands.h"
#include "app/shell/StudioWindow.h"
#include "app/window/EngineStopped.h"
#include "engine/installer/EngineProcess.h"
#include "kit/AppPaths.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// What the studio model held when a generation started.
struct Asked {
    QString seedText;
    QSize size;
    double strength = 0;
    std::optional<QString> init;
    QString prompt;
};

struct RunsWindow {
    // Before the window: its studio reads the files when it opens.
    bool fresh = (freshStudioFiles(), true);
    WindowFixture f;
    InfluencerView* v = nullptr;
    QList<Asked> asked;
    QStringList labels;

    // `engine`: how the stand-in runs (a slow generation, say).
    explicit RunsWindow(StandinEngine::Options engine = {}) : f(false, std::move(engine)) {
        QSettings().setValue(QStringLiteral("coach_persona"), true);
        f.app->window().resize(1280, 900);
        f.app->window().show();
        run(f.view().autoStartEngineOnce());
        EXPECT_TRUE(waitUntil([&] { return f.view().engine().online(); }, 10000));
        v = openStudio(f.view());
        if (!v) return;
        StudioModel& m = model();
        QObject::connect(&m, &StudioModel::isGeneratingChanged, &m, [this, &m] {
            if (m.isGenerating())
                asked.append({m.seedText(),
                              {m.width(), m.height()},
                              m.strength(),
                              m.initImagePath(),
                              m.prompt()});
        });
        GenerationState& gen = f.state().generation();
        QObject::connect(&gen, &GenerationState::genQueueChanged, &gen, [this, &gen] {
            for (const GenJob& j : gen.genQueue())
                if (!seen.contains(j.id)) {
                    seen.insert(j.id);
                    labels.append(j.label);
                }
        });
        // A persona on the studio's active model (the shipped ones name a checkpoint the
        // stand-in has not downloaded).
        Persona runner = InfluencerRules::blankPersona(QString());
        runner.name = "Runner";
        runner.facePrompt = "a calm face with short dark hair";
        v->state().saveFromEditor(runner);
        // Small and quick unless a test asks for more.
        v->state().setQuality("standard");
        v->state().setAspect("1:1");
    }
    QSet<QUuid> seen;
    StudioModel& model() { return f.view().model(); }
    InfluencerRuns& runs() { return v->runs(); }
    // The finished jobs, oldest first, as (label, error).
    QList<std::pair<QString, std::optional<QString>>> jobs() {
        QList<std::pair<QString, std::optional<QString>>> out;
        for (const GenJob& j : f.state().generation().genQueue()) out.prepend({j.label, j.error});
        return out;
    }
    QStringList captionFiles() {
        const Persona p = *v->state().selectedPersona();
        return QDir(QDir(AppPaths::projectsRoot()).filePath(InfluencerRules::personaProject(p)))
            .entryList({"*.txt"}, QDir::Files);
    }
    void userSettings() {
        StudioModel& m = model();
        m.setPrompt("my own prompt");
        m.setNegativePrompt("my negative");
        m.setWidth(640);
        m.setHeight(512);
        m.setSeedText("123");
        m.setSteps(17);
        m.setGuidance(4.5);
        m.setInitImagePath(std::nullopt);
        m.setStrength(0.6);
        m.setSelectedLoras({LoRARef{"mine.safetensors", 0.4}});
    }
};

}  // namespace

// Generate takes the keys with its click and turns off for the run: the keys go to no other
// button of the studio, where the next Space would press it.
TEST(InfluencerRuns, ARunStartedByGenerateLeavesNoOtherButtonWithTheKeys) {
    RunsWindow w;
    ASSERT_TRUE(w.v);
    w.f.app->window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.f.app->window()));
    auto* button = child<QPushButton>(w.v, "generateButton");
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_FALSE(button->isEnabled());
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(!focus || !qobject_cast<QAbstractButton*>(focus))
        << focus->metaObject()->className() << " " << focus->objectName().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !BusyGate::forWindow(w.f.context()).busy(); }));
}

TEST(InfluencerRuns, ShotVariationsStepThroughTheLockedSeedAndRestoreEverySetting) {
    RunsWindow w;
    ASSERT_TRUE(w.v);
    w.v->state().setSeedLocked(true);
    const qint64 seed = *w.v->state().selectedPersona()->lockedSeed;
    w.v->state().setVariations(3);
    w.userSettings();
    const InfluencerRuns::ModelSnapshot before = InfluencerRuns::ModelSnapshot::of(w.model());

    auto* button = child<QPushButton>(w.v, "generateButton");
    ASSERT_TRUE(button->isEnabled());
    bool closedDuringRun = true;
    QObject::connect(&w.model(), &StudioModel::isGeneratingChanged, &w.model(), [&] {
        closedDuringRun =
            closedDuringRun && BusyGate::forWindow(w.f.context()).busy() && !button->isEnabled();
    });
    click(button);
    ASSERT_TRUE(waitUntil(
        [&] { return w.jobs().size() == 3 && !BusyGate::forWindow(w.f.context()).busy(); }));
    EXPECT_TRUE(closedDuringRun);
    EXPECT_TRUE(button->isEnabled());

    EXPECT_EQ(w.labels, (QStringList{"Influencer 1/3", "Influencer 2/3", "Influencer 3/3"}));
    ASSERT_EQ(w.asked.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(w.asked[i].seedText, InfluencerRules::seedTextFor(seed, i));
        EXPECT_EQ(w.asked[i].size, QSize(1024, 1024));
        EXPECT_EQ(w.asked[i].init, std::nullopt);
    }
    EXPECT_EQ(w.captionFiles().size(), 3);
    EXPECT_EQ(InfluencerRuns::ModelSnapshot::of(w.model()), before);
    EXPECT_EQ(w.model().selectedProject(),
              InfluencerRules::personaProject(*w.v->state().selectedPersona()));
    EXPECT_TRUE(w.v->state().caption());
    EXPECT_FALSE(w.v->state().runError());
}

// The prompt bar stays the user's while a persona's shots are made: words typed during the first
// shot are there when the run ends, although every later shot sets its own prompt; the settings
// the run set and the user left alone come back.
TEST(InfluencerRuns, WordsTypedDuringAShotAreTheUsersWhenTheRunEnds) {
    RunsWindow w;
    ASSERT_TRUE(w.v);
    w.v->state().setVariations(3);
    w.userSettings();
    const InfluencerRuns::ModelSnapshot before = InfluencerRuns::ModelSnapshot::of(w.model());
    PromptField* field = w.f.view().findChild<PromptBar*>()->promptField();
    ASSERT_TRUE(field->isVisible());
    bool typed = false;
    QObject::connect(&w.model(), &StudioModel::isGeneratingChanged, &w.model(), [&] {
        if (!w.model().isGenerating() || typed) return;
        typed = true;
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, "a portrait by the sea");
    });

    click(child<QPushButton>(w.v, "generateButton"));
    ASSERT_TRUE(waitUntil(
        [&] { return w.jobs().size() == 3 && !BusyGate::forWindow(w.f.context()).busy(); }));

    ASSERT_TRUE(typed);
    ASSERT_EQ(w.asked.size(), 3);
    // The later shots were made from their own scene, not from the words typed.
    EXPECT_NE(w.asked[1].prompt, "a portrait by the sea");
    EXPECT_EQ(field->text(), "a portrait by the sea");
    InfluencerRuns::ModelSnapshot after = before;
    after.prompt = "a portrait by the sea";
    EXPECT_EQ(InfluencerRuns::ModelSnapshot::of(w.model()), after);
}

TEST(InfluencerRuns, PackSendsOneSeedWhenLockedAndNoneOtherwise) {
    RunsWindow w;
    ASSERT_TRUE(w.v);
    for (bool locked : {true, false}) {
        w.asked.clear();
        w.labels.clear();
        w.v->state().setSeedLocked(locked);
        w.v->state().setPackCount(6);
        const std::optional<qint64> seed = w.v->state().selectedPersona()->lockedSeed;
        click(child<QPushButton>(w.v, "packButton"));
        ASSERT_TRUE(waitUntil(
            [&] { return w.labels.size() == 6 && !BusyGate::forWindow(w.f.context()).busy(); }));
        ASSERT_EQ(w.asked.size(), 6);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(w.asked[i].seedText,
                      locked ? QString::number(*seed % 2147483647) : QString());
            EXPECT_TRUE(w.labels[i].startsWith(QString("Pack %1/6: ").arg(i + 1)))
                << w.labels[i].toStdString();
        }
    }
}

TEST(InfluencerRuns, AFailedSecondImageStopsTheShotAndRestoresTheSettings) {
    RunsWindow w;
    ASSERT_TRUE(w.v);
    w.v->state().setVariations(3);
    w.userSettings();
    const InfluencerRuns::ModelSnapshot before = InfluencerRuns::ModelSnapshot::of(w.model());
    // The engine goes away while the second image is being made.
    QObject::connect(&w.model(), &StudioModel::isGeneratingChanged, &w.model(), [&] {
        if (w.model().isGenerating() && w.asked.size() == 2) w.f.engine.stop();
    });
    run(w.runs().generateTask());
    const auto jobs = w.jobs();
    ASSERT_EQ(jobs.size(), 2);
    EXPECT_EQ(jobs[0].second, std::nullopt);
    EXPECT_TRUE(jobs[1].second.has_value());
    EXPECT_EQ(w.captionFiles().size(), 1);
    EXPECT_EQ(InfluencerRuns::ModelSnapshot::of(w.model()), before);
    EXPECT_EQ(w.v->state().runError(), w.model().lastError());
    EXPECT_TRUE(w.v->errorLine()->isVisible());
    EXPECT_FALSE(BusyGate::forWindow(w.f.context()).busy());
}

TEST(InfluencerRuns, FourKRendersADetailPassFromTheBaseAndReportsAFailedUpscale) {
    RunsWindow w;
    ASSERT_TRUE(w.v);
    w.v->state().setQuality("4k");
    w.v->state().setAspect("4:5");
    w.userSettings();
    const InfluencerRuns::ModelSnapshot before = InfluencerRuns::ModelSnapshot::of(w.model());
    run(w.runs().generateTask());
    ASSERT_EQ(w.asked.size(), 2);
    EXPECT_EQ(w.asked[0].size, QSize(1344, 1664));
    EXPECT_EQ(w.asked[1].size, QSize(1600, 2048));
    EXPECT_DOUBLE_EQ(w.asked[1].strength, 0.35);
    ASSERT_TRUE(w.asked[1].init);
    EXPECT_TRUE(w.asked[1].init->endsWith(".png"));
    EXPECT_EQ(w.asked[1].prompt, w.asked[0].prompt);
    EXPECT_EQ(w.labels, (QStringList{"Influencer", "4K detail pass", "4K finish"}));
    // The stand-in's upscale tool is not installed: the finish job says it failed.
    const auto jobs = w.jobs();
    ASSERT_EQ(jobs.size(), 3);
    EXPECT_EQ(jobs[1].second, std::nullopt);
    EXPECT_TRUE(jobs[2].second.has_value());
    EXPECT_EQ(w.captionFiles().size(), 1);
    EXPECT_EQ(InfluencerRuns::ModelSnapshot::of(w.model()), before);
}

// The user chooses another project while a pack's shot is made: its caption still goes beside
// the shot's own image, and the other project's newest image keeps the caption it had.
TEST(InfluencerRuns, ChoosingAnotherProjectMidShotNeverCaptionsItsImages) {
    RunsWindow w;
    ASSERT_TRUE(w.v);
    StudioModel& m = w.model();
    const QString other = QStringLiteral("Elsewhere");
    QDir(AppPaths::projectsRoot()).mkpath(other);
    const QString otherFolder = QDir(AppPaths::projectsRoot()).filePath(other);
    // The other project holds an image with a caption of its own.
    m.setSelectedProject(other);
    run(m.refresh());
    m.setPrompt(QStringLiteral("a red apple"));
    run(m.generate());
    ASSERT_FALSE(m.lastError());
    const QString apple = m.history().first().file;
    const QString appleCaption = QFileInfo(apple).completeBaseName() + QStringLiteral(".txt");
    {
        QFile caption(QDir(otherFolder).filePath(appleCaption));
        ASSERT_TRUE(caption.open(QIODevice::WriteOnly));
        caption.write("my own words");
    }

    w.v->state().setPackCount(2);
    bool moved = false;
    const QMetaObject::Connection moving =
        QObject::connect(&m, &StudioModel::isGeneratingChanged, &m, [&] {
            if (m.isGenerating() && !moved) {
                moved = true;
                m.setSelectedProject(other);
            }
        });
    run(w.runs().generatePackTask());
    QObject::disconnect(moving);
    ASSERT_TRUE(moved);

    QFile caption(QDir(otherFolder).filePath(appleCaption));
    ASSERT_TRUE(caption.open(QIODevice::ReadOnly));
    EXPECT_EQ(caption.readAll(), QByteArray("my own words"));
    // The image the pack made has its own caption beside it, in the persona's folder; the rest
    // of the pack is not made in the project chosen meanwhile.
    const Persona p = *w.v->state().selectedPersona();
    const QDir persona(QDir(AppPaths::projectsRoot()).filePath(InfluencerRules::personaProject(p)));
    int made = 0;
    for (const QDir& folder : {persona, QDir(otherFolder)})
        for (const QString& image : folder.entryList({"*.png"}, QDir::Files)) {
            if (image == apple) continue;
            ++made;
            EXPECT_TRUE(folder.exists(QFileInfo(image).completeBaseName() + ".txt"))
                << image.toStdString();
        }
    EXPECT_EQ(made, 1);
    EXPECT_EQ(persona.entryList({"*.png"}, QDir::Files).size(), 1);
}

// The user moves the window to another project (a row of the projects panel) or another output
// folder (Preferences) while a persona's shots or pack are made: the image under way lands in the
// persona's project in the folder the run started in, with its caption; the window says where it
// went, and the rest is not made in the place the window shows now. The window is on the new
// folder once the run has ended, with the user's own settings.
TEST(InfluencerRuns, ARunStopsWhenTheWindowMovesToAnotherPlaceAndSaysWhereItsImageWent) {
    enum class Change { project, outputFolder };
    struct Case {
        const char* button;
        Change change;
    };
    for (const Case c :
         {Case{"packButton", Change::project}, Case{"generateButton", Change::outputFolder}}) {
        SCOPED_TRACE(c.button);
        RunsWindow w({.workMs = 600});
        ASSERT_TRUE(w.v);
        StudioModel& m = w.model();
        const QString startRoot = AppPaths::projectsRoot();
        const QString other = QStringLiteral("Elsewhere");
        ASSERT_TRUE(QDir(startRoot).mkpath(other));
        run(m.refresh());
        w.v->state().setVariations(3);
        w.v->state().setPackCount(3);
        w.userSettings();
        const InfluencerRuns::ModelSnapshot before = InfluencerRuns::ModelSnapshot::of(m);
        const QString project = InfluencerRules::personaProject(*w.v->state().selectedPersona());
        w.f.toasts->shown.clear();

        click(child<QPushButton>(w.v, c.button));
        ASSERT_TRUE(waitUntil([&] { return w.model().isGenerating(); }, 5000));
        QTemporaryDir chosen;
        if (c.change == Change::project) {
            ASSERT_TRUE(w.f.clickProjectRow(other));
            ASSERT_TRUE(waitUntil([&] { return w.model().selectedProject() == other; }));
        } else {
            w.f.context().app.setOutputRoot(chosen.path());
        }
        ASSERT_TRUE(waitUntil([&] { return !BusyGate::forWindow(w.f.context()).busy(); }));

        const QDir persona(QDir(startRoot).filePath(project));
        const QStringList images = persona.entryList({"*.png"}, QDir::Files);
        ASSERT_EQ(images.size(), 1);
        EXPECT_TRUE(persona.exists(QFileInfo(images.first()).completeBaseName() + ".txt"));
        EXPECT_TRUE(
            QDir(QDir(startRoot).filePath(other)).entryList({"*.png"}, QDir::Files).isEmpty());
        EXPECT_EQ(w.asked.size(), 1);
        const QString where =
            c.change == Change::project ? project : QDir::toNativeSeparators(persona.path());
        const QString what = c.change == Change::project ? "project" : "output folder";
        EXPECT_EQ(
            w.f.toasts->shown,
            QStringList{"The " + what + " changed while the image was made: it was saved in “" +
                        where + "”. 1 of 3 images made, the rest not started."});
        if (c.change == Change::outputFolder) {
            ASSERT_TRUE(
                waitUntil([&] { return w.model().service().store().root() == chosen.path(); }));
            QDirIterator inChosen(chosen.path(), {"*.png"}, QDir::Files,
                                  QDirIterator::Subdirectories);
            EXPECT_FALSE(inChosen.hasNext()) << inChosen.next().toStdString();
            EXPECT_EQ(InfluencerRuns::ModelSnapshot::of(w.model()), before);
        }
    }
}

// Personas whose names come out alike make their shots in folders of their own.
TEST(InfluencerRuns, PersonasNamedAlikeNeverMixTheirShots) {
    RunsWindow w;
    ASSERT_TRUE(w.v);
    QStringList folders;
    for (const QString& name : {QString("Ana/Bel"), QString("Ana:Bel")}) {
        Persona p = InfluencerRules::blankPersona(QString());
        p.name = name;
        p.facePrompt = "a face with freckles";
        w.v->state().saveFromEditor(p);
        run(w.runs().generateTask());
        ASSERT_FALSE(w.v->state().runError()) << w.v->state().runError()->toStdString();
        EXPECT_EQ(w.model().selectedProject(), w.v->state().projectOf(p));
        folders.append(w.v->state().folderPath(p));
    }
    ASSERT_NE(folders[0], folders[1]);
    for (const QString& folder : folders) {
        EXPECT_EQ(QDir(folder).entryList({"*.png"}, QDir::Files).size(), 1) << folder.toStdString();
        EXPECT_EQ(QDir(folder).entryList({"*.txt"}, QDir::Files).size(), 1) << folder.toStdString();
    }
}

TEST(InfluencerRuns, ModelNotInstalledStopsBeforeAnySettingChanges) {
    RunsWindow w;
    ASSERT_TRUE(w.v);
    Persona p = *w.v->state().selectedPersona();
    p.modelCkpt = "not_here.ckpt";
    w.v->state().store().update(p);
    w.userSettings();
    const InfluencerRuns::ModelSnapshot before = InfluencerRuns::ModelSnapshot::of(w.model());
    const QString project = w.model().selectedProject();
    const QString folder = w.v->state().folderPath(p);
    ASSERT_FALSE(QFileInfo::exists(folder));
    w.f.app->window().resize(1080, 720);
    auto* scroll = w.v->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QCoreApplication::processEvents();
    scroll->verticalScrollBar()->setValue(0);
    run(w.runs().generateTask());
    EXPECT_EQ(w.v->state().runError(), InfluencerRuns::notInstalledText);
    EXPECT_EQ(w.v->errorLine()->text(), InfluencerRuns::notInstalledText);
    // The line under the button is scrolled into view, also at the smallest window where it
    // lies below the fold.
    const auto lineInView = [&] {
        QLabel* line = w.v->errorLine();
        const QRect onViewport(line->mapTo(scroll->viewport(), QPoint(0, 0)), line->size());
        return line->isVisible() && scroll->viewport()->rect().contains(onViewport);
    };
    EXPECT_TRUE(test::waitUntil(lineInView, 2000));
    EXPECT_TRUE(w.labels.isEmpty());
    EXPECT_EQ(InfluencerRuns::ModelSnapshot::of(w.model()), before);
    // Nothing was made, so no empty "Influencer - Runner" folder is left behind.
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(w.model().selectedProject(), project);
    run(w.runs().generatePackTask());
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// A persona whose LoRA was deleted from the library: the run does not quietly go without it
// (nor send a file the engine does not have), it says so and changes nothing, and the persona
// keeps its LoRA for when the file is back.
TEST(InfluencerRuns, APersonaLoraTheEngineNoLongerHasStopsTheRunAndThePersonaKeepsIt) {
    RunsWindow w;
    ASSERT_TRUE(w.v);
    EngineClient& engine = w.f.view().engine();
    QTemporaryDir files;
    const QString source = files.filePath("style2.safetensors");
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("weights");
    }
    ASSERT_TRUE(run(engine.importLoRA(source)));
    Persona p = *w.v->state().selectedPersona();
    p.loraFile = "style2.safetensors";
    p.loraWeight = 0.85;
    w.v->state().store().update(p);
    const auto sentLoras = [&] {
        QFile record(QDir(w.f.engine.dataDir()).filePath("last-generate.json"));
        record.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(record.readAll()).object().value("loras").toArray();
    };

    // While the engine has it, the shot applies it.
    run(w.runs().generateTask());
    ASSERT_EQ(w.labels.size(), 1);
    ASSERT_EQ(sentLoras().size(), 1);
    EXPECT_EQ(sentLoras()[0].toObject().value("file").toString(), "style2.safetensors");

    ASSERT_FALSE(run(engine.deleteLoRA("style2.safetensors")));
    w.userSettings();
    const InfluencerRuns::ModelSnapshot before = InfluencerRuns::ModelSnapshot::of(w.model());
    const QString expected = InfluencerRuns::loraMissingText("style2.safetensors");
    for (const bool pack : {false, true}) {
        SCOPED_TRACE(pack ? "pack" : "shot");
        run(pack ? w.runs().generatePackTask() : w.runs().generateTask());
        EXPECT_EQ(w.v->state().runError(), expected);
        EXPECT_EQ(w.v->errorLine()->text(), expected);
        EXPECT_EQ(w.labels.size(), 1);
        EXPECT_EQ(InfluencerRuns::ModelSnapshot::of(w.model()), before);
    }
    EXPECT_EQ(w.v->state().selectedPersona()->loraFile, "style2.safetensors");
    EXPECT_DOUBLE_EQ(w.v->state().selectedPersona()->loraWeight, 0.85);
}

// A run refused for a reason the user can remove says so under the button until the reason
// has gone: its model downloaded, its LoRA back, another persona chosen, the other run ended.
TEST(InfluencerRuns, ARefusalLineGoesOnceItsReasonHas) {
    RunsWindow w;
    ASSERT_TRUE(w.v);
    InfluencerState& state = w.v->state();
    EngineClient& engine = w.f.view().engine();
    const Persona runner = *state.selectedPersona();
    QTemporaryDir files;
    const QString lora = files.filePath("style3.safetensors");
    {
        QFile f(lora);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("weights");
    }
    // A persona of its own per case, chosen, with `change` made to it.
    auto persona = [&](const QString& name, const std::function<void(Persona&)>& change) {
        Persona p = InfluencerRules::blankPersona(QString());
        p.name = name;
        p.facePrompt = runner.facePrompt;
        change(p);
        state.saveFromEditor(p);
    };
    std::optional<BusyGate::Lease> other;
    struct Case {
        const char* reason;
        std::function<void()> setUp;
        QString line;
        std::function<void()> remove;
    };
    const QList<Case> cases = {
        {"model not installed, then another persona chosen",
         [&] { persona("Far", [](Persona& p) { p.modelCkpt = "not_here.ckpt"; }); },
         InfluencerRuns::notInstalledText, [&] { state.setSelectedPersonaID(runner.id); }},
        {"model not installed, then downloaded",
         [&] { persona("Later", [](Persona& p) { p.modelCkpt = "sd_v1.5_f16.ckpt"; }); },
         InfluencerRuns::notInstalledText,
         [&] {
             ASSERT_FALSE(run(engine.downloadDTModel("sd_v1.5_f16.ckpt")));
             ASSERT_TRUE(waitUntil([&] {
                 run(engine.refreshDTModels());
                 return InfluencerRules::isInstalled("sd_v1.5_f16.ckpt", engine.dtModels());
             }));
         }},
        {"LoRA gone, then back",
         [&] {
             ASSERT_TRUE(run(engine.importLoRA(lora)));  // the LoRA's base model, when known
             persona("Styled", [](Persona& p) { p.loraFile = "style3.safetensors"; });
             ASSERT_FALSE(run(engine.deleteLoRA("style3.safetensors")));
         },
         InfluencerRuns::loraMissingText("style3.safetensors"),
         [&] { ASSERT_TRUE(run(engine.importLoRA(lora))); }},
        {"another run, then it ends",
         [&] {
             state.setSelectedPersonaID(runner.id);
             other = BusyGate::forWindow(w.f.context()).tryLease("Variations are being made.");
             ASSERT_TRUE(other);
         },
         "Variations are being made.", [&] { other.reset(); }},
    };
    auto* button = child<QPushButton>(w.v, "generateButton");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        c.setUp();
        // The button may be disabled while the gate is closed; the menu's Generate still asks.
        if (button->isEnabled())
            click(button);
        else
            run(w.runs().generateTask());
        QCoreApplication::processEvents();
        ASSERT_EQ(state.runError(), c.line);
        EXPECT_EQ(w.v->errorLine()->text(), c.line);
        EXPECT_TRUE(w.v->errorLine()->isVisible());
        state.setQuality("hd");  // leaves the reason as it is
        EXPECT_EQ(state.runError(), c.line);
        state.setQuality("standard");
        c.remove();
        QCoreApplication::processEvents();
        EXPECT_EQ(state.runError(), std::nullopt);
        EXPECT_FALSE(w.v->errorLine()->isVisible());
    }
    EXPECT_TRUE(w.labels.isEmpty());  // nothing was generated
}

// ---- training ---------------------------------------------------------------------------------

namespace {

struct TrainingWindow : RunsWindow {
    QTemporaryDir faces;
    TrainingWindow() {
        EngineClient& e = f.view().engine();
        run(e.downloadDTModel("sd_v1.5_f16.ckpt"));
        for (int i = 0; i < 8; ++i) run(e.refreshDTModels());
        character::setChooser(
            [this](QWidget*, bool, const QString&, std::function<void(const QString&)> chosen) {
                chosen(faces.path());
            });
    }
    ~TrainingWindow() { character::setChooser({}); }
    // Three face photos in the folder the chooser gives.
    bool addFaces() {
        for (int i = 0; i < 3; ++i) {
            QImage face(32, 32, QImage::Format_RGB32);
            face.fill(Qt::gray);
            if (!face.save(faces.filePath(QString("face%1.png").arg(i)))) return false;
        }
        return true;
    }
    PersonaEditSheet* trainOn(const QString& name) {
        Persona p = InfluencerRules::blankPersona(QString());
        p.name = name;
        v->state().saveFromEditor(p);
        click(child<QPushButton>(v, "editCharacter"));
        PersonaEditSheet* sheet = v->editor();
        click(sheet->findChild<QPushButton*>("datasetButton"));
        click(sheet->trainButton());
        return sheet;
    }
};

}  // namespace

TEST(PersonaTrainingRun, AttachesTheProducedLoraToTheStoredPersona) {
    TrainingWindow w;
    ASSERT_TRUE(w.v);
    ASSERT_TRUE(w.addFaces());
    PersonaEditSheet* sheet = w.trainOn("Astrid");
    ASSERT_TRUE(waitUntil([&] {
        return !sheet->trainMessage()->text().startsWith("Train") &&
               !sheet->trainMessage()->text().startsWith("Start");
    }));
    EXPECT_EQ(sheet->trainMessage()->text(),
              "✓ LoRA trained, attached, and saved: persona_astrid.safetensors.");
    const Persona stored = *w.v->state().selectedPersona();
    EXPECT_EQ(stored.name, "Astrid");
    EXPECT_EQ(stored.loraFile, "persona_astrid.safetensors");
    EXPECT_DOUBLE_EQ(stored.loraWeight, 0.85);
    EXPECT_EQ(sheet->loraPicker()->currentData().toString(), "persona_astrid.safetensors");
}

// The editor and the studio are closed while the engine trains, and the studio opened again:
// the attached LoRA shows there, its persona is the current one, and a later save keeps it.
TEST(PersonaTrainingRun, TheLoraAttachedAfterTheStudioWasClosedAndReopenedStays) {
    TrainingWindow w;
    ASSERT_TRUE(w.v);
    ASSERT_TRUE(w.addFaces());
    PersonaEditSheet* sheet = w.trainOn("Astrid");
    const QUuid astrid = sheet->persona().id;
    click(sheet->findChild<QPushButton*>("cancel"));
    click(child(w.v, "closeChevron"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w.v = openStudio(w.f.view());
    ASSERT_TRUE(w.v);
    // Another persona is current while the run goes on.
    w.v->state().setSelectedPersonaID(w.v->state().store().personas().first().id);
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::optional<Persona> p = w.v->state().store().persona(astrid);
            return p && !p->loraFile.isEmpty();
        },
        60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.v->state().selectedPersonaID(), astrid);
    EXPECT_EQ(child<character::ElidedLabel>(child(w.v, "loraRow"), "text")->fullText(),
              "LoRA: persona_astrid.safetensors (weight 0.85)");
    // The seed lock saves the whole list: the LoRA stays in the file.
    click(child(w.v, "seedLock"));
    ASSERT_TRUE(w.v->state().selectedPersona()->lockedSeed);
    const PersonaStore fresh(w.v->state().store().filePath());
    EXPECT_EQ(fresh.persona(astrid)->loraFile, "persona_astrid.safetensors");
    EXPECT_TRUE(fresh.persona(astrid)->lockedSeed);
}

// The editor is closed while the engine trains and opened again on the same persona: the LoRA
// the run attaches meanwhile shows in the open editor, and its Save keeps it instead of writing
// back the persona as it was when the editor opened. An editor of another persona is left as
// it is.
TEST(PersonaTrainingRun, AnEditorOpenedAgainDuringTheRunTakesTheAttachedLoraAndSaveKeepsIt) {
    struct Case {
        const char* name;
        bool samePersona;
    };
    for (const Case c : {Case{"same persona", true}, Case{"another persona", false}}) {
        SCOPED_TRACE(c.name);
        TrainingWindow w;
        ASSERT_TRUE(w.v);
        ASSERT_TRUE(w.addFaces());
        Persona other = InfluencerRules::blankPersona(QString());
        other.name = "Bea";
        w.v->state().saveFromEditor(other);
        PersonaEditSheet* sheet = w.trainOn("Astrid");
        const QUuid astrid = sheet->persona().id;
        click(sheet->findChild<QPushButton*>("cancel"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!c.samePersona) w.v->state().setSelectedPersonaID(other.id);
        click(child<QPushButton>(w.v, "editCharacter"));
        PersonaEditSheet* again = w.v->editor();
        ASSERT_TRUE(again);
        ASSERT_EQ(again->persona().id, c.samePersona ? astrid : other.id);
        // Something typed in the editor meanwhile.
        auto* negative = again->findChild<QLineEdit*>("negativePrompt");
        ASSERT_TRUE(negative);
        negative->selectAll();
        QTest::keyClicks(negative, "blurry");
        ASSERT_TRUE(waitUntil(
            [&] {
                const std::optional<Persona> p = w.v->state().store().persona(astrid);
                return p && !p->loraFile.isEmpty();
            },
            60000));
        QCoreApplication::processEvents();
        const QString shown = again->loraPicker()->currentData().toString();
        click(again->findChild<QPushButton*>("save"));
        const Persona astridNow = *w.v->state().store().persona(astrid);
        const Persona otherNow = *w.v->state().store().persona(other.id);
        EXPECT_EQ(astridNow.loraFile, "persona_astrid.safetensors");
        EXPECT_DOUBLE_EQ(astridNow.loraWeight, 0.85);
        if (c.samePersona) {
            EXPECT_EQ(shown, "persona_astrid.safetensors");
            EXPECT_EQ(astridNow.negativePrompt, "blurry");
        } else {
            EXPECT_EQ(shown, QString());
            EXPECT_EQ(otherNow.loraFile, QString());
            EXPECT_EQ(otherNow.negativePrompt, "blurry");
        }
    }
}

TEST(PersonaTrainingRun, AFailedRunAttachesNothing) {
    TrainingWindow w;
    ASSERT_TRUE(w.v);
    // No pictures in the folder: the engine's run ends in "error".
    PersonaEditSheet* sheet = w.trainOn("Bea");
    ASSERT_TRUE(
        waitUntil([&] { return sheet->trainMessage()->text() == PersonaTraining::failedText; }));
    EXPECT_EQ(w.v->state().selectedPersona()->loraFile, QString());
}

// Two personas whose names give one slug, and the first trained again: each run gets a name no
// LoRA in the library has, so every LoRA trained stays on disk, byte for byte, and each persona
// keeps its own.
TEST(PersonaTrainingRun, ATrainingNeverReplacesALoraAlreadyInTheLibrary) {
    TrainingWindow w;
    ASSERT_TRUE(w.v);
    ASSERT_TRUE(w.addFaces());
    EngineClient& engine = w.f.view().engine();
    const auto trainAndWait = [&](const QString& name) {
        PersonaEditSheet* sheet = w.trainOn(name);
        EXPECT_TRUE(waitUntil([&] { return sheet->trainMessage()->text().startsWith("✓"); }));
        const QString message = sheet->trainMessage()->text();
        click(sheet->findChild<QPushButton*>("cancel"));
        return std::make_pair(message, w.v->state().selectedPersona()->loraFile);
    };
    const QString loras = QDir(w.f.engine.dataDir()).filePath("models/loras/");
    const auto fileBytes = [&](const QString& file) {
        QFile f(loras + file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    const auto [firstMessage, first] = trainAndWait("Mia Rose");
    EXPECT_EQ(first, "persona_miarose.safetensors");
    // What this training taught, told apart from what a run of the same name would write.
    const QByteArray firstBytes("Mia Rose's own weights");
    {
        QFile f(loras + first);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(firstBytes);
    }

    const auto [secondMessage, second] = trainAndWait("Mia-Rose");
    EXPECT_EQ(second, "persona_miarose_2.safetensors");
    EXPECT_EQ(secondMessage, "✓ LoRA trained, attached, and saved: persona_miarose_2.safetensors.");
    const auto [thirdMessage, third] = trainAndWait("Mia Rose");
    EXPECT_EQ(third, "persona_miarose_3.safetensors");

    EXPECT_EQ(fileBytes(first), firstBytes);
    run(engine.refreshLoras());
    QStringList files;
    for (const LoRAFile& l : engine.loras()) files << l.file;
    for (const QString& f : {first, second, third})
        EXPECT_TRUE(files.contains(f)) << f.toStdString();
}

TEST(PersonaTrainingRun, RequestCarriesExactlySixKeys) {
    ScriptedStudio s({checkpointRow("sd_v1.5_f16.ckpt", "SD 1.5", "SD1.5", true)});
    // The library holds Miabel's LoRA before the run and Mia's new one after it.
    auto started = std::make_shared<std::atomic<bool>>(false);
    s.server.handle("POST", "/api/dt/train/start", [started](const RecordedRequest&) {
        *started = true;
        return jsonReply(QJsonObject{{"status", "running"}});
    });
    s.server.replies(
        "GET", "/api/dt/train/status",
        {jsonReply(QJsonObject{{"status", "running"}}), detailReply(500, "hiccup"),
         jsonReply(QJsonObject{{"status", "done"}, {"produced", "/x/persona_mia.safetensors"}})});
    s.server.handle("GET", "/api/dt/loras", [started](const RecordedRequest&) {
        QJsonArray loras{QJsonObject{{"file", "persona_miabel.safetensors"}, {"size_mb", 1}}};
        if (*started)
            loras.append(QJsonObject{{"file", "persona_mia.safetensors"}, {"size_mb", 1}});
        return jsonReply(loras);
    });
    QTemporaryDir faces;
    character::setChooser(
        [&](QWidget*, bool, const QString&, std::function<void(const QString&)> chosen) {
            chosen(faces.path());
        });
    InfluencerView* v = openStudio(s.view());
    ASSERT_TRUE(v);
    Persona p = InfluencerRules::blankPersona("missing.ckpt");
    p.name = "Mia";
    v->state().saveFromEditor(p);
    click(child<QPushButton>(v, "editCharacter"));
    PersonaEditSheet* sheet = v->editor();
    click(sheet->findChild<QPushButton*>("datasetButton"));
    click(sheet->trainButton());
    ASSERT_TRUE(waitUntil([&] { return sheet->trainMessage()->text().startsWith("✓"); }));
    character::setChooser({});
    QList<RecordedRequest> starts;
    for (const RecordedRequest& r : s.server.requests())
        if (r.path == "/api/dt/train/start") starts.append(r);
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(starts.first().body).object(),
              (QJsonObject{{"base", "sd_v1.5_f16.ckpt"},
                           {"dataset", faces.path()},
                           {"steps", 1000},
                           {"rank", 16},
                           {"name", "persona_mia"},
                           {"dry_run", false}}));
    // A missed status read does not end the wait; the exact name wins over a longer one.
    EXPECT_EQ(v->state().selectedPersona()->loraFile, "persona_mia.safetensors");
    EXPECT_EQ(v->state().selectedPersona()->modelCkpt, "missing.ckpt");
}

TEST(PersonaTrainingRules, ARunTakesTheFirstNameNoLoraInTheLibraryHas) {
    const QList<LoRAFile> loras{{"persona_mia.safetensors", 1, {}},
                                {"Persona_Mia_2.safetensors", 1, {}},
                                {"persona_mia_4.safetensors", 1, {}},
                                {"persona_miabel.safetensors", 1, {}}};
    EXPECT_EQ(PersonaTraining::freeName("persona_mia", loras), "persona_mia_3");
    EXPECT_EQ(PersonaTraining::freeName("persona_miabel", loras), "persona_miabel_2");
    EXPECT_EQ(PersonaTraining::freeName("persona_ana", loras), "persona_ana");
    EXPECT_EQ(PersonaTraining::freeName("persona_mia", {}), "persona_mia");
}

TEST(PersonaTrainingRules, FindsTheLoraOnlyForAFinishedRun) {
    auto status = [](QString s, std::optional<QString> produced = {}) {
        TrainStatus t;
        t.status = std::move(s);
        t.produced = std::move(produced);
        return std::optional<TrainStatus>(t);
    };
    const QList<LoRAFile> loras{{"persona_anabel.safetensors", 1, {}},
                                {"persona_ana.safetensors", 1, {}},
                                {"other.safetensors", 1, {}}};
    EXPECT_EQ(
        PersonaTraining::trainedLora(status("done", "/a/other.safetensors"), loras, "persona_ana"),
        "other.safetensors");
    EXPECT_EQ(PersonaTraining::trainedLora(status("done"), loras, "persona_ana"),
              "persona_ana.safetensors");
    EXPECT_EQ(
        PersonaTraining::trainedLora(status("error", "/a/other.safetensors"), loras, "persona_ana"),
        std::nullopt);
    EXPECT_EQ(PersonaTraining::trainedLora(status("cancelled"), loras, "persona_ana"),
              std::nullopt);
    EXPECT_EQ(PersonaTraining::trainedLora(std::nullopt, loras, "persona_ana"), std::nullopt);
    EXPECT_EQ(PersonaTraining::trainedLora(status("done"), loras, "persona_lora"), std::nullopt);
    auto model = [](const char* ckpt, bool downloaded) {
        DTModel m;
        m.ckpt = ckpt;
        m.downloaded = downloaded;
        return m;
    };
    const QList<DTModel> models{model("a.ckpt", false), model("b.ckpt", true),
                                model("c.ckpt", true)};
    EXPECT_EQ(PersonaTraining::baseFor(models, "c.ckpt"), "c.ckpt");
    EXPECT_EQ(PersonaTraining::baseFor(models, "a.ckpt"), "b.ckpt");
    EXPECT_EQ(PersonaTraining::baseFor(models, ""), "b.ckpt");
    EXPECT_EQ(PersonaTraining::baseFor({}, ""), std::nullopt);
}

// Quitting during a content pack asks about every image that would not be made: the shot being
// made and the shots not started yet, counting down as the pack goes on.
TEST(InfluencerRuns, QuittingDuringAPackCountsEveryShotNotMadeYet) {
    RunsWindow w({.workMs = 60000});
    ASSERT_TRUE(w.v);
    w.v->state().setPackCount(6);
    click(child<QPushButton>(w.v, "packButton"));
    ASSERT_TRUE(waitUntil([&] { return w.model().isGenerating(); }, 5000));
    ASSERT_EQ(w.labels.size(), 1);
    ASSERT_TRUE(w.labels.first().startsWith("Pack 1/6"));

    StudioWindow& window = w.f.app->window();
    window.commands().action(StudioCommands::Command::quit)->trigger();
    waitUntil([&] { return window.quitQuestion() != nullptr; }, 2000);
    QMessageBox* box = window.quitQuestion();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->informativeText(), "6 images are still being made. Quit anyway?");
    QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isVisible());

    // The user stops the shot being made: the pack ends there, and quitting loses nothing.
    run(w.f.view().engine().cancelGeneration());
    ASSERT_TRUE(waitUntil([&] { return !BusyGate::forWindow(w.f.context()).busy(); }, 30000));
    EXPECT_EQ(w.f.state().quitChecks().questions(), QStringList{});
}

// The engine is killed during a pack's first shot and the studio starts it again at once (here
// the start script's engine is the test's, started again as the studio waits for it): the job,
// the studio's line and the line under the canvas say the engine stopped, runs again, and to
// generate again, never a raw connection error; the pack stops there.
TEST(InfluencerRuns, APackWhoseEngineWasKilledSaysItStoppedAndRunsAgain) {
    QTemporaryDir scripts;
    const QString script = scripts.filePath(QStringLiteral("start-engine.sh"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nexit 0\n");
    }
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    RunsWindow w({.workMs = 60000});
    ASSERT_TRUE(w.v);
    QSettings().setValue(EngineProcess::engineScriptPathKey, script);
    bool restarted = false;
    w.f.clock->onSleep = [&](std::chrono::milliseconds interval) {
        if (interval != EngineProcess::readinessInterval || restarted) return;
        restarted = true;
        EXPECT_TRUE(w.f.engine.restart());
    };
    w.v->state().setPackCount(3);
    click(child<QPushButton>(w.v, "packButton"));
    ASSERT_TRUE(waitUntil([&] { return w.model().isGenerating(); }, 5000));

    w.f.engine.kill();
    ASSERT_TRUE(waitUntil([&] { return !BusyGate::forWindow(w.f.context()).busy(); }, 30000));
    EXPECT_TRUE(restarted);
    EXPECT_TRUE(w.f.view().engine().online());
    const QString said = EngineStopped::restartedText(EngineStopped::shotWork);
    EXPECT_EQ(said,
              "The engine stopped while this shot was being made. It is running again — "
              "generate again.");
    const auto jobs = w.jobs();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs.first().second, said);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.v->errorLine()->isVisible());
    EXPECT_EQ(w.v->errorLine()->text(), said);
    auto* underCanvas = w.f.view().findChild<PromptBar*>()->findChild<QLabel*>(u"lastError"_qs);
    ASSERT_NE(underCanvas, nullptr);
    EXPECT_EQ(underCanvas->text(), said);
    EXPECT_EQ(w.model().lastError(), said);
}
