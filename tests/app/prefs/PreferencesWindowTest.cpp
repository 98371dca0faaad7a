// The Preferences and storage panels in the real window on the stand-in engine: the key
// count, the cloud keys handed to the engine, the folders, the assistants' connect, the
// storage report and its deletions, and Ctrl+, opening the panel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcoronetworkreply.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "Coro.h"
#include "LayoutChecks.h"
#include "PrefsWindow.h"
#include "app/design/PanelSection.h"
#include "app/home/EngineWatch.h"
#include "app/home/QuickStartTiles.h"
#include "app/library/NsfwMarks.h"
#include "app/prefs/PreferencesPanel.h"
#include "app/prefs/StorageGroups.h"
#include "app/prefs/StoragePanel.h"
#include "tests/app/homepage/HomeFixture.h"

using namespace kelmora;
using test::run;

namespace {

QCoro::Task<QJsonObject> getJson(QUrl url) {
    QNetworkAccessManager nam;
    QNetworkReply* reply = co_await nam.get(QNetworkRequest(url));
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    co_return QJsonDocument::fromJson(body).object();
}

struct PrefsPanelWindow : test::PrefsWindow {
    PreferencesPanel* prefsPanel = nullptr;
    PrefsPanelWindow() {
        open(LeftPanel::prefs);
        prefsPanel = panel<PreferencesPanel>();
    }
    // Lets the engine calls the panel started finish.
    void pump(
        const std::function<bool()>& done = [] { return false; }, int rounds = 100) {
        for (int i = 0; i < rounds && !done(); ++i) QTest::qWait(10);
    }
    QString keyCount() { return prefsPanel->findChild<QLabel*>(u"keyCount"_qs)->text(); }
};

}  // namespace

TEST(PreferencesWindow, TheKeyCountCountsStoredNonEmptyKeys) {
    struct Case {
        QStringList stored;
        QStringList empty;
        QString shown;
    };
    const QList<Case> cases{
        {{}, {}, u"0/4 keys set"_qs},
        {{u"bfl"_qs}, {}, u"1/4 keys set"_qs},
        {{u"bfl"_qs, u"openai"_qs}, {u"google"_qs}, u"2/4 keys set"_qs},
        {{u"google"_qs, u"openai"_qs, u"grok"_qs}, {}, u"3/4 keys set"_qs},
        {{u"google"_qs, u"openai"_qs, u"grok"_qs, u"bfl"_qs}, {}, u"4/4 keys set"_qs},
    };
    PrefsPanelWindow w;
    ASSERT_NE(w.prefsPanel, nullptr);
    for (const Case& c : cases) {
        for (const QString& id : {u"google"_qs, u"openai"_qs, u"grok"_qs, u"bfl"_qs})
            w.keys->setKeyNow(c.stored.contains(id) ? std::optional(u"k-"_qs + id) : std::nullopt,
                              id);
        w.keys->empty = QSet<QString>(c.empty.begin(), c.empty.end());
        // Drawn afresh each time the panel appears.
        w.open(LeftPanel::config);
        w.open(LeftPanel::prefs);
        w.pump([&] { return w.keyCount() == c.shown; });
        EXPECT_EQ(w.keyCount(), c.shown);
    }
    QTest::mouseClick(w.prefsPanel->findChild<QPushButton*>(u"keysButton"_qs), Qt::LeftButton);
    EXPECT_EQ(w.state().workspace().leftPanel(), LeftPanel::keys);
}

