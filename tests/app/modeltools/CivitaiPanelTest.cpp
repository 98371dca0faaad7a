// The Civitai browser as a real widget on a scripted engine: searching by Return and by the
// button, the rows with their marks, version menus and thumbnails from the engine's own
// address, the running download with Cancel (one the engine runs without this window
// followed too), the version menu's titles, the notice card, the empty states and the masked
// key field. The panel never asks Civitai for anything itself.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <atomic>

#include "ModelToolsWindow.h"
#include "app/design/GlassTabs.h"
#include "app/design/LocalImage.h"
#include "app/library/CivitaiPanel.h"
#include "app/library/CivitaiPanelFlow.h"
#include "app/library/CivitaiPanelRow.h"
#include "app/library/CivitaiPanelThumbs.h"
#include "app/library/ModelToolsState.h"
#include "engine/media/EngineCivitai.h"

using namespace kelmora;
using namespace kelmora::test;
using namespace std::chrono_literals;

namespace {

// The fp key is added only when given. A file without it is labelled by size alone, as "144 MB" in
// the version-menu case.
QJsonObject fileJson(const QString& name, int mb, const QString& fp = {}) {
    QJsonObject o{{"name", name},
                  {"size_mb", mb},
                  {"download_url", "https://civitai.com/api/download/models/1?file=" + name}};
    if (!fp.isEmpty()) o.insert("fp", fp);
    return o;
}

// Two results. The first is a checkpoint with one version and two files, which shows a menu, and
// its picture sits at the engine's own path. The second is an NSFW LoRA with one version and one
// file, so it has no menu, and its picture is a Civitai web address.
QJsonArray results(const QString& thumb) {
    return {
        QJsonObject{
            {"id", 1},
            {"name", "Juggernaut XL"},
            {"type", "Checkpoint"},
            {"base", "SDXL 1.0"},
            {"size_mb", 6776},
            {"download_url", "https://civitai.com/api/download/models/11"},
            {"filename", "juggernautXL.safetensors"},
            {"thumb", thumb},
            {"versions",
             QJsonArray{QJsonObject{
                 {"name", "Ragnarok"},
                 {"base", "SDXL 1.0"},
                 {"files", QJsonArray{fileJson("jugg_fp16.safetensors", 6776, "fp16"),
                                      fileJson("jugg_fp32.safetensors", 13552, "fp32")}}}}}},
        QJsonObject{
            {"id", 2},
            {"name", "Boudoir Lighting"},
            {"type", "LORA"},
            {"base", "SDXL 1.0"},
            {"size_mb", 218},
            {"download_url", "https://civitai.com/api/download/models/21"},
            {"filename", "boudoir.safetensors"},
            {"thumb", "https://image.civitai.com/boudoir.jpeg"},
            {"nsfw", true},
            {"versions",
             QJsonArray{QJsonObject{{"name", "v1"},
                                    {"files", QJsonArray{fileJson("boudoir.safetensors", 218)}}}}}},
    };
}

// A real PNG lets LocalImage decode the picture the engine serves, so the row's image can become
// visible.
QByteArray pngBytes() {
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(QColor(200, 80, 40));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// The engine holds a key, search returns the two results, and the picture is served. Only an SD
// 1.5 checkpoint is on disk, so an SDXL LoRA row shows the compatibility warning.
struct CivitaiWindow : ModelToolsWindow {
    CivitaiWindow() {
        server.reply("GET", "/api/civitai/token", jsonReply(QJsonObject{{"set", true}}));
        server.reply("GET", "/api/civitai/search", jsonReply(results("/api/civitai/thumb/1.png")));
        server.reply("GET", "/api/civitai/thumb/1.png",
                     ScriptedReply{.body = pngBytes(), .contentType = "image/png"});
        setCheckpoints({checkpointRow("sd_v1.5_f16.ckpt", "SD 1.5", "SD1.5", true)});
    }
    EngineCivitai& civitai() { return services().civitai(); }
};

// Returns nullptr when no row has the id, so the callers' ASSERTs stop before dereferencing it.
CivitaiPanelRow* rowNamed(CivitaiPanel* panel, qint64 id) {
    for (CivitaiPanelRow* row : panel->rows())
        if (row->model().id == id) return row;
    return nullptr;
}

}  // namespace

TEST(CivitaiPanel, SearchesByReturnOrButtonWithTheKindAndNSFWChoiceAndListsTheResults) {
    CivitaiWindow w;
    auto* panel = w.open<CivitaiPanel>(LeftPanel::civitai);
    ASSERT_TRUE(panel);
    // The empty text depends on whether a key is held. The first check therefore waits until the
    // token read has come back.
    ASSERT_TRUE(waitUntil([&] { return w.civitai().civitaiHasToken(); }));
    EXPECT_TRUE(panel->emptyState()->isVisible());
    EXPECT_EQ(panel->emptyText()->text(),
              "Search for checkpoints or LoRAs and download them straight into your library.");
    EXPECT_FALSE(panel->keyButton()->isVisible());

    QTest::keyClicks(panel->searchField(), "juggernaut & co");
    // The query is copied into the tools state as it is typed, before any search is sent.
    EXPECT_EQ(w.tools().civitaiQuery(), "juggernaut & co");
    QTest::keyClick(panel->searchField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return panel->rows().size() == 2; }));
    EXPECT_FALSE(panel->emptyState()->isVisible());
    auto searches = w.requestsTo("GET", "/api/civitai/search");
    ASSERT_EQ(searches.size(), 1);
    // The space and "&" are percent-encoded, so the "&" cannot split the query string. The first
    // search uses the default kind, Checkpoint, and NSFW off.
    EXPECT_EQ(searches.last().query, "query=juggernaut%20%26%20co&type=Checkpoint&nsfw=false");

    // The kind picker and the NSFW setting go with the next search (the button this time).
    const QRectF lora = panel->typePicker()->segmentRects().at(1);
    QTest::mouseClick(panel->typePicker(), Qt::LeftButton, {}, lora.center().toPoint());
    EXPECT_EQ(w.tools().civitaiType(), "LORA");
    // The setting changes after the picker and before the click. The second query's nsfw=true
    // shows the setting is read when the search is sent.
    w.state().settings().setCivitaiNSFW(true);
    QTest::mouseClick(panel->searchButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return w.requestsTo("GET", "/api/civitai/search").size() == 2; }));
    EXPECT_EQ(w.requestsTo("GET", "/api/civitai/search").last().query,
              "query=juggernaut%20%26%20co&type=LORA&nsfw=true");

    // A failed search leaves no rows and the empty state again.
    w.server.reply("GET", "/api/civitai/search", detailReply(502, "Civitai is down"));
    QTest::mouseClick(panel->searchButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return panel->rows().isEmpty(); }));
    EXPECT_TRUE(waitUntil([&] { return panel->emptyState()->isVisible(); }));
}

