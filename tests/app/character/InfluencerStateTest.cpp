// The character studio's state: which persona is current, what choosing another one forgets,
// duplicates and deletions through the store, the seed lock, the scene pickers with their
// favourites and Lucky Draw, and a personas file that cannot be written.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>

#include "app/character/InfluencerPresets.h"
#include "app/character/InfluencerRules.h"
#include "app/character/InfluencerState.h"
#include "kit/AppPaths.h"
#include "kit/GenerationStore.h"
#include "kit/InfluencerLogic.h"

using namespace kelmora;

namespace {

struct StateFixture {
    QTemporaryDir dir;
    QString file = dir.filePath("personas.json");
    std::unique_ptr<InfluencerState> state;
    StateFixture() {
        QSettings().remove(InfluencerState::favoritesKey);
        state = std::make_unique<InfluencerState>(file);
    }
    QJsonArray onDisk() const {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(f.readAll()).array();
    }
    Persona custom(const QString& name) {
        Persona p = InfluencerRules::blankPersona(QString());
        p.name = name;
        state->store().add(p);
        return p;
    }
};

}  // namespace

TEST(InfluencerState, CurrentPersonaRule) {
    StateFixture f;
    const QList<Persona> list = f.state->store().personas();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(f.state->selectedPersona()->id, list.first().id);
    EXPECT_FALSE(f.state->selectedPersonaID());
    f.state->shown();
    EXPECT_EQ(f.state->selectedPersonaID(), list.first().id);

    // A chosen id that is gone leaves the id as it is and falls back to the first persona.
    const Persona mia = f.custom("Mia");
    f.state->setSelectedPersonaID(mia.id);
    EXPECT_EQ(f.state->selectedPersona()->name, "Mia");
    f.state->store().remove(mia.id);
    f.state->shown();
    EXPECT_EQ(f.state->selectedPersonaID(), mia.id);
    EXPECT_EQ(f.state->selectedPersona()->id, list.first().id);
}

TEST(InfluencerState, EmptyListHasNoCurrentPersona) {
    QTemporaryDir dir;
    InfluencerState state(dir.filePath("personas.json"));
    const QList<Persona> shipped = state.store().personas();
    for (const Persona& p : shipped) {
        Persona copy = p;
        copy.builtin = false;
        state.store().update(copy);
        state.store().remove(p.id);
    }
    ASSERT_TRUE(state.store().personas().isEmpty());
    state.shown();
    EXPECT_FALSE(state.selectedPersonaID());
    EXPECT_FALSE(state.selectedPersona());
}

TEST(InfluencerState, ChoosingAnotherPersonaForgetsTheModelOverride) {
    StateFixture f;
    f.state->shown();
    f.state->setModelOverride("z_image_turbo_1.0_q6p.ckpt");
    EXPECT_EQ(f.state->effectiveModelCkpt(), "z_image_turbo_1.0_q6p.ckpt");
    f.state->setSelectedPersonaID(f.state->store().personas().at(1).id);
    EXPECT_EQ(f.state->modelOverride(), QString());
    EXPECT_EQ(f.state->effectiveModelCkpt(), f.state->store().personas().at(1).modelCkpt);
}

TEST(InfluencerState, DuplicateAndDelete) {
    StateFixture f;
    const Persona builtin = f.state->store().personas().first();
    f.state->duplicate(builtin);
    const Persona copy = f.state->store().personas().last();
    EXPECT_EQ(copy.name, builtin.name + " copy");
    EXPECT_FALSE(copy.builtin);
    EXPECT_EQ(f.state->selectedPersona()->id, copy.id);

    // A shipped persona survives the confirmation; the first persona becomes current.
    const QJsonArray before = f.onDisk();
    f.state->setPersonaToDelete(builtin);
    f.state->confirmDelete();
    EXPECT_EQ(f.onDisk(), before);
    EXPECT_EQ(f.state->store().personas().size(), 4);
    EXPECT_FALSE(f.state->personaToDelete());

    f.state->setPersonaToDelete(copy);
    f.state->confirmDelete();
    EXPECT_EQ(f.state->store().personas().size(), 3);
    EXPECT_EQ(f.state->selectedPersonaID(), f.state->store().personas().first().id);
}

