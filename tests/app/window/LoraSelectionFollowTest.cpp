// The LoRAs switched on in Settings → LoRA against the engine's list, in the real window on the
// stand-in: a selected file the engine stops listing (renamed on disk, another models folder)
// leaves the selection, so no row-less LoRA is ever sent, and a run that puts back the list it
// saved does not bring it back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "WindowFixture.h"
#include "app/design/GlassTabs.h"
#include "app/generate/GenerationRun.h"
#include "app/generate/IconButton.h"
#include "app/generate/LoraList.h"
#include "app/generate/LoraRow.h"
#include "app/generate/SettingsPanel.h"
#include "app/prefs/PrefsActions.h"
#include "app/window/ImportFlow.h"
#include "tests/support/Coro.h"
#include "tests/support/TestEnv.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

struct LoraWindow : WindowFixture {
    QString loras;
    QTemporaryDir elsewhere;

    LoraWindow() {
        app->window().resize(1280, 900);
        app->window().show();
        run(view().autoStartEngineOnce());
        EXPECT_TRUE(waitUntil([&] { return view().engine().online(); }, 10000));
        loras = QDir(run(view().engine().modelsDir()).value()).filePath("loras");
        QDir().mkpath(loras);
        for (const char* file : {"film.safetensors", "grain.safetensors"}) write(loras, file);
        run(view().engine().refreshLoras());
        view().model().setSelectedModelID("dev");
        state().workspace().setShowHome(false);
        state().workspace().setLeftPanel(LeftPanel::config);
        state().workspace().setShowLeftPanel(true);
        QCoreApplication::processEvents();
        view().leftModule()->panelHost()->settle();
        QCoreApplication::processEvents();
    }
    static void write(const QString& folder, const QString& file) {
        QFile f(QDir(folder).filePath(file));
        f.open(QIODevice::WriteOnly);
        f.write("weights");
    }
    SettingsPanel* panel() {
        for (SettingsPanel* p : view().findChildren<SettingsPanel*>())
            if (p->isVisible()) return p;
        return nullptr;
    }
    // Switches a listed LoRA on with a click on its row's switch (the All tab shows the list).
    bool switchOn(const QString& file) {
        SettingsPanel* p = panel();
        if (!p) return false;
        GlassTabs* tabs = p->tabs();
        for (int i = 0; i < tabs->items().size(); ++i)
            if (tabs->items()[i].title == "All")
                QTest::mouseClick(tabs, Qt::LeftButton, {},
                                  tabs->segmentRects()[i].center().toPoint());
        QCoreApplication::processEvents();
        LoraRow* row = p->loraList()->row(file);
        if (!row) return false;
        QTest::mouseClick(row->switchButton(), Qt::LeftButton, {},
                          row->switchButton()->rect().center());
        QCoreApplication::processEvents();
        return true;
    }
    QStringList selected() {
        QStringList out;
        for (const LoRARef& r : view().model().selectedLoras()) out.append(r.file);
        return out;
    }
    QStringList rowsShown() {
        QStringList out;
        for (const LoRAFile& l : view().engine().loras())
            if (SettingsPanel* p = panel(); p && p->loraList()->row(l.file)) out.append(l.file);
        return out;
    }
    // Generates one image and gives the LoRAs the engine was asked to apply.
    QStringList sentLoras() {
        view().model().setPrompt("a fox in the snow");
        auto* runner = view().findChild<GenerationRun*>();
        if (!runner) return {"no run"};
        run(runner->runGenerateTask());
        QFile record(QDir(engine.dataDir()).filePath("last-generate.json"));
        if (!record.open(QIODevice::ReadOnly)) return {"no request"};
        QStringList out;
        const QJsonObject body = QJsonDocument::fromJson(record.readAll()).object();
        for (const QJsonValue& v : body.value("loras").toArray())
            out.append(v.toObject().value("file").toString());
        return out;
    }
};

}  // namespace