TEST(CivitaiPanel, RowsShowTheirMarksVersionMenusAndOnlyTheEnginesOwnPictures) {
    CivitaiWindow w;
    auto* panel = w.open<CivitaiPanel>(LeftPanel::civitai);
    ASSERT_TRUE(panel);
    // The search is run directly, and processEvents lets the panel build its rows from the result.
    run(w.services().civitaiFlow().search());
    QCoreApplication::processEvents();
    CivitaiPanelRow* jugg = rowNamed(panel, 1);
    CivitaiPanelRow* boudoir = rowNamed(panel, 2);
    ASSERT_TRUE(jugg && boudoir);

    // NSFW mark, compatibility warning (only an SD 1.5 checkpoint is on disk), version menu.
    EXPECT_FALSE(jugg->nsfwBadge());
    ASSERT_TRUE(boudoir->nsfwBadge());
    EXPECT_EQ(boudoir->nsfwBadge()->accessibleName(), "18+");
    EXPECT_TRUE(jugg->warningLabel()->isHidden());  // a checkpoint never warns
    EXPECT_FALSE(boudoir->warningLabel()->isHidden());
    EXPECT_EQ(boudoir->warningLabel()->text(),
              "⚠︎ A SDXL 1.0-based model is required — download one from Models");
    ASSERT_TRUE(jugg->versionButton());
    EXPECT_FALSE(boudoir->versionButton());  // one version, one file
    QStringList items;
    for (QAction* a : jugg->versionMenu()->actions())
        items << (a->isSeparator() || !a->isEnabled() ? "[" + a->text() + "]" : a->text());
    EXPECT_EQ(items, (QStringList{"[Ragnarok · SDXL 1.0]", "fp16 · 6776 MB", "fp32 · 13552 MB"}));
    EXPECT_EQ(jugg->versionButton()->toolTip(), "Pick version / precision");
    EXPECT_EQ(jugg->downloadButton()->accessibleName(), "Download and Use");

    // An SDXL checkpoint arriving on disk takes the warning away.
    w.setCheckpoints({checkpointRow("sdxl_base_1.0.safetensors", "SDXL Base", "SDXL", true)});
    EXPECT_TRUE(boudoir->warningLabel()->isHidden());

    // The engine's picture is fetched once and shown; Civitai's own address is never asked.
    EXPECT_TRUE(waitUntil([&] {
        auto* image = jugg->findChild<LocalImage*>("thumbImage");
        return image && image->isVisible();
    }));
    // Exactly one thumbnail request: the row's picture is not fetched again.
    EXPECT_EQ(w.requestsTo("GET", "/api/civitai/thumb/1.png").size(), 1);
    EXPECT_FALSE(boudoir->findChild<LocalImage*>("thumbImage"));
    // No recorded request contains "boudoir", so the second row's web picture is not fetched
    // through the engine either.
    for (const RecordedRequest& r : w.server.requests())
        EXPECT_FALSE(r.path.contains("boudoir")) << r.path.toStdString();
}