TEST(PreferencesWindow, SaveKeysSendsOnlyFilledTrimmedFieldsAndEmptiesThem) {
    PrefsPanelWindow w;
    auto* fal = w.prefsPanel->findChild<QLineEdit*>(u"falKeyField"_qs);
    auto* eleven = w.prefsPanel->findChild<QLineEdit*>(u"elevenKeyField"_qs);
    auto* hf = w.prefsPanel->findChild<QLineEdit*>(u"hfKeyField"_qs);
    auto* save = w.prefsPanel->findChild<QPushButton*>(u"saveCloudKeysButton"_qs);
    const QString keyFile = QDir(w.engine.dataDir()).filePath(u"cloud-keys.json"_qs);
    auto stored = [&] {
        QFile f(keyFile);
        if (!f.open(QIODevice::ReadOnly)) return QJsonObject();
        return QJsonDocument::fromJson(f.readAll()).object();
    };
    struct Case {
        QString fal, eleven, hf;
        QJsonObject after;  // what the engine holds afterwards
    };
    const QList<Case> cases{
        {u"fal-1"_qs, u""_qs, u""_qs, {{"fal", "fal-1"}}},
        // Blank and white-space-only fields keep the engine's key; filled ones are trimmed.
        {u"   "_qs, u" el-1 "_qs, u""_qs, {{"fal", "fal-1"}, {"elevenlabs", "el-1"}}},
        {u""_qs, u""_qs, u""_qs, {{"fal", "fal-1"}, {"elevenlabs", "el-1"}}},
        {u"fal-2"_qs,
         u""_qs,
         u"hf-1"_qs,
         {{"fal", "fal-2"}, {"elevenlabs", "el-1"}, {"hf", "hf-1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.fal + u'|' + c.eleven + u'|' + c.hf).toStdString());
        w.toasts->shown.clear();
        QTest::keyClicks(fal, c.fal);
        QTest::keyClicks(eleven, c.eleven);
        QTest::keyClicks(hf, c.hf);
        QTest::mouseClick(save, Qt::LeftButton);
        EXPECT_EQ(fal->text() + eleven->text() + hf->text(), QString());
        w.pump([&] { return !w.toasts->shown.isEmpty(); });
        EXPECT_EQ(w.toasts->shown, QStringList{u"✓ Cloud keys saved"_qs});
        QJsonObject held = stored();
        for (auto it = held.begin(); it != held.end();)
            it = it.value().toString().isEmpty() ? held.erase(it) : std::next(it);
        EXPECT_EQ(held, c.after);
    }
    EXPECT_TRUE(w.client().cloudFal() && w.client().cloudElevenLabs() && w.client().cloudHF());
}

TEST(PreferencesWindow, KeysTheEngineDidNotTakeStayInTheirFieldsForTheNextSave) {
    PrefsPanelWindow w;
    auto* fal = w.prefsPanel->findChild<QLineEdit*>(u"falKeyField"_qs);
    auto* eleven = w.prefsPanel->findChild<QLineEdit*>(u"elevenKeyField"_qs);
    auto* hf = w.prefsPanel->findChild<QLineEdit*>(u"hfKeyField"_qs);
    auto* save = w.prefsPanel->findChild<QPushButton*>(u"saveCloudKeysButton"_qs);

    ASSERT_TRUE(w.engine.stop());
    QTest::keyClicks(fal, u"fal-3"_qs);
    QTest::keyClicks(eleven, u" el-3 "_qs);
    w.toasts->shown.clear();
    QTest::mouseClick(save, Qt::LeftButton);
    w.pump([&] { return !w.toasts->shown.isEmpty(); }, 500);
    EXPECT_EQ(w.toasts->shown, QStringList{u"Couldn't save keys"_qs});
    // Each key is back as it was typed, ready to be saved once the engine is there.
    EXPECT_EQ(fal->text(), u"fal-3"_qs);
    EXPECT_EQ(eleven->text(), u" el-3 "_qs);
    EXPECT_EQ(hf->text(), QString());
    EXPECT_FALSE(w.client().cloudFal());

    ASSERT_TRUE(w.engine.restart());
    w.toasts->shown.clear();
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(fal->text() + eleven->text() + hf->text(), QString());
    w.pump([&] { return !w.toasts->shown.isEmpty(); }, 500);
    EXPECT_EQ(w.toasts->shown, QStringList{u"✓ Cloud keys saved"_qs});
    EXPECT_TRUE(w.client().cloudFal() && w.client().cloudElevenLabs());
    EXPECT_FALSE(w.client().cloudHF());
    EXPECT_EQ(fal->text() + eleven->text() + hf->text(), QString());
}

TEST(PreferencesWindow, FoldersGoToTheEngineAndTheOutputFolderRebuildsTheStudioModel) {
    PrefsPanelWindow w;
    QTemporaryDir scratch;
    QString picked;
    w.prefsPanel->setFolderPicker(
        [&picked](const QString&, std::function<void(QString)> done) { done(picked); });
    auto* modelsLabel = w.prefsPanel->findChild<QLabel*>(u"modelsFolder"_qs);
    auto* outputLabel = w.prefsPanel->findChild<QLabel*>(u"outputFolder"_qs);
    auto* reset = w.prefsPanel->findChild<QPushButton*>(u"resetOutputButton"_qs);
    EXPECT_EQ(outputLabel->text(), u"Default: …/KelmoraPhotoStudio/projects"_qs);
    EXPECT_FALSE(reset->isVisible());

    // Models folder: accepted, then refused.
    picked = scratch.filePath(u"weights"_qs);
    QTest::mouseClick(w.prefsPanel->findChild<QPushButton*>(u"chooseModelsButton"_qs),
                      Qt::LeftButton);
    w.pump([&] { return !w.toasts->shown.isEmpty(); }, 500);
    EXPECT_EQ(w.toasts->shown.value(0), u"Models folder set — new downloads go to weights."_qs);
    EXPECT_EQ(w.prefs().state().modelsFolder(), picked);
    EXPECT_EQ(modelsLabel->toolTip(), picked);
    w.toasts->shown.clear();
    picked = u"relative/weights"_qs;
    QTest::mouseClick(w.prefsPanel->findChild<QPushButton*>(u"chooseModelsButton"_qs),
                      Qt::LeftButton);
    w.pump([&] { return !w.toasts->shown.isEmpty(); }, 500);
    EXPECT_TRUE(w.toasts->shown.value(0).startsWith(u"Couldn't set models folder: "_qs));
    EXPECT_EQ(w.prefs().state().modelsFolder(), scratch.filePath(u"weights"_qs));

    // Output folder: a new studio model on the folder, and the engine writes there.
    const std::shared_ptr<StudioModel> before = w.app->context().model();
    picked = scratch.filePath(u"out"_qs);
    QDir().mkpath(picked + u"/Elsewhere"_qs);
    QTest::mouseClick(w.prefsPanel->findChild<QPushButton*>(u"chooseOutputButton"_qs),
                      Qt::LeftButton);
    const QUrl projects = w.engine.url(u"/api/projects"_qs);
    // Up to ten seconds: the studio model is rebuilt once the engine has answered.
    w.pump(
        [&] {
            return w.app->context().model() != before &&
                   run(getJson(projects)).value("root").toString() == picked;
        },
        1000);
    EXPECT_NE(w.app->context().model(), before);
    EXPECT_EQ(AppPaths::projectsRoot(), picked);
    EXPECT_EQ(run(getJson(projects)).value("root").toString(), picked);
    w.settle();
    EXPECT_EQ(outputLabel->toolTip(), picked);
    EXPECT_TRUE(reset->isVisible());

    // Reset: the default again, and the engine is told the default root at once.
    QTest::mouseClick(reset, Qt::LeftButton);
    const QString defaultRoot = AppPaths::projectsRoot();
    w.pump([&] { return run(getJson(projects)).value("root").toString() == defaultRoot; }, 1000);
    EXPECT_NE(defaultRoot, picked);
    EXPECT_EQ(run(getJson(projects)).value("root").toString(), defaultRoot);
    w.settle();
    EXPECT_FALSE(reset->isVisible());
}

TEST(PreferencesWindow, ConnectNeverOverwritesAnAssistantFileItCannotReadAsAnObject) {
    // A stand-in for an installed engine: its interpreter and its assistant server script.
    const QDir engineDir(QDir(AppPaths::supportDir()).filePath(u"engine"_qs));
    QDir().mkpath(engineDir.filePath(u"python/bin"_qs));
    QFile python(engineDir.filePath(u"python/bin/python3.11"_qs));
    ASSERT_TRUE(python.open(QIODevice::WriteOnly));
    python.write("#!/bin/sh\n");
    python.close();
    python.setPermissions(python.permissions() | QFileDevice::ExeOwner);
    QFile script(engineDir.filePath(u"mcp_server.py"_qs));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.close();
    const QString cursorDir = QDir::home().filePath(u".cursor"_qs);
    QDir().mkpath(cursorDir);
    const QString config = QDir(cursorDir).filePath(u"mcp.json"_qs);

    struct Case {
        QByteArray existing;
        bool written;
        QString statusStart;
    };
    const QList<Case> cases{
        {"{not json", false, u"⚠️ Cursor's config isn't valid JSON"_qs},
        {"[1, 2]", false, u"⚠️ Cursor's config isn't valid JSON"_qs},
        {R"({"mcpServers": {"other": {"command": "x"}}})", true,
         u"✓ Cursor connected — restart it to use Kelmora."_qs},
        // Everything but our entry stays as written: a big number keeps its digits.
        {"{\n  \"mcpServers\": {\"other\": {\"command\": \"x\"}},\n  \"zeta\": "
         "12345678901234567890\n}\n",
         true, u"✓ Cursor connected — restart it to use Kelmora."_qs},
    };
    PrefsPanelWindow w;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.existing.toStdString());
        QFile f(config);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.existing);
        f.close();
        w.open(LeftPanel::config);
        w.open(LeftPanel::prefs);
        QWidget* row = w.prefsPanel->findChild<QWidget*>(u"clientRow_cursor"_qs);
        ASSERT_NE(row, nullptr);
        auto* connectButton = row->findChild<QPushButton*>(u"connectButton"_qs);
        EXPECT_TRUE(connectButton->isEnabled());
        QTest::mouseClick(connectButton, Qt::LeftButton);
        w.settle();
        QFile after(config);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        const QByteArray bytes = after.readAll();
        auto* status = w.prefsPanel->findChild<QLabel*>(u"mcpStatus"_qs);
        EXPECT_TRUE(status->text().startsWith(c.statusStart)) << status->text().toStdString();
        if (!c.written) {
            EXPECT_EQ(bytes, c.existing);
            continue;
        }
        const QJsonObject servers =
            QJsonDocument::fromJson(bytes).object().value("mcpServers").toObject();
        EXPECT_TRUE(servers.contains("other"));
        EXPECT_EQ(servers.value("kelmora").toObject().value("command").toString(),
                  QFileInfo(python).absoluteFilePath());
        const qsizetype ours = c.existing.indexOf("\"other\"");
        EXPECT_TRUE(bytes.startsWith(c.existing.left(ours))) << bytes.constData();
        const qsizetype rest = c.existing.indexOf("}}") + 2;
        EXPECT_TRUE(bytes.endsWith(c.existing.mid(rest))) << bytes.constData();
    }
    // A configuration path that is not a file is left alone too.
    QFile::remove(config);
    QDir().mkpath(config);
    QTest::mouseClick(w.prefsPanel->findChild<QWidget*>(u"clientRow_cursor"_qs)
                          ->findChild<QPushButton*>(u"connectButton"_qs),
                      Qt::LeftButton);
    w.settle();
    EXPECT_TRUE(QFileInfo(config).isDir());
    EXPECT_TRUE(w.prefs().state().mcpStatus()->startsWith(u"⚠️ "_qs));
}

