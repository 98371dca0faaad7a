// The voiceover sheet driven with the mouse and the keyboard: Generate follows the script, the
// voice row follows the engine and the key, Cancel and a started job close the sheet.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "LoopbackServer.h"
#include "VideoToolsFixture.h"
#include "app/audio/AudioWidgets.h"
#include "app/character/CharacterWidgets.h"
#include "app/video/tools/VoiceoverSheet.h"
#include "engine/core/EngineClient.h"

namespace kelmora {
namespace {

using test::LoopbackServer;

// Each case drives the real sheet against a scripted engine, and `host` records the status lines a
// job reports. Members are built in declaration order, so `server` must come before `engine`,
// which reads its base URL. `engine` and `host` must come before `tools`, which takes them both.
class VoiceoverSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every case starts online; only the last case takes the engine offline, part way through.
        engine.setOnline(true);
        window.resize(900, 600);
        window.show();
        // Ties the sheet to `tools` with `window` as its parent, so `openSheet` can find the
        // dialog among the window's children.
        VoiceoverSheet::follow(tools, &window);
    }
    // Returns null if opening made no dialog named "voiceoverSheet". The last case expects the
    // request to carry only the file name "beach.mp4" from this path.
    QDialog* openSheet() {
        tools.openVoiceover("/p/Genel/beach.mp4");
        return window.findChild<QDialog*>("voiceoverSheet");
    }
    VoiceoverSheet* content() const { return window.findChild<VoiceoverSheet*>(); }
    // Visibility is judged against the sheet itself, so a hidden row reads as not shown whatever
    // state the dialog is in.
    bool shown(QWidget* w) const { return w->isVisibleTo(content()); }

    LoopbackServer server;
    EngineClient engine{QUrl(server.baseUrl())};
    test::RecordingHost host;
    VideoClipTools tools{engine, host};
    QWidget window;
};

// Generate turns on only for a script with something other than spaces and tabs. For example, " \t
// " stays off, but after a Return it becomes " \t \n" and turns on.
TEST_F(VoiceoverSheetTest, GenerateWaitsForAScriptThatIsMoreThanSpaces) {
    QDialog* sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->width(), VoiceoverSheet::kWidth);
    auto* generate = content()->generateButton();
    EXPECT_FALSE(generate->isEnabled());
    QTest::keyClicks(content()->scriptField(), "   ");
    EXPECT_FALSE(generate->isEnabled());
    // A script set through `tools` reaches the field, as the next check shows.
    tools.setVoScript(" \t ");  // tabs count as blank too
    EXPECT_EQ(content()->scriptField()->toPlainText(), " \t ");
    EXPECT_FALSE(generate->isEnabled());
    // The Return has to go after the existing text, so the cursor is moved to the end first.
    content()->scriptField()->moveCursor(QTextCursor::End);
    QTest::keyClick(content()->scriptField(), Qt::Key_Return);
    EXPECT_TRUE(generate->isEnabled());  // a line break is a script
    EXPECT_EQ(tools.voScript(), " \t \n");
}