// enginePath accepts a path starting with "/", or a full address whose scheme, host and port match
// the engine's and that has no user part. It returns the path with its query kept. A different
// port, a host that merely begins with the engine's, a user part, a "//" address, a bare relative
// name, a backslash path and an empty text all give std::nullopt.
TEST(CivitaiPanel, ThumbnailAddressesMustBeTheEnginesOwn) {
    const QUrl engine("http://127.0.0.1:8765");
    struct Case {
        const char* thumb;
        std::optional<QString> path;
    };
    const Case cases[] = {
        {"/api/civitai/thumb/1.png", QString("/api/civitai/thumb/1.png")},
        {"http://127.0.0.1:8765/api/civitai/thumb/1.png?w=96",
         QString("/api/civitai/thumb/1.png?w=96")},
        {"https://image.civitai.com/x.jpeg", std::nullopt},
        {"http://127.0.0.1:8766/x.png", std::nullopt},
        {"http://localhost.evil.com:8765/x.png", std::nullopt},
        {"http://user@127.0.0.1:8765/x.png", std::nullopt},
        {"//image.civitai.com/x.jpeg", std::nullopt},
        {"thumb.png", std::nullopt},
        {"\\\\server\\x.png", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CivitaiPanelThumbs::enginePath(c.thumb, engine), c.path) << c.thumb;
}

// Only https with a host and no user part or fragment is accepted, and a query is allowed. Plain
// http, file and ftp schemes, "//" addresses, engine paths and an empty text are all refused.
TEST(CivitaiPanel, OtherThumbnailAddressesAreFetchedOnlyOverHttps) {
    struct Case {
        const char* thumb;
        bool fetched;
    };
    const Case cases[] = {
        {"https://image.civitai.com/xG1/abc/width=450/1234.jpeg", true},
        {"https://image.civitai.com/x.jpeg?token=1", true},
        {"http://image.civitai.com/x.jpeg", false},
        {"https://user:pw@image.civitai.com/x.jpeg", false},
        {"https://image.civitai.com/x.jpeg#frag", false},
        {"https:///x.jpeg", false},
        {"file:///etc/passwd", false},
        {"ftp://image.civitai.com/x.jpeg", false},
        {"//image.civitai.com/x.jpeg", false},
        {"/api/civitai/thumb/1.png", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CivitaiPanelThumbs::webAddress(c.thumb).has_value(), c.fetched) << c.thumb;
}

TEST(CivitaiPanel, ADownloadDisablesEveryRowShowsItsProgressAndCancelAsksTheEngine) {
    CivitaiWindow w;
    auto* panel = w.open<CivitaiPanel>(LeftPanel::civitai);
    ASSERT_TRUE(panel);
    run(w.services().civitaiFlow().search());
    QCoreApplication::processEvents();
    ASSERT_EQ(panel->rows().size(), 2);
    EXPECT_FALSE(panel->downloadLine()->isVisible());

    // The engine keeps reading "downloading" until it is cancelled.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    w.server.handle("GET", "/api/civitai/download/status", [cancelled](const RecordedRequest&) {
        return *cancelled ? jsonReply(QJsonObject{{"status", "cancelled"}})
                          : jsonReply(QJsonObject{
                                {"status", "downloading"}, {"done_mb", 120}, {"total_mb", 6776}});
    });
    w.server.handle("POST", "/api/civitai/download/cancel", [cancelled](const RecordedRequest&) {
        *cancelled = true;
        return jsonReply(QJsonObject{{"cancelled", true}});
    });
    w.server.reply("POST", "/api/civitai/download", jsonReply(QJsonObject{{"status", "ok"}}));
    int polls = 0;
    // Counting sleeps shows that the follow-up waited at least once before the cancel ended it.
    w.clock->onSleep = [&](std::chrono::milliseconds) { ++polls; };

    // The plain download button takes the default choice, so the POST names the model's own
    // filename and not one of its version files.
    QTest::mouseClick(rowNamed(panel, 1)->downloadButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return panel->downloadLine()->isVisible(); }));
    // "120/6776 MB" is built from done_mb and total_mb in the engine's status.
    EXPECT_EQ(panel->downloadText()->text(), "Downloading… 120/6776 MB");
    // Every row waits during a download: both the download button and, where a row has one, the
    // version button are disabled.
    for (CivitaiPanelRow* row : panel->rows()) {
        EXPECT_FALSE(row->downloadButton()->isEnabled());
        if (row->versionButton()) {
            EXPECT_FALSE(row->versionButton()->isEnabled());
        }
    }
    // The cancel button asks the engine, and the status read that follows turns "cancelled" into
    // the notice. The progress line then hides, the rows come back, and the notice card shows.
    QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return w.tools().civitaiNotice().has_value(); }));
    EXPECT_EQ(*w.tools().civitaiNotice(), "Download cancelled — nothing was added.");
    EXPECT_FALSE(panel->downloadLine()->isVisible());
    for (CivitaiPanelRow* row : panel->rows()) EXPECT_TRUE(row->downloadButton()->isEnabled());
    EXPECT_TRUE(panel->noticeCard()->isVisible());
    EXPECT_EQ(panel->noticeText()->text(), "Download cancelled — nothing was added.");
    EXPECT_GE(polls, 1);
    const auto posts = w.requestsTo("POST", "/api/civitai/download");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(posts.first().body).object().value("filename").toString(),
              "juggernautXL.safetensors");

    // The notice's close button clears it.
    QTest::mouseClick(panel->noticeCard()->findChild<QPushButton*>("dismissNotice"),
                      Qt::LeftButton);
    EXPECT_FALSE(w.tools().civitaiNotice());
    EXPECT_FALSE(panel->noticeCard()->isVisible());
}