TEST(PreferencesWindow, AnAssistantInstalledWhileThePanelIsOpenShowsWhenTheUserComesBack) {
    struct Case {
        const char* name;
        // How the user comes back to the panel after installing the assistant elsewhere.
        std::function<void(PrefsPanelWindow&)> comeBack;
    };
    const QList<Case> cases{
        {"the studio's window becomes the active one again",
         [](PrefsPanelWindow& w) {
             w.app->window().activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&w.app->window()));
             w.settle();
         }},
        {"the panel is shown again",
         [](PrefsPanelWindow& w) {
             w.open(LeftPanel::config);
             w.open(LeftPanel::prefs);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString cursorDir = QDir::home().filePath(u".cursor"_qs);
        QDir(cursorDir).removeRecursively();
        PrefsPanelWindow w;
        auto button = [&w] {
            QWidget* row = w.prefsPanel->findChild<QWidget*>(u"clientRow_cursor"_qs);
            return row ? row->findChild<QPushButton*>(u"connectButton"_qs) : nullptr;
        };
        ASSERT_NE(button(), nullptr);
        EXPECT_EQ(button()->text(), u"Not found"_qs);
        EXPECT_FALSE(button()->isEnabled());

        // The user leaves for another window and installs Cursor, which writes its file.
        QWidget elsewhere;
        elsewhere.resize(200, 100);
        elsewhere.show();
        elsewhere.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
        QDir().mkpath(cursorDir);
        QFile config(QDir(cursorDir).filePath(u"mcp.json"_qs));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("{}");
        config.close();

        c.comeBack(w);
        ASSERT_NE(button(), nullptr);
        EXPECT_EQ(button()->text(), u"Connect"_qs);
        EXPECT_TRUE(button()->isEnabled());
        QDir(cursorDir).removeRecursively();
    }
}