TEST(LoraSelectionFollow, ASelectedLoraTheEngineStopsListingIsNeitherShownNorSent) {
    struct Case {
        const char* name;
        std::function<void(LoraWindow&)> lose;
        QStringList listed;
    };
    const std::vector<Case> cases = {
        {"renamed on disk, then another LoRA imported",
         [](LoraWindow& w) {
             ASSERT_TRUE(QFile::rename(QDir(w.loras).filePath("film.safetensors"),
                                       QDir(w.loras).filePath("film_v2.safetensors")));
             LoraWindow::write(w.elsewhere.path(), "detail.safetensors");
             run(importflow::importLoRA(w.context(),
                                        QDir(w.elsewhere.path()).filePath("detail.safetensors")));
         },
         {"detail.safetensors", "film_v2.safetensors", "grain.safetensors"}},
        {"another, empty models folder chosen",
         [](LoraWindow& w) {
             PrefsActions* prefs = w.view().findChild<PrefsActions*>();
             ASSERT_NE(prefs, nullptr);
             run(prefs->chooseModelsFolder(w.elsewhere.filePath("weights")));
             ASSERT_EQ(w.toasts->shown.last(), "Models folder set — new downloads go to weights.");
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoraWindow w;
        ASSERT_TRUE(w.switchOn("film.safetensors"));
        ASSERT_EQ(w.selected(), QStringList{"film.safetensors"});
        c.lose(w);
        QStringList listed;
        for (const LoRAFile& l : w.view().engine().loras()) listed.append(l.file);
        listed.sort();
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(w.rowsShown(), listed);
        EXPECT_TRUE(w.selected().isEmpty());
        EXPECT_TRUE(w.sentLoras().isEmpty());
    }
}

TEST(LoraSelectionFollow, PuttingBackAnEarlierSelectionLeavesOutWhatTheEngineNoLongerHas) {
    LoraWindow w;
    ASSERT_TRUE(w.switchOn("film.safetensors"));
    ASSERT_TRUE(w.switchOn("grain.safetensors"));
    const QList<LoRARef> saved = w.view().model().selectedLoras();
    ASSERT_TRUE(QFile::remove(QDir(w.loras).filePath("film.safetensors")));
    run(w.view().engine().refreshLoras());
    EXPECT_EQ(w.selected(), QStringList{"grain.safetensors"});

    // As a run does at its end with the list it saved at its start.
    w.view().model().setSelectedLoras(saved);
    EXPECT_EQ(w.selected(), QStringList{"grain.safetensors"});
    EXPECT_EQ(w.sentLoras(), QStringList{"grain.safetensors"});

    // Listed again, it can be switched on again.
    LoraWindow::write(w.loras, "film.safetensors");
    run(w.view().engine().refreshLoras());
    ASSERT_TRUE(w.switchOn("film.safetensors"));
    EXPECT_EQ(w.selected(), (QStringList{"grain.safetensors", "film.safetensors"}));
    EXPECT_EQ(w.sentLoras(), (QStringList{"grain.safetensors", "film.safetensors"}));
}

// A switched-on LoRA deleted in the file manager while the studio is open. Nothing the studio
// has read tells it so; it notices when it comes back to the front, when the LoRA list is opened
// again (the row goes and the switch is off, so the next image is made without it) and at the
// latest when Generate is pressed: that run says the file is gone and sends nothing.
TEST(LoraSelectionFollow, ALoraDeletedOutsideTheStudioIsNoticedBeforeItIsSent) {
    struct Case {
        const char* name;
        std::function<void(LoraWindow&)> notice;  // empty: Generate is the first to look
    };
    const std::vector<Case> cases = {
        {"the studio comes back to the front",
         [](LoraWindow&) {
             // As the window system tells the application when the file manager gives way.
             emit qApp->applicationStateChanged(Qt::ApplicationInactive);
             emit qApp->applicationStateChanged(Qt::ApplicationActive);
         }},
        {"the LoRA list is opened again",
         [](LoraWindow& w) {
             w.state().workspace().setShowLeftPanel(false);
             QCoreApplication::processEvents();
             w.view().leftModule()->panelHost()->settle();
             QWidget* chip = w.view().findChild<QWidget*>("railChip-Settings");
             ASSERT_NE(chip, nullptr);
             QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
             QCoreApplication::processEvents();
             w.view().leftModule()->panelHost()->settle();
         }},
        {"Generate is pressed", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoraWindow w;
        ASSERT_TRUE(w.switchOn("film.safetensors"));
        ASSERT_TRUE(w.switchOn("grain.safetensors"));
        ASSERT_TRUE(QFile::remove(QDir(w.loras).filePath("film.safetensors")));
        // The engine would say so if asked; the studio has not asked yet.
        ASSERT_TRUE(w.panel()->loraList()->row("film.safetensors"));
        ASSERT_EQ(w.selected(), (QStringList{"film.safetensors", "grain.safetensors"}));

        if (c.notice) {
            c.notice(w);
            EXPECT_TRUE(
                waitUntil([&] { return w.selected() == QStringList{"grain.safetensors"}; }, 5000));
            ASSERT_TRUE(w.panel());
            EXPECT_EQ(w.panel()->loraList()->row("film.safetensors"), nullptr);
            EXPECT_EQ(w.sentLoras(), QStringList{"grain.safetensors"});
            continue;
        }
        EXPECT_EQ(w.sentLoras(), QStringList{"no request"});
        ASSERT_FALSE(w.toasts->shown.isEmpty());
        EXPECT_EQ(w.toasts->shown.last(),
                  "LoRA “film.safetensors” is no longer in the LoRA library — it was switched "
                  "off. Generate again to go without it.");
        EXPECT_EQ(w.selected(), QStringList{"grain.safetensors"});
        EXPECT_EQ(w.panel()->loraList()->row("film.safetensors"), nullptr);
        // Pressed again, it makes the image with what is left.
        EXPECT_EQ(w.sentLoras(), QStringList{"grain.safetensors"});
    }
}