// The engine runs one Civitai download and keeps it going without the studio (the studio
// restarted in the middle of one, say). The panel finds it when it appears, or when a start is
// refused because of it, and follows it as it follows its own: the progress line, every row
// waiting, and once it ends the rows back and the end told.
TEST(CivitaiPanel, ADownloadTheEngineRunsWithoutThisWindowIsFollowedToItsEnd) {
    struct Case {
        const char* how;
        bool foundByAStart;  // else found when the panel appears
        QJsonObject end;
        QString notice;
    };
    const Case cases[] = {
        {"found when the panel appears, a LoRA",
         false,
         {{"status", "done"},
          {"file", "film_grain_style_v12.safetensors"},
          {"kind", "lora"},
          {"base", "SDXL 1.0"}},
         "LoRA downloaded: film_grain_style_v12.safetensors (SDXL 1.0). Select a compatible "
         "model, then enable it from Settings → LoRA."},
        {"found when a start is refused, a checkpoint",
         true,
         {{"status", "done"},
          {"file", "dreamshaper_8.safetensors"},
          {"kind", "checkpoint"},
          {"produced_ckpt", "dreamshaper_8.safetensors"}},
         "Model downloaded and imported: dreamshaper_8.safetensors. You can pick it from the "
         "model selector."},
        {"found when the panel appears, an engine error",
         false,
         {{"status", "error"}, {"log", "Checksum mismatch"}},
         "Download/import failed: Checksum mismatch. This model architecture may not be "
         "supported."},
    };
    for (const Case& c : cases) {
        CivitaiWindow w;
        // For a start found refused, the read when the panel appears finds no download yet.
        auto reads = std::make_shared<std::atomic<int>>(0);
        auto ended = std::make_shared<std::atomic<bool>>(false);
        const bool quietFirst = c.foundByAStart;
        const QJsonObject end = c.end;
        w.server.handle("GET", "/api/civitai/download/status", [=](const RecordedRequest&) {
            // fetch_add returns the value before the increment. Only the very first read can
            // answer null, and only when the download is to be found by a start.
            if (reads->fetch_add(1) == 0 && quietFirst) return jsonReply(QJsonValue());
            if (*ended) return jsonReply(end);
            return jsonReply(
                QJsonObject{{"status", "downloading"}, {"done_mb", 110}, {"total_mb", 218}});
        });
        w.server.reply("POST", "/api/civitai/download",
                       detailReply(409, "A Civitai download is already running."));
        auto* panel = w.open<CivitaiPanel>(LeftPanel::civitai);
        ASSERT_TRUE(panel);
        run(w.services().civitaiFlow().search());
        QCoreApplication::processEvents();
        ASSERT_EQ(panel->rows().size(), 2);
        // The panel's first read found no download, so the progress line is still hidden until the
        // refused start reads the status again.
        if (c.foundByAStart) {
            ASSERT_TRUE(waitUntil([&] { return *reads >= 1; })) << c.how;
            EXPECT_FALSE(panel->downloadLine()->isVisible()) << c.how;
            QTest::mouseClick(rowNamed(panel, 1)->downloadButton(), Qt::LeftButton);
        }

        ASSERT_TRUE(waitUntil([&] { return panel->downloadLine()->isVisible(); })) << c.how;
        // "110/218 MB" comes from the running status, which the handler repeats until the end flag
        // is set.
        EXPECT_EQ(panel->downloadText()->text(), "Downloading… 110/218 MB") << c.how;
        for (CivitaiPanelRow* row : panel->rows()) EXPECT_FALSE(row->downloadButton()->isEnabled());
        if (c.foundByAStart) {
            // The refusal's notice stays on screen while its running download is being followed.
            EXPECT_EQ(panel->noticeText()->text(),
                      "Download couldn't start: A Civitai download is already running.");
        }
        // Read again every 2 s while it runs.
        ASSERT_TRUE(waitUntil([&] { return w.clock->sleeps().size() >= 2; })) << c.how;
        const qsizetype modelReads = w.requestsTo("GET", "/api/dt/models").size();

        *ended = true;
        // The LoRA here is only named, with the engine's base in parentheses. The checkpoint's
        // produced file is named but not selected. The error reads like the one from the window's
        // own download.
        ASSERT_TRUE(waitUntil([&] { return w.tools().civitaiNotice() == c.notice; }))
            << c.how << ": " << w.tools().civitaiNotice().value_or("<none>").toStdString();
        EXPECT_FALSE(panel->downloadLine()->isVisible()) << c.how;
        for (CivitaiPanelRow* row : panel->rows()) EXPECT_TRUE(row->downloadButton()->isEnabled());
        EXPECT_TRUE(panel->noticeCard()->isVisible()) << c.how;
        for (const std::chrono::milliseconds slept : w.clock->sleeps()) EXPECT_EQ(slept, 2s);
        // The lists are read again, so a new file is offered at once.
        EXPECT_GT(w.requestsTo("GET", "/api/dt/models").size(), modelReads) << c.how;
        // Only the press of a refused start asked the engine for a download.
        EXPECT_EQ(w.requestsTo("POST", "/api/civitai/download").size(), c.foundByAStart ? 1 : 0);
    }
}