TEST(PreferencesWindow, CtrlCommaOpensThePreferences) {
    test::PrefsWindow w;
    w.open(LeftPanel::projects);
    w.state().workspace().setShowLeftPanel(false);
    w.settle();
    QApplication::setActiveWindow(&w.app->window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.app->window()));
    QTest::keyClick(&w.app->window(), Qt::Key_Comma, Qt::ControlModifier);
    w.settle();
    EXPECT_TRUE(w.state().workspace().showLeftPanel());
    EXPECT_EQ(w.state().workspace().leftPanel(), LeftPanel::prefs);
    ASSERT_NE(w.panel<PreferencesPanel>(), nullptr);
}

// On the home page Ctrl+, chooses the Preferences panel and leaves the home page where it is;
// the panel shows once the user leaves the page. A studio's workspace keeps its page too and
// shows the panel beside it.
TEST(PreferencesWindow, CtrlCommaOnTheHomePageKeepsTheHomePage) {
    test::PrefsWindow w;
    WorkspaceState& ws = w.state().workspace();
    ws.setShowHome(true);
    w.settle();
    ASSERT_EQ(w.panel<PreferencesPanel>(), nullptr);
    QApplication::setActiveWindow(&w.app->window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.app->window()));
    QTest::keyClick(&w.app->window(), Qt::Key_Comma, Qt::ControlModifier);
    w.settle();
    EXPECT_TRUE(ws.showHome());
    EXPECT_EQ(ws.leftPanel(), LeftPanel::prefs);
    EXPECT_TRUE(ws.showLeftPanel());
    ws.setShowHome(false);
    w.settle();
    ASSERT_NE(w.panel<PreferencesPanel>(), nullptr);

    // In the audio workspace the home flag is not the page shown: it is left as it was.
    ws.setShowHome(true);
    ws.setAppMode(AppMode::audio);
    ws.setShowLeftPanel(false);
    w.settle();
    QTest::keyClick(&w.app->window(), Qt::Key_Comma, Qt::ControlModifier);
    w.settle();
    EXPECT_TRUE(ws.showHome());
    EXPECT_NE(w.panel<PreferencesPanel>(), nullptr);
}

// The home page's Cloud keys tile opens Preferences on the cloud video and voice keys, which lie
// below the first cards at the smallest window: the card is scrolled into sight whole. Opened
// any other way, the panel keeps its place.
// The cloud keys card's help text says where the engine keeps the keys, in its own words.
TEST(PreferencesWindow, TheCloudKeysHelpTextNamesTheEnginesKeyFile) {
    PrefsPanelWindow w;
    ASSERT_NE(w.prefsPanel, nullptr);
    QWidget* card = w.prefsPanel->findChild<QWidget*>(u"cloudCard"_qs);
    ASSERT_NE(card, nullptr);
    QStringList helps;
    for (QLabel* label : card->findChildren<QLabel*>())
        if (label->text().contains(u"Keys live only"_qs)) helps.append(label->text());
    EXPECT_EQ(helps, QStringList{
                         u"fal → Seedance/Kling/Veo video · ElevenLabs → natural voices · HF "
                         u"token → high-quality Sound FX (Stable Audio Open; accept its licence "
                         u"on huggingface.co first). Keys live only on this machine "
                         u"(.byok.json). Blank = keep existing."_qs});
}