TEST(InfluencerState, EditorSaveAddsOrReplacesAndChooses) {
    StateFixture f;
    Persona fresh = InfluencerRules::blankPersona("m.ckpt");
    f.state->saveFromEditor(fresh);
    EXPECT_EQ(f.state->store().personas().last().id, fresh.id);
    EXPECT_EQ(f.state->selectedPersona()->id, fresh.id);
    Persona first = f.state->store().personas().first();
    first.name = "Renamed";
    f.state->saveFromEditor(first);
    EXPECT_EQ(f.state->store().personas().first().name, "Renamed");
    EXPECT_EQ(f.state->store().personas().size(), 4);
    EXPECT_EQ(f.state->selectedPersona()->id, first.id);
}

// Which folder Astrid (the first shipped persona) works in after a row of editor saves, with
// her shots and other files on disk. Her own shots in a folder bring her back to it under that
// name again; a folder another persona works in, or one whose history holds only other faces'
// shots, never becomes hers; a suffixed folder made for a name she no longer has, or never
// used, goes only while empty; no file is ever removed.
TEST(InfluencerState, RenamesKeepAPersonaWithItsOwnPictures) {
    // Steps: "name:X" saves her as X; "face:X" saves her as X with a new face description;
    // "save" saves her unchanged; "shot" writes a shot of hers into her folder; "file" a
    // picture without history; "stranger:P" another face's shot into project P; "mkdir:P" an
    // empty folder P.
    struct Case {
        const char* what;
        QStringList steps;
        QString project;
        QStringList absent;
    };
    const QString astridOwn = "Influencer - Astrid 11111111";
    const QString elenaOwn = "Influencer - Elena 11111111";
    const Case cases[] = {
        {"to another's name", {"shot", "name:Elena"}, elenaOwn, {"Influencer - Astrid 11111111"}},
        {"to another's name and back",
         {"shot", "name:Elena", "name:  Astrid  "},
         "Influencer - Astrid",
         {astridOwn, elenaOwn}},
        {"back with a new face",
         {"shot", "name:Elena", "face:Astrid"},
         "Influencer - Astrid",
         {astridOwn, elenaOwn}},
        {"shot under another's name, then back",
         {"shot", "name:Elena", "shot", "name:Astrid"},
         "Influencer - Astrid",
         {astridOwn}},
        {"shot under another's name, away and back to it",
         {"shot", "name:Elena", "shot", "name:Astrid", "name:Elena"},
         elenaOwn,
         {astridOwn}},
        {"to a free name and back",
         {"shot", "name:Zara", "name:Astrid"},
         "Influencer - Astrid",
         {astridOwn, "Influencer - Zara", "Influencer - Zara 11111111"}},
        {"back to pictures without history",
         {"file", "name:Zara", "name:Astrid"},
         "Influencer - Astrid",
         {astridOwn}},
        {"onto another face's shots",
         {"stranger:Influencer - Nova", "name:Nova"},
         "Influencer - Nova 11111111",
         {}},
        {"onto another face's shots, then away",
         {"stranger:Influencer - Nova", "name:Nova", "name:Astrid"},
         "Influencer - Astrid",
         {"Influencer - Nova 11111111"}},
        {"an unused suffixed folder beside her own shots",
         {"shot", "mkdir:" + astridOwn, "save"},
         "Influencer - Astrid",
         {astridOwn}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StateFixture f;
        const QDir root(AppPaths::projectsRoot());
        QDir(root).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(root.path()));
        Persona astrid = f.state->store().personas().first();
        const Persona elena = f.state->store().personas().at(1);
        ASSERT_EQ(astrid.name, "Astrid");
        QStringList written;
        auto writeShot = [&](const QString& project, const QString& face, bool history) {
            const QString dir = root.filePath(project);
            const QString file = QString("shot%1.png").arg(written.size());
            QDir().mkpath(dir);
            QImage(8, 8, QImage::Format_RGB32).save(QDir(dir).filePath(file));
            written.append(QDir(dir).filePath(file));
            if (!history) return;
            StoredGeneration e;
            e.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            e.file = file;
            e.project = project;
            e.prompt = InfluencerLogic::assemblePrompt(face, "outdoor cafe", "", "");
            e.width = e.height = 8;
            e.modelID = "m.ckpt";
            e.providerID = "local";
            e.createdAt = QDateTime::currentDateTimeUtc();
            GenerationStore::prependEntry(dir, e);
        };
        for (const QString& step : c.steps) {
            const QString arg = step.section(':', 1);
            if (step.startsWith("name:") || step.startsWith("face:") || step == "save") {
                if (!arg.isEmpty()) astrid.name = arg;
                if (step.startsWith("face:")) astrid.facePrompt += ", a small scar on the chin";
                f.state->saveFromEditor(astrid);
            } else if (step == "shot" || step == "file") {
                writeShot(f.state->projectOf(astrid), astrid.facePrompt, step == "shot");
            } else if (step.startsWith("stranger:")) {
                writeShot(arg, "a tall red-haired man with a beard", true);
            } else if (step.startsWith("mkdir:")) {
                ASSERT_TRUE(root.mkpath(arg));
            }
        }
        EXPECT_EQ(f.state->projectOf(astrid).toStdString(), c.project.toStdString());
        EXPECT_EQ(f.state->projectOf(elena).toStdString(), "Influencer - Elena");
        for (const QString& gone : c.absent)
            EXPECT_FALSE(QFileInfo::exists(root.filePath(gone))) << gone.toStdString();
        for (const QString& file : written) EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    }
}