// The style sheet draws a menu's plain sections as bare lines: each version's title must be a
// row of its own, tall enough for its text and drawn, above that version's files, and never
// chosen itself.
TEST(CivitaiPanel, TheVersionMenuShowsEachVersionsTitleAboveItsFiles) {
    CivitaiWindow w;
    const QJsonObject film{
        {"id", 4301},
        {"name", "Film Grain Style"},
        {"type", "LORA"},
        {"base", "SDXL 1.0"},
        {"size_mb", 218},
        {"download_url", "https://civitai.com/api/download/models/43011"},
        {"filename", "film_grain_v12.safetensors"},
        {"versions",
         QJsonArray{
             QJsonObject{{"name", "v1.2"},
                         {"base", "SDXL 1.0"},
                         {"files", QJsonArray{fileJson("film_grain_v12.safetensors", 218)}}},
             QJsonObject{{"name", "v1.0"},
                         {"base", "SD 1.5"},
                         {"files", QJsonArray{fileJson("film_grain_v10.safetensors", 144)}}}}}};
    w.server.reply("GET", "/api/civitai/search", jsonReply(QJsonArray{film}));
    auto* panel = w.open<CivitaiPanel>(LeftPanel::civitai);
    ASSERT_TRUE(panel);
    run(w.services().civitaiFlow().search());
    QCoreApplication::processEvents();
    CivitaiPanelRow* row = rowNamed(panel, 4301);
    ASSERT_TRUE(row && row->versionButton());
    QList<CivitaiChoice> asked;
    // Collects every choice the row asks to download, so the two clicks below can show that the
    // title asks for nothing.
    QObject::connect(row, &CivitaiPanelRow::downloadRequested, row,
                     [&](const CivitaiModel&, const CivitaiChoice& c) { asked.append(c); });

    QTest::mouseClick(row->versionButton(), Qt::LeftButton);
    QMenu* menu = row->versionMenu();
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    const auto actionTitled = [&](const QString& text) -> QAction* {
        for (QAction* a : menu->actions())
            if (a->text() == text) return a;
        return nullptr;
    };
    const QImage picture = menu->grab().toImage();
    const int lineHeight = QFontMetrics(menu->font()).height();
    // Each top edge must lie below the one before. That fixes the order: a title, its file, the
    // next title, its file.
    int lastY = -1;
    for (const QString& text :
         QStringList{"v1.2 · SDXL 1.0", "218 MB", "v1.0 · SD 1.5", "144 MB"}) {
        QAction* action = actionTitled(text);
        ASSERT_TRUE(action) << text.toStdString();
        const QRect box = menu->actionGeometry(action);
        EXPECT_GT(box.top(), lastY) << text.toStdString();
        lastY = box.top();
        // File items are only checked for order. Titles (the ones with " · ") must be disabled, at
        // least one text line tall, and drawn.
        if (!text.contains("·")) continue;
        EXPECT_FALSE(action->isEnabled()) << text.toStdString();
        EXPECT_GE(box.height(), lineHeight) << text.toStdString();
        // Ink over several pixel rows: text, not a hairline.
        const QColor ground = picture.pixelColor(box.right() - 2, box.center().y());
        int inkedRows = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            bool ink = false;
            for (int x = box.left(); x < box.right() - 2 && !ink; ++x) {
                const QColor p = picture.pixelColor(x, y);
                // A pixel counts as ink when its summed red, green and blue distance from the
                // background exceeds 90. Five or more inked rows means text rather than a
                // hairline.
                ink = std::abs(p.red() - ground.red()) + std::abs(p.green() - ground.green()) +
                          std::abs(p.blue() - ground.blue()) >
                      90;
            }
            inkedRows += ink;
        }
        EXPECT_GE(inkedRows, 5) << text.toStdString();
    }

    // A title is no choice; a file below it is, with that version's base.
    QTest::mouseClick(menu, Qt::LeftButton, {},
                      menu->actionGeometry(actionTitled("v1.0 · SD 1.5")).center());
    QCoreApplication::processEvents();
    EXPECT_TRUE(asked.isEmpty());
    // Clicking a title may or may not close the menu, so it is reopened only if it closed.
    if (!menu->isVisible()) QTest::mouseClick(row->versionButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    // The file under "v1.0 · SD 1.5" carries that version's base, not the model's "SDXL 1.0".
    QTest::mouseClick(menu, Qt::LeftButton, {},
                      menu->actionGeometry(actionTitled("144 MB")).center());
    ASSERT_TRUE(waitUntil([&] { return !asked.isEmpty(); }));
    const CivitaiChoice& choice = asked.first();
    EXPECT_EQ(choice.filename, "film_grain_v10.safetensors");
    EXPECT_EQ(choice.base, QString("SD 1.5"));
}