TEST(PreferencesWindow, TheCloudKeysTileShowsTheCloudKeysCard) {
    test::PrefsWindow w;
    WorkspaceState& ws = w.state().workspace();
    const auto cardShown = [&w](PreferencesPanel* panel) {
        auto* scroll = panel->findChild<QScrollArea*>();
        QWidget* card = panel->findChild<QWidget*>(u"cloudCard"_qs);
        const QRect g(card->mapTo(scroll->viewport(), QPoint(0, 0)), card->size());
        return scroll->viewport()->rect().contains(g);
    };
    const auto clickTile = [&] {
        ws.setShowHome(true);
        w.settle();
        QuickStartTile* tile = w.view().findChild<QuickStartTiles*>()->tile(u"Cloud keys"_qs);
        ASSERT_NE(tile, nullptr);
        ASSERT_TRUE(tile->isVisible());
        QTest::mouseClick(tile, Qt::LeftButton, Qt::NoModifier, tile->rect().center());
        w.settle();
    };
    // The fixture shows the canvas; the panel opened from the rail starts at its top.
    w.open(LeftPanel::prefs);
    PreferencesPanel* panel = w.panel<PreferencesPanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(cardShown(panel)) << "the window is large enough to show the card unasked";
    EXPECT_EQ(panel->findChild<QScrollArea*>()->verticalScrollBar()->value(), 0);

    // From the home page, with the panel made already and with it made afresh.
    clickTile();
    panel = w.panel<PreferencesPanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(cardShown(panel));
    EXPECT_FALSE(ws.revealCloudKeys());

    // Scrolled back by the user and opened from the rail: it stays where the user left it.
    panel->findChild<QScrollArea*>()->verticalScrollBar()->setValue(0);
    ws.setLeftPanel(LeftPanel::models);
    w.settle();
    w.open(LeftPanel::prefs);
    panel = w.panel<PreferencesPanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->findChild<QScrollArea*>()->verticalScrollBar()->value(), 0);

    // Asked again while the panel is on screen (the tile's flag set with the panel open).
    ws.setRevealCloudKeys(true);
    w.settle();
    EXPECT_TRUE(cardShown(panel));
}