TEST(InfluencerState, SeedLockSwitchWritesTheFile) {
    StateFixture f;
    const Persona mia = f.custom("Mia");
    f.state->setSelectedPersonaID(mia.id);
    auto stored = [&] { return f.onDisk().last().toObject(); };

    f.state->setSeedLocked(true);
    const qint64 first = f.state->selectedPersona()->lockedSeed.value_or(0);
    EXPECT_GE(first, 1);
    EXPECT_LE(first, 2000000000);
    EXPECT_EQ(stored().value("lockedSeed").toInteger(), first);

    f.state->drawNewSeed();
    EXPECT_EQ(stored().value("lockedSeed").toInteger(), *f.state->selectedPersona()->lockedSeed);

    f.state->setSeedLocked(false);
    EXPECT_FALSE(stored().contains("lockedSeed"));
    EXPECT_FALSE(f.state->selectedPersona()->lockedSeed);
    // With the lock off a new seed changes nothing.
    f.state->drawNewSeed();
    EXPECT_FALSE(f.state->selectedPersona()->lockedSeed);
}

TEST(InfluencerState, CategoryChangesAndFavorites) {
    StateFixture f;
    EXPECT_EQ(f.state->scene(), "cafe_outdoor");
    f.state->chooseCategory("Travel & City");
    EXPECT_EQ(f.state->scene(), "paris_street");
    f.state->chooseCategory("Custom Scene");
    EXPECT_EQ(f.state->scene(), "paris_street");
    f.state->chooseCategory("All");
    EXPECT_EQ(f.state->scene(), "cafe_outdoor");

    // An empty favourites category keeps the scene, and so does Lucky Draw in it.
    f.state->chooseCategory("★ Favorites");
    EXPECT_EQ(f.state->scene(), "cafe_outdoor");
    f.state->luckyDraw();
    EXPECT_EQ(f.state->scene(), "cafe_outdoor");
    EXPECT_FALSE(f.state->outfit().isEmpty());
    EXPECT_FALSE(f.state->pose().isEmpty());

    f.state->toggleFavorite("santorini");
    f.state->toggleFavorite("gym_mirror");
    EXPECT_EQ(QSettings().value(InfluencerState::favoritesKey).toStringList(),
              (QStringList{"gym_mirror", "santorini"}));
    f.state->toggleFavorite("gym_mirror");
    InfluencerState again(f.file);
    EXPECT_EQ(again.favorites(), QSet<QString>{"santorini"});
    f.state->luckyDraw();
    EXPECT_EQ(f.state->scene(), "santorini");

    // Custom Scene draws from every preset and keeps the category.
    f.state->chooseCategory("Custom Scene");
    QSet<QString> seen;
    for (int i = 0; i < 40; ++i) {
        f.state->luckyDraw();
        seen.insert(f.state->scene());
    }
    EXPECT_GT(seen.size(), 10);
    EXPECT_EQ(f.state->category(), "Custom Scene");
}