TEST_F(VoiceoverSheetTest, VoiceRowFollowsTheEngineAndTheKey) {
    server.reply("GET", "/api/config/keys", {.body = R"({"fal":false,"elevenlabs":false,"hf":false})"});
    server.reply("GET", "/api/tts/voices", {.body = R"({"local":[],"elevenlabs":[]})"});
    openSheet();
    VoiceoverSheet* sheet = content();
    EXPECT_TRUE(shown(sheet->localVoicePicker()));
    EXPECT_EQ(sheet->localVoicePicker()->currentText(), "Samantha");
    EXPECT_EQ(sheet->localVoicePicker()->count(), 6);

    // The keys reply says there is no ElevenLabs key, so choosing that engine shows the hint
    // rather than a voice list.
    QTest::mouseClick(sheet->enginePicker()->segment("elevenlabs"), Qt::LeftButton);
    EXPECT_EQ(tools.voEngine(), "elevenlabs");
    EXPECT_TRUE(shown(sheet->keyHint()));
    EXPECT_EQ(sheet->keyHint()->text(),
              "Add an ElevenLabs key in Preferences → Cloud Video & Voice.");

    // With a key: the loaded voices, a nameless one listed as "Voice".
    server.reply("GET", "/api/config/keys", {.body = R"({"fal":false,"elevenlabs":true,"hf":false})"});
    server.reply("GET", "/api/tts/voices",
                 {.body = R"({"local":[],"elevenlabs":[{"id":"v1","name":"Rachel"},{"id":"v2"}]})"});
    // Switching away and back makes the sheet ask again, now with the new replies scripted above.
    QTest::mouseClick(sheet->enginePicker()->segment("local"), Qt::LeftButton);
    QTest::mouseClick(sheet->enginePicker()->segment("elevenlabs"), Qt::LeftButton);
    // The voices arrive asynchronously, so the test waits for both entries. The second voice has
    // no name.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->cloudVoicePicker()->count() == 2; }, 5000));
    EXPECT_TRUE(shown(sheet->cloudVoicePicker()));
    EXPECT_EQ(sheet->cloudVoicePicker()->itemText(1), "Voice");
    EXPECT_EQ(sheet->cloudVoicePicker()->currentText(), "Rachel");
    EXPECT_FALSE(sheet->captionsBox()->isHidden());
}

TEST_F(VoiceoverSheetTest, CancelClosesAndChoicesSurviveTheNextOpening) {
    QDialog* sheet = openSheet();
    QTest::keyClicks(content()->scriptField(), "Hello");
    // Clicking near the box's top-left corner, where its indicator sits, switches captions off.
    QTest::mouseClick(content()->captionsBox(), Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_FALSE(tools.voCaptions());
    QPointer<QDialog> first(sheet);
    QTest::mouseClick(content()->cancelButton(), Qt::LeftButton);
    // Cancel clears the clip the sheet was opened for. The dialog itself goes away later, which is
    // why it is watched through a `QPointer`.
    EXPECT_FALSE(tools.voClip());
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 2000));

    openSheet();
    // The typed script is gone on reopening, but the captions choice made before Cancel is kept.
    EXPECT_EQ(content()->scriptField()->toPlainText(), "");
    EXPECT_FALSE(content()->captionsBox()->isChecked());
}

TEST_F(VoiceoverSheetTest, GenerateStartsTheJobAndClosesTheSheet) {
    // The reply names the new clip. The statuses below expect the job to run to completion on it.
    server.reply("POST", "/api/video/voiceover", {.body = R"({"file":"beach_vo.mp4"})"});
    QPointer<QDialog> sheet(openSheet());
    QTest::keyClicks(content()->scriptField(), "Waves at dawn.");
    QTest::mouseClick(content()->generateButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }, 2000));
    ASSERT_TRUE(host.waitIdle());
    EXPECT_EQ(host.statuses, (QStringList{"Adding voiceover + captions…", "✓ Narrated clip ready"}));
    const auto body = QJsonDocument::fromJson(server.requests().last().body).object();
    EXPECT_EQ(body["script"], "Waves at dawn.");
    EXPECT_EQ(body["file"], "beach.mp4");

    // Offline: the status says so and the sheet stays.
    engine.setOnline(false);
    // Offline, Generate stops before sending anything: the status explains why, the dialog stays
    // open and the clip stays chosen.
    QPointer<QDialog> again(openSheet());
    QTest::keyClicks(content()->scriptField(), "Again");
    QTest::mouseClick(content()->generateButton(), Qt::LeftButton);
    EXPECT_EQ(host.lastStatus(), "Engine is offline — start it from Home.");
    EXPECT_FALSE(again.isNull());
    EXPECT_TRUE(tools.voClip());
}

}  // namespace
}  // namespace kelmora