// From the smallest window up, every card fits the panel's column: nothing sticks out of its
// parent at the side, no card is wider than the scrolling view, and the column never needs to
// scroll sideways, with the engine offline (Start Engine shown), a long output folder and a long
// assistant message.
TEST(PreferencesWindow, TheCardsFitTheColumnAtEveryWindowSize) {
    PrefsPanelWindow w;
    ASSERT_NE(w.prefsPanel, nullptr);
    QTemporaryDir dir;
    const QString deep = dir.path() + u"/a folder with a rather long name/and another one below"_qs;
    QDir().mkpath(deep);
    w.view().windowContext().app.setOutputRoot(deep);
    w.prefs().state().setMcpStatus(
        u"⚠️ Cursor's config isn't valid JSON — fix or remove it first (we won't overwrite it)."_qs);
    w.engine.stop();
    run(w.client().ping());
    ASSERT_FALSE(w.client().online());
    for (const QSize size : {QSize(1080, 720), QSize(1280, 800), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        w.app->window().resize(size);
        w.settle();
        auto* scroll = w.prefsPanel->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        QWidget* view = scroll->viewport();
        EXPECT_LE(scroll->widget()->width(), view->width());
        EXPECT_LE(scroll->widget()->minimumSizeHint().width(), view->width());
        EXPECT_TRUE(w.prefsPanel->findChild<QPushButton*>(u"startEngineButton"_qs)->isVisible());
        const QList<PanelSection*> cards = scroll->widget()->findChildren<PanelSection*>();
        EXPECT_EQ(cards.size(), 9);
        for (PanelSection* card : cards) {
            const QRect g(card->mapTo(view, QPoint(0, 0)), card->size());
            EXPECT_GE(g.left(), 0) << card->objectName().toStdString();
            EXPECT_LE(g.right(), view->width() - 1) << card->objectName().toStdString();
        }
        const QStringList outside =
            test::layout::outsideParents(w.prefsPanel, test::layout::Axes::across);
        EXPECT_TRUE(outside.isEmpty()) << outside.join(u'\n').toStdString();
        // Nothing is cut at top or bottom either: every text whole, every chip, field and
        // button at its full height.
        const QStringList cut = test::layout::clipped(w.prefsPanel);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
        const QStringList narrow = test::layout::squeezed(scroll->widget());
        EXPECT_TRUE(narrow.isEmpty()) << narrow.join(u'\n').toStdString();
    }
}

TEST(StorageWindow, TheReportIsGroupedAndItemsAreDeletedThroughTheEngine) {
    test::PrefsWindow w;
    const QString models = run(w.client().modelsDir()).value();
    QDir().mkpath(models + u"/checkpoints"_qs);
    QDir().mkpath(models + u"/loras"_qs);
    auto write = [](const QString& path, qint64 size) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(size, 'x'));
    };
    write(models + u"/checkpoints/base.ckpt"_qs, 4000);
    write(models + u"/loras/grain.safetensors"_qs, 2000);
    // A link planted among the weights is never listed.
    QFile::link(QDir::homePath(), models + u"/loras/home.safetensors"_qs);

    w.open(LeftPanel::storage);
    auto* panel = w.panel<StoragePanel>();
    ASSERT_NE(panel, nullptr);
    auto* faces = panel->findChild<QStackedWidget*>();
    for (int i = 0; i < 300 && faces->currentIndex() != 2; ++i) QTest::qWait(10);
    ASSERT_EQ(faces->currentIndex(), 2);
    // The report face may show a report asked for before the files were written; the rows
    // follow when the panel's own report arrives.
    const QStringList expected{u"base.ckpt"_qs, u"grain.safetensors"_qs};
    auto shownRows = [&] {
        QStringList rows;
        for (QWidget* r : panel->findChildren<QWidget*>(u"storageRow"_qs))
            if (!r->property("path").toString().isEmpty() && r->isVisible())
                rows.append(QFileInfo(r->property("path").toString()).fileName());
        rows.sort();
        return rows;
    };
    for (int i = 0; i < 300 && shownRows() != expected; ++i) QTest::qWait(10);
    EXPECT_EQ(shownRows(), expected);

    struct Case {
        QString file;
        QString messageStart;
    };
    for (const Case& c : QList<Case>{{u"base.ckpt"_qs, u"⚠️ In use for: "_qs},
                                     {u"grain.safetensors"_qs, u"LoRA. Frees "_qs}}) {
        SCOPED_TRACE(c.file.toStdString());
        w.toasts->shown.clear();
        QWidget* row = nullptr;
        for (QWidget* r : panel->findChildren<QWidget*>(u"storageRow"_qs))
            if (r->isVisible() && r->property("path").toString().endsWith(c.file)) row = r;
        ASSERT_NE(row, nullptr);
        const QString path = row->property("path").toString();
        QTest::mouseClick(row->findChild<QPushButton*>(u"trashButton"_qs), Qt::LeftButton);
        auto* box = w.app->window().findChild<QMessageBox*>(u"confirmStorageDelete"_qs);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->informativeText().startsWith(c.messageStart));
        QTest::mouseClick(box->findChild<QPushButton*>(u"confirmDeleteButton"_qs), Qt::LeftButton);
        for (int i = 0; i < 300 && w.toasts->shown.isEmpty(); ++i) QTest::qWait(10);
        EXPECT_TRUE(w.toasts->shown.value(0).startsWith(u"✓ Freed "_qs));
        EXPECT_FALSE(QFile::exists(path));
        w.settle();
    }
    EXPECT_TRUE(QFileInfo(QDir::homePath()).isDir());

    // The engine gone: a delete says so and a rescan says the report can't be read.
    write(models + u"/loras/late.safetensors"_qs, 10);
    run(w.prefs().loadStorage());
    w.settle();
    StorageItem late;
    ASSERT_TRUE(w.prefs().state().storageInfo());
    for (const StorageItem& i : w.prefs().state().storageInfo()->items)
        if (i.label == u"late.safetensors"_qs) late = i;
    ASSERT_FALSE(late.path.isEmpty()) << "the report read after the file was written lists it";
    w.engine.stop();
    w.toasts->shown.clear();
    run(w.prefs().deleteStorage(late));
    EXPECT_EQ(w.toasts->shown, QStringList{u"Couldn't delete"_qs});
    EXPECT_TRUE(QFile::exists(late.path));
    QTest::mouseClick(panel->findChild<QPushButton*>(u"rescanButton"_qs), Qt::LeftButton);
    for (int i = 0; i < 300 && faces->currentIndex() != 1; ++i) QTest::qWait(10);
    EXPECT_EQ(faces->currentIndex(), 1);
    EXPECT_TRUE(panel->findChild<QWidget*>(u"failed"_qs)->isVisible());
}

TEST(StorageWindow, AnOlderReportFinishingLateNeverReplacesANewerOne) {
    // The first read is held until the second has been answered, then answered with what the
    // folders held before: the order a slow engine or a busy machine can give.
    test::LoopbackServer server;
    std::mutex mutex;
    std::condition_variable newerAnswered;
    int reads = 0;
    bool answered = false;
    auto report = [](const QByteArray& file) {
        return R"({"total_bytes":1,"items":[{"label":")" + file + R"(","bytes":1,"path":"/m/)" +
               file + R"(","category":"image","usage":"LoRA","in_use":false}]})";
    };
    server.handle("GET", "/api/storage", [&](const test::RecordedRequest&) {
        std::unique_lock lock(mutex);
        if (++reads == 1) {
            newerAnswered.wait_for(lock, std::chrono::seconds(10), [&] { return answered; });
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return test::ScriptedReply{.body = report("before.safetensors")};
        }
        answered = true;
        newerAnswered.notify_all();
        return test::ScriptedReply{.body = report("now.safetensors")};
    });
    test::HomeFixture f(server.baseUrl());
    PrefsActions actions(f.context(), &f.app->window());
    auto older = actions.loadStorage();
    ASSERT_TRUE(test::waitUntil([&] {
        std::lock_guard lock(mutex);
        return reads == 1;
    }));
    test::run(actions.loadStorage());
    test::run(std::move(older));
    ASSERT_TRUE(actions.state().storageInfo());
    ASSERT_EQ(actions.state().storageInfo()->items.size(), 1);
    EXPECT_EQ(actions.state().storageInfo()->items.first().label, "now.safetensors");
}