// The settings made again from their file, as at the next start: the application's settings file
// is read anew once it changed on disk.
static void restartSettings() {
    QString path;
    {
        QSettings settings;
        settings.sync();
        path = settings.fileName();
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray text = file.readAll();
    // One more line, so neither the size nor the time matches what this process wrote.
    text.append("\n");
    file.seek(0);
    file.write(text);
    file.close();
    file.open(QIODevice::ReadWrite);
    file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
}

TEST(InfluencerState, StarredScenesOutliveARestartWhateverTheirNumber) {
    QTemporaryDir dir;
    const QString file = dir.filePath("p.json");
    const QList<QStringList> cases = {{}, {"cafe_outdoor"}, {"cafe_outdoor", "gym_mirror"}};
    for (const QStringList& starred : cases) {
        QSettings().remove(InfluencerState::favoritesKey);
        {
            InfluencerState before(file);
            for (const QString& scene : starred) before.toggleFavorite(scene);
            // A scene starred and unstarred again leaves no trace.
            before.toggleFavorite("beach_sunset");
            before.toggleFavorite("beach_sunset");
        }
        restartSettings();
        const QSet<QString> expected(starred.begin(), starred.end());
        InfluencerState after(file);
        EXPECT_EQ(after.favorites(), expected) << starred.join(',').toStdString();
        // Starring another keeps the ones from before.
        after.toggleFavorite("rooftop_night");
        restartSettings();
        EXPECT_EQ(InfluencerState(file).favorites(), expected + QSet<QString>{"rooftop_night"});
    }
    QSettings().remove(InfluencerState::favoritesKey);
}

TEST(InfluencerState, FavoritesReadOnlyFromAListOfTexts) {
    QSettings().setValue(InfluencerState::favoritesKey, QStringList{"a", "a", "b"});
    QTemporaryDir dir;
    EXPECT_EQ(InfluencerState(dir.filePath("p.json")).favorites(), (QSet<QString>{"a", "b"}));
    QSettings().setValue(InfluencerState::favoritesKey, 42);
    EXPECT_TRUE(InfluencerState(dir.filePath("p.json")).favorites().isEmpty());
    QSettings().remove(InfluencerState::favoritesKey);
}

TEST(InfluencerState, ErrorLineAndUnwritablePersonasFile) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("support");
    QDir().mkpath(folder);
    InfluencerState state(QDir(folder).filePath("personas.json"));
    EXPECT_EQ(state.errorLine(), std::nullopt);

    // The folder has become a file: the change is reported, not lost silently.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    state.duplicate(state.store().personas().first());
    ASSERT_TRUE(state.runError());
    EXPECT_TRUE(state.runError()->startsWith("Couldn't save your personas"))
        << state.runError()->toStdString();
    EXPECT_EQ(state.errorLine(), state.runError());
}
