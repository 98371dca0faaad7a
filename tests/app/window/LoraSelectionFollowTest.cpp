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
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "WindowFixture.h"
#include "app/design/GlassTabs.h"
#include "app/generate/GenerationRun.h"
#include "app/generate/IconButton.h"
#include "app/generate/LoraList.h"
#include "app/generate/LoraRow.h"
#include "app/generate/RegionEdit.h"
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
    // Opens a left panel as the rail does and lets it settle.
    void open(LeftPanel panel) {
        state().workspace().setLeftPanel(panel);
        state().workspace().setShowLeftPanel(true);
        QCoreApplication::processEvents();
        view().leftModule()->panelHost()->settle();
        QCoreApplication::processEvents();
    }
    // Types into the visible field `field` of the Private panel and clicks its `button`, then
    // waits until the lock is done making or checking the password.
    bool typeAndPress(const QString& field, const QString& button, const QString& text) {
        open(LeftPanel::privacy);
        QLineEdit* edit = nullptr;
        QPushButton* press = nullptr;
        for (QLineEdit* e : view().findChildren<QLineEdit*>(field))
            if (e->isVisible()) edit = e;
        for (QPushButton* b : view().findChildren<QPushButton*>(button))
            if (b->isVisible()) press = b;
        if (!edit || !press) return false;
        QTest::keyClicks(edit, text);
        QTest::mouseClick(press, Qt::LeftButton);
        PrefsActions* prefs = view().findChild<PrefsActions*>();
        return prefs && waitUntil([&] { return !prefs->lock().isBusy(); }, 10000);
    }
    bool pressLock() {
        open(LeftPanel::privacy);
        for (QPushButton* b : view().findChildren<QPushButton*>("lockButton"))
            if (b->isVisible()) {
                QTest::mouseClick(b, Qt::LeftButton);
                QCoreApplication::processEvents();
                return true;
            }
        return false;
    }
    // The LoRAs a region edit of the current settings would ask the engine to apply.
    QStringList regionLoras() {
        const RegionEdit edit = RegionEdit::fromModel(view().model(), "flux_1_fill_dev.ckpt",
                                                      "base.png", QRectF(0, 0, 64, 64));
        QStringList out;
        for (const QJsonValue& v : edit.body().value("loras").toArray())
            out.append(v.toObject().value("file").toString());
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

// A LoRA switched on, then marked NSFW and hidden by closing the private lock: the list shows no
// row for it, so nothing may apply it: neither a generation nor a region edit sends it. The
// user's choice stays as it was, so after unlocking the row is back, switched on, and it is sent
// again.
TEST(LoraSelectionFollow, ALoraTheClosedLockHidesIsNotSentAndComesBackOnWhenUnlocked) {
    LoraWindow w;
    ASSERT_TRUE(w.switchOn("film.safetensors"));
    ASSERT_TRUE(w.switchOn("grain.safetensors"));
    LoraRow* row = w.panel()->loraList()->row("film.safetensors");
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row->nsfwButton(), Qt::LeftButton, {}, row->nsfwButton()->rect().center());
    ASSERT_TRUE(w.typeAndPress("passSetInput", "setPasswordButton", "open sesame"));
    ASSERT_TRUE(w.state().privacy().unlocked());
    EXPECT_EQ(w.sentLoras(), (QStringList{"film.safetensors", "grain.safetensors"}));

    ASSERT_TRUE(w.pressLock());
    ASSERT_TRUE(w.state().privateLocked());
    w.open(LeftPanel::config);
    EXPECT_EQ(w.rowsShown(), QStringList{"grain.safetensors"});
    EXPECT_EQ(w.sentLoras(), QStringList{"grain.safetensors"});
    EXPECT_EQ(w.regionLoras(), QStringList{"grain.safetensors"});
    // Written back while the lock is closed (settings pasted, a run's restore): still not sent.
    w.view().model().setSelectedLoras({{"film.safetensors", 0.5}});
    EXPECT_EQ(w.sentLoras(), QStringList{});
    EXPECT_EQ(w.regionLoras(), QStringList{});

    ASSERT_TRUE(w.typeAndPress("passInput", "unlockButton", "open sesame"));
    ASSERT_FALSE(w.state().privateLocked());
    w.open(LeftPanel::config);
    row = w.panel()->loraList()->row("film.safetensors");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->isOn());
    EXPECT_EQ(w.selected(), QStringList{"film.safetensors"});
    EXPECT_EQ(w.sentLoras(), QStringList{"film.safetensors"});
    EXPECT_EQ(w.regionLoras(), QStringList{"film.safetensors"});
}

// The row of a LoRA made for another family than the selected model says so, for the engine's
// own FLUX models too.
TEST(LoraSelectionFollow, ALoraOfAnotherFamilyIsFlaggedOnItsRow) {
    struct Case {
        const char* model;
        const char* file;
        const char* warning;  // empty: none
    };
    const std::vector<Case> cases = {
        {"schnell", "grain_xl.safetensors", "This LoRA is for SDXL; the selected model is FLUX.1"},
        {"dev", "grain_xl.safetensors", "This LoRA is for SDXL; the selected model is FLUX.1"},
        {"schnell", "flux_film.safetensors", ""},
        {"sd_xl_base_1.0.ckpt", "grain_xl.safetensors", ""},
    };
    LoraWindow w;
    for (const char* file : {"grain_xl.safetensors", "flux_film.safetensors"})
        LoraWindow::write(w.loras, file);
    run(w.view().engine().refreshLoras());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " / " + c.file);
        w.view().model().setSelectedModelID(c.model);
        ASSERT_TRUE(w.switchOn(c.file));
        LoraRow* row = w.panel()->loraList()->row(c.file);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->mismatchLabel()->isVisibleTo(row), *c.warning != 0);
        if (*c.warning) {
            EXPECT_EQ(row->mismatchLabel()->text(), c.warning);
        }
        ASSERT_TRUE(w.switchOn(c.file));  // off again
    }
}