TEST(CivitaiPanel, AKeyTheEngineDidNotTakeStaysInTheFieldForAnotherTry) {
    CivitaiWindow w;
    // The engine answers that it holds a key once the first save has come back (one it held
    // from before): whatever it holds, the key it refused is not thrown away.
    w.server.replies(
        "GET", "/api/civitai/token",
        {jsonReply(QJsonObject{{"set", false}}), jsonReply(QJsonObject{{"set", true}})});
    w.server.replies(
        "POST", "/api/civitai/token",
        {detailReply(500, "could not write the key file"), jsonReply(QJsonObject{{"set", true}})});
    auto* panel = w.open<CivitaiPanel>(LeftPanel::civitai);
    ASSERT_TRUE(panel);
    // The first token read answers "not set". The second, which comes after a save, answers "set".
    ASSERT_TRUE(waitUntil([&] { return !w.requestsTo("GET", "/api/civitai/token").isEmpty(); }));
    QCoreApplication::processEvents();
    ASSERT_FALSE(w.civitai().civitaiHasToken());

    QTest::keyClicks(panel->tokenField(), "k-789");
    QTest::mouseClick(panel->saveButton(), Qt::LeftButton);
    // The save ends as the engine's answer on its key comes in.
    ASSERT_TRUE(waitUntil([&] { return w.civitai().civitaiHasToken(); }));
    EXPECT_EQ(w.requestsTo("POST", "/api/civitai/token").size(), 1);
    EXPECT_EQ(panel->tokenField()->text(), "k-789");
    EXPECT_EQ(w.tools().civitaiTokenInput(), "k-789");
    EXPECT_TRUE(panel->saveButton()->isEnabled());

    // The second POST succeeds with the same "k-789", and only then is the field emptied.
    QTest::mouseClick(panel->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return w.requestsTo("POST", "/api/civitai/token").size() == 2; }));
    EXPECT_TRUE(waitUntil([&] { return panel->tokenField()->text().isEmpty(); }));
    EXPECT_EQ(QJsonDocument::fromJson(w.requestsTo("POST", "/api/civitai/token").last().body)
                  .object()
                  .value("token")
                  .toString(),
              "k-789");
}

