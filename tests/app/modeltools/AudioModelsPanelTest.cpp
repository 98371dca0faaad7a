// The audio workspace's models panel on a scripted engine: the Piper catalogue with installed,
// installing and installable voices, the install and its toast, and the sound-effect rows that
// follow the engine's Hugging Face token.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <atomic>
#include <thread>

#include "ModelToolsWindow.h"
#include "app/library/AudioModelsPanel.h"
#include "app/library/AudioModelsPanelFlow.h"
#include "app/library/ModelToolsState.h"
#include "app/library/ModelToolsWidgets.h"

using namespace kelmora;
using namespace kelmora::test;
using namespace std::chrono_literals;

namespace {

// Builds one catalogue entry in the shape the scripted server returns; the hf field is the id with
// rhasspy/ in front, and downloaded decides which trailing control the row gets.
QJsonObject voice(const QString& id, const QString& lang, bool downloaded) {
    return {{"id", id}, {"lang", lang}, {"hf", "rhasspy/" + id}, {"downloaded", downloaded}};
}

// Three voices in a fixed order: English always installed, German never, Turkish as the argument
// says, so one test can report the Turkish voice as installed only after its install has answered.
QJsonArray catalogue(bool turkishInstalled) {
    return {voice("en_US-lessac-medium", "en_US", true),
            voice("tr_TR-dfki-medium", "tr_TR", turkishInstalled),
            voice("de_DE-thorsten-medium", "de_DE", false)};
}

// Only the hf flag varies, because the sound-effect rows and footer in the last test follow it.
QJsonObject keys(bool hf) {
    return {{"fal", false}, {"elevenlabs", false}, {"hf", hf}};
}

// Finds a row by its voiceID property, not by position, so the checks do not depend on row order;
// null when no row carries that id.
QWidget* rowFor(AudioModelsPanel* panel, const QString& id) {
    for (QWidget* row : panel->voiceRows())
        if (row->property("voiceID").toString() == id) return row;
    return nullptr;
}

// What the row's trailing edge shows: "installed", "installing" or "get".
QString trailing(QWidget* row) {
    // Returns the first of the three child names present; an empty string means the row shows none
    // of them, which fails any comparison below.
    for (const char* name : {"installed", "installing", "get"})
        if (row->findChild<QWidget*>(name)) return name;
    return {};
}

}  // namespace

TEST(AudioModelsPanel, ShowsTheCatalogueAndInstallsAVoiceWithOneClick) {
    ModelToolsWindow w;
    // The catalogue reports the Turkish voice installed once its install has answered.
    auto installed = std::make_shared<std::atomic<bool>>(false);
    // The same flag is shared by the catalogue and download handlers, so a catalogue read after
    // the install reports Turkish as downloaded; the shared pointer keeps it alive in both lambda
    // copies.
    w.server.handle("GET", "/api/audio/piper/catalog", [installed](const RecordedRequest&) {
        return jsonReply(catalogue(*installed));
    });
    w.server.reply("GET", "/api/config/keys", jsonReply(keys(false)));
    // Held a little, as a real install is, so the spinner shows.
    w.server.handle("POST", "/api/audio/piper/download", [installed](const RecordedRequest&) {
        // The 300 ms delay keeps the install pending long enough for the row to be seen in its
        // installing state before the reply lands.
        std::this_thread::sleep_for(300ms);
        *installed = true;
        return ScriptedReply{.body = R"({"status":"done"})"};
    });

    auto* panel = w.open<AudioModelsPanel>(LeftPanel::models, AppMode::audio);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(waitUntil([&] { return panel->voiceRows().size() == 3; }));
    EXPECT_EQ(panel->header()->findChild<QLabel*>("title")->text(), "Audio Models");
    QWidget* turkish = rowFor(panel, "tr_TR-dfki-medium");
    ASSERT_TRUE(turkish);
    EXPECT_EQ(turkish->findChild<QLabel*>("title")->text(), "tr_TR");
    EXPECT_EQ(turkish->findChild<QLabel*>("subtitle")->text(), "tr_TR-dfki-medium");
    EXPECT_EQ(trailing(rowFor(panel, "en_US-lessac-medium")), "installed");
    EXPECT_EQ(trailing(turkish), "get");

    QTest::mouseClick(turkish->findChild<QPushButton*>("get"), Qt::LeftButton);
    // The voice is marked as downloading as soon as the click is handled, before the server has
    // answered.
    EXPECT_TRUE(w.tools().piperDownloading().contains("tr_TR-dfki-medium"));
    EXPECT_TRUE(
        waitUntil([&] { return trailing(rowFor(panel, "tr_TR-dfki-medium")) == "installing"; }));
    // The toast only appears after the download reply, and by then the voice has left the
    // downloading set.
    EXPECT_TRUE(
        waitUntil([&] { return w.toasts->shown.contains(AudioModelsPanelFlow::installedToast); }));
    EXPECT_EQ(w.toasts->shown.last(), "✓ Voice installed — pick it in Audio");
    EXPECT_TRUE(w.tools().piperDownloading().isEmpty());
    EXPECT_TRUE(
        waitUntil([&] { return trailing(rowFor(panel, "tr_TR-dfki-medium")) == "installed"; }));
    // Exactly one install request was sent, and its body carries nothing but the voice id.
    const auto installs = w.requestsTo("POST", "/api/audio/piper/download");
    ASSERT_EQ(installs.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(installs.first().body).object(),
              (QJsonObject{{"id", "tr_TR-dfki-medium"}}));
}