TEST(StorageWindow, WhileTheEngineIsDownThePanelSaysItCannotReadItNotTheOldSizes) {
    test::PrefsWindow w;
    w.open(LeftPanel::storage);
    auto* panel = w.panel<StoragePanel>();
    ASSERT_NE(panel, nullptr);
    auto* faces = panel->findChild<QStackedWidget*>();
    ASSERT_TRUE(test::waitUntil([&] { return faces->currentIndex() == 2; }));
    auto* failed = panel->findChild<QWidget*>(u"failed"_qs);

    // The engine goes away and the studio finds out (its status check, the engine's start
    // stopping the one running): the panel, open or opened again, no longer shows the sizes.
    ASSERT_TRUE(w.engine.stop());
    ASSERT_FALSE(run(w.client().ping()));
    w.settle();
    EXPECT_EQ(faces->currentIndex(), 1);
    EXPECT_TRUE(failed->isVisible());
    EXPECT_FALSE(w.prefs().state().storageInfo());
    w.open(LeftPanel::projects);
    w.open(LeftPanel::storage);
    EXPECT_EQ(faces->currentIndex(), 1);

    // Back again: the open panel reads the report by itself.
    ASSERT_TRUE(w.engine.restart());
    ASSERT_TRUE(run(w.client().ping()));
    EXPECT_TRUE(test::waitUntil([&] { return faces->currentIndex() == 2; }));
}

// While the private lock is closed the storage panel names no checkpoint or LoRA the user marked
// NSFW, as the model lists do; the engine's total stays, and the rows come back on unlocking.
TEST(StorageWindow, MarkedModelsAreNotNamedWhileThePrivateLockIsClosed) {
    test::PrefsWindow w;
    const QString models = run(w.client().modelsDir()).value();
    QDir().mkpath(models + u"/checkpoints"_qs);
    QDir().mkpath(models + u"/loras"_qs);
    auto write = [](const QString& path, qint64 size) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(size, 'x'));
    };
    write(models + u"/checkpoints/base.ckpt"_qs, 4000);
    write(models + u"/checkpoints/boudoir_xl.ckpt"_qs, 3000);
    write(models + u"/loras/grain.safetensors"_qs, 2000);
    write(models + u"/loras/lingerie.safetensors"_qs, 1000);
    const QStringList hidden{u"boudoir_xl.ckpt"_qs, u"lingerie.safetensors"_qs};
    const QStringList all{u"base.ckpt"_qs, u"boudoir_xl.ckpt"_qs, u"grain.safetensors"_qs,
                          u"lingerie.safetensors"_qs};
    nsfwmarks::mark(w.state().library(), hidden);
    run(w.prefs().lock().setPasscode(u"open sesame"_qs));
    ASSERT_TRUE(w.state().privacy().unlocked());

    w.open(LeftPanel::storage);
    auto* panel = w.panel<StoragePanel>();
    ASSERT_NE(panel, nullptr);
    auto shownRows = [&] {
        QStringList rows;
        for (QWidget* r : panel->findChildren<QWidget*>(u"storageRow"_qs))
            if (r->isVisible()) rows.append(QFileInfo(r->property("path").toString()).fileName());
        rows.sort();
        return rows;
    };
    // Every text the panel shows, tool tips included.
    auto shownTexts = [&] {
        QStringList texts;
        for (QLabel* l : panel->findChildren<QLabel*>())
            if (l->isVisible()) texts << l->text() << l->toolTip();
        return texts.join(u'\n');
    };
    auto groupTotal = [&](const QString& key) {
        for (QWidget* h : panel->findChildren<QWidget*>(u"groupHeader"_qs))
            if (h->isVisible() && h->property("group") == key)
                return h->findChild<QLabel*>(u"groupTotal"_qs)->text();
        return QString();
    };
    auto* total = panel->findChild<QLabel*>(u"total"_qs);
    ASSERT_TRUE(test::waitUntil([&] { return shownRows() == all; }));
    const QString engineTotal = total->text();

    // Locked (the Private Mode panel's Lock): the marked files are gone from the list, the
    // group's size counts only what it shows, the engine's total is as it was.
    w.prefs().lock().lock();
    w.settle();
    EXPECT_EQ(shownRows(), (QStringList{u"base.ckpt"_qs, u"grain.safetensors"_qs}));
    for (const QString& name : hidden)
        EXPECT_FALSE(shownTexts().contains(name)) << name.toStdString();
    EXPECT_EQ(groupTotal(u"image"_qs), StorageGroups::size(6000));
    EXPECT_EQ(total->text(), engineTotal);

    // A rescan while locked, and a model marked while locked, stay hidden.
    run(w.prefs().loadStorage());
    w.settle();
    EXPECT_EQ(shownRows(), (QStringList{u"base.ckpt"_qs, u"grain.safetensors"_qs}));
    nsfwmarks::mark(w.state().library(), {u"grain.safetensors"_qs});
    w.settle();
    EXPECT_EQ(shownRows(), QStringList{u"base.ckpt"_qs});

    // Unlocked: every row is back.
    w.prefs().lock().unlockAuthenticated();
    w.settle();
    EXPECT_EQ(shownRows(), all);
    EXPECT_EQ(groupTotal(u"image"_qs), StorageGroups::size(10000));
}