// A key typed into the field while the engine takes the one saved before is not what the engine
// holds: it stays in the field for the next Save.
TEST(CivitaiPanel, AKeyTypedWhileTheEngineTakesTheOneBeforeStaysInTheField) {
    CivitaiWindow w;
    w.server.replies(
        "GET", "/api/civitai/token",
        {jsonReply(QJsonObject{{"set", false}}), jsonReply(QJsonObject{{"set", true}})});
    w.server.reply("POST", "/api/civitai/token", jsonReply(QJsonObject{{"set", true}}));
    auto* panel = w.open<CivitaiPanel>(LeftPanel::civitai);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(waitUntil([&] { return !w.requestsTo("GET", "/api/civitai/token").isEmpty(); }));
    QCoreApplication::processEvents();
    ASSERT_FALSE(w.civitai().civitaiHasToken());
    QTest::keyClicks(panel->tokenField(), "k-1");
    QTest::mouseClick(panel->saveButton(), Qt::LeftButton);
    // Typed before the engine's answer can have come back.
    QTest::keyClicks(panel->tokenField(), "23");
    ASSERT_TRUE(waitUntil([&] { return w.civitai().civitaiHasToken(); }));
    // Extra event rounds give any clearing that follows the reply time to run, so the unchanged
    // field below is a real result.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    const auto posts = w.requestsTo("POST", "/api/civitai/token");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(posts.first().body).object().value("token").toString(),
              "k-1");
    EXPECT_EQ(panel->tokenField()->text(), "k-123");
    EXPECT_EQ(w.tools().civitaiTokenInput(), "k-123");
    EXPECT_TRUE(panel->saveButton()->isEnabled());
}