TEST(AudioModelsPanel, AnInstallThatIsNotDoneSaysDownloadFailedAndTheRowOffersGetAgain) {
    const ScriptedReply failures[] = {
        ScriptedReply{.body = R"({"status":"error"})"},
        detailReply(404, "Unknown voice"),
        ScriptedReply{.body = "not json"},
    };
    // A fresh window for each failure keeps toasts and recorded requests from one case out of the
    // next.
    for (const ScriptedReply& failure : failures) {
        ModelToolsWindow w;
        w.server.reply("GET", "/api/audio/piper/catalog", jsonReply(catalogue(false)));
        w.server.reply("POST", "/api/audio/piper/download", failure);
        run(w.services().audio().load());
        run(w.services().audio().downloadPiperTask("de_DE-thorsten-medium"));
        EXPECT_EQ(w.toasts->shown, QStringList{"Download failed"});
        EXPECT_TRUE(w.tools().piperDownloading().isEmpty());
        // The catalogue is read twice, once by load and once after the failed install, so three
        // voices are still listed.
        EXPECT_EQ(w.tools().piperCatalog().size(), 3);  // read again all the same
        EXPECT_EQ(w.requestsTo("GET", "/api/audio/piper/catalog").size(), 2);
    }

    // An install that worked, followed by a catalogue that cannot be read: the toast still
    // says so, over an empty list.
    ModelToolsWindow w;
    // Replies are used in order: the first answers load, the 500 answers the read after the
    // install, which leaves the catalogue empty.
    w.server.replies("GET", "/api/audio/piper/catalog",
                     {jsonReply(catalogue(false)), detailReply(500, "down")});
    w.server.reply("POST", "/api/audio/piper/download", jsonReply(QJsonObject{{"status", "done"}}));
    run(w.services().audio().load());
    run(w.services().audio().downloadPiperTask("de_DE-thorsten-medium"));
    EXPECT_EQ(w.toasts->shown, QStringList{"✓ Voice installed — pick it in Audio"});
    EXPECT_TRUE(w.tools().piperCatalog().isEmpty());
}

TEST(AudioModelsPanel, SoundFXRowsFollowTheHuggingFaceTokenAndRefreshReadsBothAgain) {
    ModelToolsWindow w;
    w.server.reply("GET", "/api/audio/piper/catalog", jsonReply(QJsonArray()));
    // The first key read finds no token and the one made by Refresh finds it, so the same panel
    // shows both states.
    w.server.replies("GET", "/api/config/keys", {jsonReply(keys(false)), jsonReply(keys(true))});
    auto* panel = w.open<AudioModelsPanel>(LeftPanel::models, AppMode::audio);
    ASSERT_TRUE(panel);
    // Waiting for the first key read makes sure the rows below reflect the no-token answer.
    ASSERT_TRUE(waitUntil([&] { return w.requestsTo("GET", "/api/config/keys").size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel->voiceRows().isEmpty());
    // Without a token AudioLDM is the active sound-effect row and the footer asks for a token.
    EXPECT_TRUE(panel->audioLDMRow()->property("active").toBool());
    EXPECT_FALSE(panel->stableAudioRow()->property("active").toBool());
    EXPECT_EQ(panel->soundFXFooter()->text(),
              "Add a Hugging Face token in Preferences → Cloud Video & Voice for high-quality "
              "Sound FX.");

    QTest::mouseClick(panel->header()->refreshButton(), Qt::LeftButton);
    // The engine reports the token once the second key answer has been read, and only then are the
    // rows checked again.
    ASSERT_TRUE(waitUntil([&] { return w.engine().cloudHF(); }));
    // Refresh also fetched the catalogue a second time.
    EXPECT_EQ(w.requestsTo("GET", "/api/audio/piper/catalog").size(), 2);
    EXPECT_TRUE(panel->stableAudioRow()->property("active").toBool());
    EXPECT_FALSE(panel->audioLDMRow()->property("active").toBool());
    EXPECT_EQ(panel->soundFXFooter()->text(), "Sound FX uses Stable Audio Open (HQ).");
    EXPECT_EQ(panel->header()->refreshButton()->accessibleName(), "Refresh");
}