// A delete question open on a marked model goes, as if cancelled, when the private lock closes
// and hides its row: the model is neither named on screen nor deleted. A question about a model
// the lock does not hide stays and still deletes.
TEST(StorageWindow, TheLockClosingOverAMarkedModelCancelsItsDeleteQuestion) {
    test::PrefsWindow w;
    const QString models = run(w.client().modelsDir()).value();
    QDir().mkpath(models + u"/loras"_qs);
    for (const QString& name : {u"grain.safetensors"_qs, u"lingerie.safetensors"_qs}) {
        QFile f(models + u"/loras/"_qs + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1000, 'x'));
    }
    nsfwmarks::mark(w.state().library(), {u"lingerie.safetensors"_qs});
    run(w.prefs().lock().setPasscode(u"open sesame"_qs));
    ASSERT_TRUE(w.state().privacy().unlocked());

    w.open(LeftPanel::storage);
    auto* panel = w.panel<StoragePanel>();
    ASSERT_NE(panel, nullptr);
    auto rowOf = [&](const QString& file) -> QWidget* {
        for (QWidget* r : panel->findChildren<QWidget*>(u"storageRow"_qs))
            if (r->isVisible() && r->property("path").toString().endsWith(file)) return r;
        return nullptr;
    };
    const struct {
        QString file;
        bool questionStays;
    } cases[] = {{u"lingerie.safetensors"_qs, false}, {u"grain.safetensors"_qs, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        w.prefs().lock().unlockAuthenticated();
        w.settle();
        ASSERT_TRUE(test::waitUntil([&] { return rowOf(c.file) != nullptr; }));
        QTest::mouseClick(rowOf(c.file)->findChild<QPushButton*>(u"trashButton"_qs),
                          Qt::LeftButton);
        QPointer<QMessageBox> box =
            w.app->window().findChild<QMessageBox*>(u"confirmStorageDelete"_qs);
        ASSERT_TRUE(box);
        ASSERT_TRUE(box->isVisible());

        w.prefs().lock().lock();
        w.settle();
        const bool shown = box && box->isVisible();
        EXPECT_EQ(shown, c.questionStays);
        if (shown) {
            QTest::mouseClick(box->findChild<QPushButton*>(u"confirmDeleteButton"_qs),
                              Qt::LeftButton);
            EXPECT_TRUE(
                test::waitUntil([&] { return !QFile::exists(models + u"/loras/"_qs + c.file); }));
        } else {
            EXPECT_EQ(box, nullptr) << "a cancelled question is gone, not kept hidden";
            EXPECT_TRUE(QFile::exists(models + u"/loras/"_qs + c.file));
            EXPECT_EQ(rowOf(c.file), nullptr);
        }
    }
}

// The engine card follows the engine itself: one killed while Preferences is open turns it to
// "Offline" with nothing clicked; the panel looks only while it is on screen.
TEST(PreferencesWindow, TheEngineCardTurnsOfflineWhenTheEngineDiesWhileItIsOpen) {
    PrefsPanelWindow w;
    ASSERT_NE(w.prefsPanel, nullptr);
    auto* state = w.prefsPanel->findChild<QLabel*>(u"engineState"_qs);
    auto* start = w.prefsPanel->findChild<QPushButton*>(u"startEngineButton"_qs);
    ASSERT_TRUE(test::waitUntil([&] { return state->text() == u"Connected"_qs; }));
    EXPECT_FALSE(start->isVisible());

    // The calls of the panel's appearance answered: nothing asks the engine any more.
    auto quiet = [&] {
        return w.client().session().openCalls() == 0 && w.client().longSession().openCalls() == 0;
    };
    // Kept once seen: the wait asks once more at its end, and by then the panel's watch may
    // have sent its next status check (on a busy machine it often has).
    bool wasQuiet = false;
    ASSERT_TRUE(test::waitUntil([&] {
        if (!wasQuiet) {
            w.settle();
            wasQuiet = quiet();
        }
        return wasQuiet;
    }));
    w.engine.kill();
    ASSERT_TRUE(test::waitUntil([&] { return state->text() == u"Offline"_qs; }));
    EXPECT_FALSE(w.client().online());
    EXPECT_TRUE(start->isVisible());

    // Back again: Check finds it. Then, with the panel closed, nothing watches from it.
    ASSERT_TRUE(w.engine.restart());
    QTest::mouseClick(w.prefsPanel->findChild<QPushButton*>(u"checkEngineButton"_qs),
                      Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return state->text() == u"Connected"_qs; }));
    auto* watch = w.prefsPanel->findChild<EngineWatch*>();
    ASSERT_NE(watch, nullptr);
    EXPECT_TRUE(watch->running());
    w.open(LeftPanel::projects);
    EXPECT_FALSE(w.prefsPanel->isVisible());
    EXPECT_FALSE(watch->running());
}