TEST(CivitaiPanel, TheKeyFieldIsMaskedSavesOnlyWhenFilledAndIsEmptiedAfterwards) {
    CivitaiWindow w;
    w.server.replies(
        "GET", "/api/civitai/token",
        {jsonReply(QJsonObject{{"set", false}}), jsonReply(QJsonObject{{"set", true}})});
    w.server.reply("POST", "/api/civitai/token", jsonReply(QJsonObject{{"set", true}}));
    auto* panel = w.open<CivitaiPanel>(LeftPanel::civitai);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(waitUntil([&] { return !w.requestsTo("GET", "/api/civitai/token").isEmpty(); }));
    QCoreApplication::processEvents();

    // Without a key: the orange explanation and the key button; the field asks for one.
    EXPECT_FALSE(w.civitai().civitaiHasToken());
    EXPECT_EQ(panel->emptyText()->text(),
              "Civitai now requires a free API key to search. Create one in seconds, paste it "
              "below, then search.");
    EXPECT_TRUE(panel->keyButton()->isVisible());
    EXPECT_EQ(panel->tokenField()->placeholderText(), "Civitai API key (required for search)");
    // The field stays masked with a password echo, and Save stays disabled while the field is
    // empty.
    EXPECT_EQ(panel->tokenField()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(panel->saveButton()->isEnabled());

    // The padding spaces still enable Save, and they reach the engine as typed.
    QTest::keyClicks(panel->tokenField(), "  k-123  ");
    EXPECT_TRUE(panel->saveButton()->isEnabled());
    QTest::mouseClick(panel->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return w.civitai().civitaiHasToken(); }));
    const auto posts = w.requestsTo("POST", "/api/civitai/token");
    ASSERT_EQ(posts.size(), 1);
    // Sent as typed (untrimmed), then gone from the field and the window's state.
    EXPECT_EQ(QJsonDocument::fromJson(posts.first().body).object().value("token").toString(),
              "  k-123  ");
    EXPECT_TRUE(waitUntil([&] { return panel->tokenField()->text().isEmpty(); }));
    EXPECT_TRUE(w.tools().civitaiTokenInput().isEmpty());
    // After saving, the field is empty again, so Save is disabled, the placeholder says a key is
    // saved, and the key button hides.
    EXPECT_FALSE(panel->saveButton()->isEnabled());
    EXPECT_EQ(panel->tokenField()->placeholderText(),
              "Civitai API key (saved ✓ — paste to replace)");
    EXPECT_FALSE(panel->keyButton()->isVisible());
    // The key is kept nowhere in the settings.
    QSettings settings;
    // Every stored QSettings value is checked for the typed key's text.
    for (const QString& key : settings.allKeys())
        EXPECT_FALSE(settings.value(key).toString().contains("k-123")) << key.toStdString();
}
