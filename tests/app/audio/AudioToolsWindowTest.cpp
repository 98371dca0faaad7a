// The clip tools in the real window: the clip menu per file name, the tools inert while a job
// runs (no picker opens), and every tool run end to end on the stand-in engine from the row's
// menu, each producing a file that ffprobe reads; word editing through the sheet with real
// clicks and keys.

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include "Coro.h"
#include "LoopbackServer.h"
#include "ManualClock.h"
#include "app/audio/AudioClipRow.h"
#include "app/audio/AudioGenerationBar.h"
#include "app/audio/AudioStudio.h"
#include "app/audio/AudioView.h"
#include "app/audio/AudioWidgets.h"
#include "app/audio/AudioWordEditSheet.h"
#include "app/design/SymbolButton.h"
#include "engine/core/EngineClient.h"
#include "kit/AppPaths.h"
#include "tests/app/window/WindowFixture.h"

namespace kelmora {
namespace {

using namespace std::chrono_literals;
using test::WindowFixture;

// Switches the workspace from home to the audio mode, waits until the studio is up, and returns
// the window's AudioView, or nullptr when none was made.
AudioView* openAudio(ContentView& view) {
    view.state().workspace().setShowHome(false);
    view.state().workspace().setAppMode(AppMode::audio);
    test::waitForStudio(view);
    return view.findChild<AudioView*>();
}

// Scans the made rows for an exact, case-sensitive file name match, so "sfx_rain.wav" and
// "SFX_rain.wav" find different rows; returns nullptr when no row carries the name.
AudioClipRow* rowFor(AudioView* audio, const QString& name) {
    for (AudioClipRow* row : audio->rows())
        if (row->fileName() == name) return row;
    return nullptr;
}

// Collects the action texts in menu order, so a comparison against kAllNine checks both which
// tools are offered and their order.
QStringList menuLabels(AudioClipRow* row) {
    QStringList out;
    for (QAction* a : row->menu()->actions()) out.append(a->text());
    return out;
}

// Opens the row's menu with a click on its ellipsis and clicks the item.
void choose(AudioClipRow* row, const QString& label) {
    // Each wait allows two seconds. A failed assertion here ends only this helper, not the calling
    // test. When several actions share a label, the loop keeps the last one.
    QTest::mouseClick(row->menuButton(), Qt::LeftButton);
    QMenu* menu = row->menu();
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
    QAction* item = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == label) item = a;
    ASSERT_NE(item, nullptr) << label.toStdString();
    // Clicks at the centre of the item's own rectangle, in menu coordinates; the menu closing
    // afterwards shows that the click was taken.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 2000));
}

// Defaults describe a file with no streams and no known length, which is what a readable file
// without a duration entry yields.
struct Probed {
    bool audio = false;
    bool video = false;
    double duration = 0;
};
// What ffprobe reads from a file; none when it cannot read it.
std::optional<Probed> probe(const QString& path) {
    // Asks ffprobe for errors only, with JSON output listing each stream's codec_type and the
    // container's duration; a run longer than 20 seconds or a nonzero exit gives nullopt.
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_type:format=duration", "-of",
                        "json", path});
    if (!p.waitForFinished(20000) || p.exitCode() != 0) return std::nullopt;
    const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    Probed out;
    // The flags are ORed over all streams, so one audio stream anywhere in the file sets audio,
    // even alongside video.
    for (const QJsonValue& s : root.value("streams").toArray()) {
        const QString type = s.toObject().value("codec_type").toString();
        out.audio |= type == "audio";
        out.video |= type == "video";
    }
    out.duration = root.value("format").toObject().value("duration").toString().toDouble();
    return out;
}

// mid(3) drops the first three entries (Edit a word, subtitles, filler removal); mid(1, 6) is
// indices 1 to 6, the tools from subtitles to the music bed, without Edit a word, Reveal and
// Delete.
const QStringList kAllNine = {"Edit a word",
                              "Export subtitles (.srt)",
                              "Remove filler words (uh, um…)",
                              "Make a talking video…",
                              "Enhance / clean up (Studio Sound)",
                              "Auto-level volume (−16 LUFS)",
                              "Add music bed…",
                              "Reveal in file manager",
                              "Delete"};

// Only the lowercase "sfx_" prefix drops the first three tools; the uppercase "SFX_" name and a
// plain voice clip both get all nine entries. Empty files are enough because only names decide the
// menu.
TEST(AudioToolsWindow, SoundEffectsOfferNoSpeechTools) {
    WindowFixture w;
    w.app->window().resize(1080, 720);
    w.app->window().show();
    AudioView* audio = openAudio(w.view());
    ASSERT_NE(audio, nullptr);
    const QString folder = *audio->studio().projectFolder();
    QDir().mkpath(folder);
    for (const QString name : {"sfx_rain.wav", "SFX_rain.wav", "voice.mp3"}) {
        QFile f(QDir(folder).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Without reload the studio would not list the files just written, and the row count check
    // would fail.
    audio->studio().reload();
    ASSERT_EQ(audio->rows().size(), 3);
    EXPECT_EQ(menuLabels(rowFor(audio, "sfx_rain.wav")), kAllNine.mid(3));
    EXPECT_EQ(menuLabels(rowFor(audio, "SFX_rain.wav")), kAllNine);
    EXPECT_EQ(menuLabels(rowFor(audio, "voice.mp3")), kAllNine);
    // Every entry that the sound-effect row keeps is enabled and has an icon.
    for (QAction* a : rowFor(audio, "sfx_rain.wav")->menu()->actions()) {
        EXPECT_TRUE(a->isEnabled());
        EXPECT_FALSE(a->icon().isNull());
    }

    // Reveal shows the clip's own file, busy or not; Delete only asks.
    QStringList revealed;
    // The revealer is replaced so Reveal records the path instead of opening a file manager.
    audio->studio().setRevealer([&](const QString& p) { revealed.append(p); });
    AudioClipRow* row = rowFor(audio, "voice.mp3");
    const QString path = row->path();
    choose(row, "Reveal in file manager");
    EXPECT_EQ(revealed, QStringList{path});
    // Delete only opens the confirmation; the file stays until it is answered, and closing the box
    // leaves it in place.
    choose(rowFor(audio, "voice.mp3"), "Delete");
    ASSERT_NE(audio->deleteConfirmation(), nullptr);
    EXPECT_TRUE(QFile::exists(path));
    audio->deleteConfirmation()->close();
}

// This test builds its own app against a loopback server instead of the fixture's engine, so it
// can hold the sound-effect job open with a delayed reply.
TEST(AudioToolsWindow, ToolsAreInertWhileAJobRuns) {
    QSettings().setValue(QStringLiteral("didOnboardV1"), true);
    QTemporaryDir projects;
    QSettings().setValue(AppPaths::outputRootKey, projects.path());
    test::LoopbackServer server;
    // The engine is idle and reports the fal key, so the talking-video tool is not refused for a
    // missing key in the busy phase.
    server.reply("GET", "/api/status", {.body = R"({"status": "ok", "busy": false})"});
    server.reply("GET", "/api/config/keys",
                 {.body = R"({"fal": true, "elevenlabs": false, "hf": false})"});
    // The two-second delay keeps the studio busy while every tool is chosen from the row menu.
    server.reply("POST", "/api/audio/sfx", {.body = R"({"file": "sfx_new.wav"})", .delay = 2000ms});
    KelmoraApp::Options options;
    options.engineBase = QUrl(server.baseUrl());
    options.clock = std::make_shared<test::ManualClock>();
    options.version = QStringLiteral("0.1.0");
    KelmoraApp app(options);
    app.window().resize(1080, 720);
    app.window().show();
    ContentView& view = app.window().contentView();
    EngineClient& engine = view.windowContext().engine();
    engine.setOnline(true);
    // Key state is fetched to completion before the studio opens, so the fal flag is already
    // known.
    ASSERT_TRUE(test::run(engine.refreshCloudKeys()));
    AudioView* audio = openAudio(view);
    ASSERT_NE(audio, nullptr);
    int pickers = 0;
    // The picker never calls back; it only counts, so any tool that reaches for a file shows up as
    // a nonzero count.
    audio->setFilePicker([&](QWidget*, AudioView::Pick, std::function<void(QString)>) { ++pickers; });
    const QString folder = *audio->studio().projectFolder();
    QDir().mkpath(folder);
    // An empty file is enough to make a row whose menu offers every tool.
    QFile(QDir(folder).filePath("talk.wav")).open(QIODevice::WriteOnly);
    audio->studio().reload();

    audio->studio().setAudioMode("sfx");
    audio->studio().setText("rain");
    QTest::mouseClick(audio->bar()->generateButton(), Qt::LeftButton);
    // busy is true right after the click, before the delayed reply arrives.
    ASSERT_TRUE(audio->studio().busy());
    // The status is captured so the loop can show that the held-back tools leave it unchanged.
    const auto status = audio->studio().status();
    for (const QString& label : kAllNine.mid(1, 6)) choose(rowFor(audio, "talk.wav"), label);
    EXPECT_EQ(pickers, 0);
    EXPECT_EQ(audio->studio().status(), status);
    // "Edit a word" is not held back by the job.
    choose(rowFor(audio, "talk.wav"), "Edit a word");
    ASSERT_NE(audio->wordEditSheet(), nullptr);
    EXPECT_TRUE(audio->wordEditSheet()->isVisible());
    // Waits up to ten seconds for the delayed job to finish, then checks the server log for tool
    // endpoints, so a tool that was silently queued would still be caught.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !audio->studio().busy(); }, 10000));
    for (const auto& r : server.requests())
        EXPECT_FALSE(r.path.startsWith("/api/audio/srt") || r.path == "/api/audio/defiller" ||
                     r.path == "/api/audio/enhance" || r.path == "/api/audio/level" ||
                     r.path == "/api/audio/musicbed" || r.path == "/api/video/talkinghead")
            << r.path.toStdString();

    // Without the fal key the talking video says why and no picker opens.
    server.reply("GET", "/api/config/keys",
                 {.body = R"({"fal": false, "elevenlabs": false, "hf": false})"});
    // With fal now reported false, the talking video sets the key message instead of asking for a
    // portrait.
    ASSERT_TRUE(test::run(engine.refreshCloudKeys()));
    // The sheet from Edit a word is rejected first so the row menu can be reached again.
    audio->wordEditSheet()->reject();
    choose(rowFor(audio, "talk.wav"), "Make a talking video…");
    EXPECT_EQ(pickers, 0);
    EXPECT_EQ(audio->studio().status(), AudioStudio::talkingVideoKeyMessage());
    // No thface_ file is written when the tool is refused.
    EXPECT_TRUE(QDir(folder).entryList({"thface_*"}).isEmpty());
    QSettings().remove(AppPaths::outputRootKey);
}

class AudioToolsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // The studio lists the folder the engine writes into.
        QSettings().setValue(AppPaths::outputRootKey, w.engine.outputRoot());
        w.app->window().resize(1080, 720);
        w.app->window().show();
        w.context().engine().setOnline(true);
        audio = openAudio(w.view());
        ASSERT_NE(audio, nullptr);
        studio().setRevealer([this](const QString& p) { revealed.append(p); });
        // The picker records which kind was asked for and answers at once with the portrait or the
        // music path.
        audio->setFilePicker([this](QWidget*, AudioView::Pick kind, std::function<void(QString)> use) {
            picks.append(kind);
            use(kind == AudioView::Pick::portrait ? portrait : music);
        });
        // Speak a clip with hesitations through the bar.
        AudioGenerationBar* bar = audio->bar();
        QTest::mouseClick(bar->textField()->viewport(), Qt::LeftButton);
        // The script holds two hesitations, "Um" and "uh", which the filler tool's "Removed 2
        // fillers" status relies on.
        QTest::keyClicks(bar->textField(), "Um, hello there, uh, my friend. This is the studio.");
        QTest::mouseClick(bar->generateButton(), Qt::LeftButton);
        waitIdle();
        ASSERT_EQ(studio().status(), "✓ Audio ready");
        ASSERT_EQ(audio->rows().size(), 1);
        // The single row's name and folder identify the spoken clip in every later check.
        clipName = audio->rows().first()->fileName();
        folder = QFileInfo(audio->rows().first()->path()).path();
        // The uppercase ".PNG" extension is kept; the talking-video test looks for thface_*.PNG in
        // the clip folder.
        portrait = QDir(inputs.path()).filePath("Face.PNG");
        QImage face(320, 240, QImage::Format_RGB32);
        face.fill(Qt::darkCyan);
        ASSERT_TRUE(face.save(portrait, "PNG"));
        music = QDir(inputs.path()).filePath("song.wav");
        // The music bed input is a copy of the spoken clip, so it is a valid audio file of known
        // length.
        ASSERT_TRUE(QFile::copy(audio->rows().first()->path(), music));
    }

    void TearDown() override { QSettings().remove(AppPaths::outputRootKey); }

    AudioStudio& studio() { return audio->studio(); }
    // Allows two minutes for a job; a failed wait ends only this helper.
    void waitIdle() { ASSERT_TRUE(QTest::qWaitFor([this] { return !studio().busy(); }, 120000)); }
    AudioClipRow* clipRow() { return rowFor(audio, clipName); }
    // The file a success text or reload brought: the newest clip other than the spoken one.
    QString newestOther() {
        for (const QString& p : studio().audios())
            if (QFileInfo(p).fileName() != clipName) return p;
        return {};
    }

    WindowFixture w;
    AudioView* audio = nullptr;
    QTemporaryDir inputs;
    QString clipName, folder, portrait, music;
    QStringList revealed;
    QList<AudioView::Pick> picks;
};

// The subtitle file is revealed, not listed: one reveal in the clip folder, an .srt containing the
// "-->" timing separator, and an unchanged audio list.
TEST_F(AudioToolsEndToEnd, EveryEngineToolWritesARealFile) {
    // Subtitles: shown in the file manager, the list as it was.
    const QStringList before = studio().audios();
    choose(clipRow(), "Export subtitles (.srt)");
    waitIdle();
    ASSERT_TRUE(studio().status()->startsWith("✓ ")) << studio().status()->toStdString();
    ASSERT_EQ(revealed.size(), 1);
    EXPECT_EQ(QFileInfo(revealed.first()).path(), folder);
    EXPECT_TRUE(revealed.first().endsWith(".srt"));
    EXPECT_EQ(*studio().status(), "✓ " + QFileInfo(revealed.first()).fileName() + " exported");
    QFile srt(revealed.first());
    ASSERT_TRUE(srt.open(QIODevice::ReadOnly));
    EXPECT_TRUE(srt.readAll().contains("-->"));
    EXPECT_EQ(studio().audios(), before);

    struct Case {
        QString label;
        QString success;
    };
    // The music bed comes last, so the single picker call checked afterwards belongs to it. Each
    // case must add exactly one new listed file, first in the list, that ffprobe reads as audio
    // longer than half a second.
    for (const Case& c : QList<Case>{{"Enhance / clean up (Studio Sound)", "✓ Cleaned up (denoise + level)"},
                                     {"Auto-level volume (−16 LUFS)", "✓ Leveled to −16 LUFS"},
                                     {"Remove filler words (uh, um…)", "✓ Removed 2 fillers"},
                                     {"Add music bed…", "✓ Music-bed mix ready"}}) {
        SCOPED_TRACE(c.label.toStdString());
        const QStringList listed = studio().audios();
        choose(clipRow(), c.label);
        waitIdle();
        EXPECT_EQ(studio().status(), c.success);
        ASSERT_EQ(studio().audios().size(), listed.size() + 1);
        const QString made = studio().audios().first();
        EXPECT_FALSE(listed.contains(made));
        const auto probed = probe(made);
        ASSERT_TRUE(probed) << made.toStdString();
        EXPECT_TRUE(probed->audio);
        EXPECT_GT(probed->duration, 0.5);
    }
    // The only picker request across all four tools is for music.
    EXPECT_EQ(picks, QList<AudioView::Pick>{AudioView::Pick::music});
    // The picked music is copied into the clip folder as a music_ file, and it stays out of the
    // listing.
    EXPECT_EQ(QDir(folder).entryList({"music_*.wav"}).size(), 1);  // kept, not listed
}

TEST_F(AudioToolsEndToEnd, TalkingVideoIsAnMp4ThatIsNotListed) {
    EngineClient& engine = w.context().engine();
    // The fal key is set through the engine and read back, so the tool is not refused for a
    // missing key.
    ASSERT_TRUE(test::run(engine.setCloudKeys(QString("fal-test-key"), std::nullopt, std::nullopt)));
    ASSERT_TRUE(test::run(engine.refreshCloudKeys()));
    ASSERT_TRUE(engine.cloudFal());
    const QStringList listed = studio().audios();
    choose(clipRow(), "Make a talking video…");
    waitIdle();
    EXPECT_EQ(studio().status(), "✓ Talking video ready — open the Video studio to see it.");
    // The video is not added to the audio list; the folder gets exactly one portrait copy and one
    // MP4 that carries both video and audio.
    EXPECT_EQ(studio().audios(), listed);
    const QStringList faces = QDir(folder).entryList({"thface_*.PNG"});
    ASSERT_EQ(faces.size(), 1);
    const QStringList videos = QDir(folder).entryList({"*.mp4"});
    ASSERT_EQ(videos.size(), 1);
    const auto probed = probe(QDir(folder).filePath(videos.first()));
    ASSERT_TRUE(probed);
    EXPECT_TRUE(probed->video);
    EXPECT_TRUE(probed->audio);
    EXPECT_GT(probed->duration, 0.5);
}

// The sheet opens in its transcribing state with Replace disabled, then shows the word area within
// 30 seconds.
TEST_F(AudioToolsEndToEnd, WordEditThroughTheSheet) {
    choose(clipRow(), "Edit a word");
    AudioWordEditSheet* sheet = audio->wordEditSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->transcribingRow()->isVisible());
    EXPECT_FALSE(sheet->replaceButton()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->wordArea()->isVisible(); }, 30000));
    EXPECT_FALSE(sheet->transcribingRow()->isVisible());
    const auto& chips = sheet->wordGrid()->chips();
    // The spoken script gives more than five words, so chips[3] and chips[1] exist.
    ASSERT_GE(chips.size(), 5);
    EXPECT_FALSE(sheet->replacementRow()->isVisible());

    // The fourth chip: marked, its word in the field, Replace enabled.
    QTest::mouseClick(chips[3], Qt::LeftButton);
    EXPECT_TRUE(chips[3]->chosen());
    EXPECT_TRUE(sheet->replacementRow()->isVisible());
    // The field gets the chip's text with blanks trimmed by trimBlanks, the same rule Replace
    // uses.
    EXPECT_EQ(sheet->replacementField()->text(), AudioStudio::trimBlanks(chips[3]->text()));
    EXPECT_TRUE(sheet->replaceButton()->isEnabled());
    // Another chip moves the mark and overwrites the field.
    QTest::mouseClick(chips[1], Qt::LeftButton);
    EXPECT_FALSE(chips[3]->chosen());
    EXPECT_TRUE(chips[1]->chosen());
    EXPECT_EQ(sheet->replacementField()->text(), AudioStudio::trimBlanks(chips[1]->text()));
    // Blanks only: no Replace.
    sheet->replacementField()->selectAll();
    QTest::keyClicks(sheet->replacementField(), "   ");
    EXPECT_FALSE(sheet->replaceButton()->isEnabled());
    sheet->replacementField()->selectAll();
    // Surrounding blanks are allowed as long as the text is not blanks only.
    QTest::keyClicks(sheet->replacementField(), " goodbye ");
    ASSERT_TRUE(sheet->replaceButton()->isEnabled());

    const QStringList listed = studio().audios();
    QTest::keyClick(sheet->replacementField(), Qt::Key_Return);  // Replace is the default button
    // While the edit runs, the busy row shows and both buttons are disabled, so the sheet can be
    // neither cancelled nor sent twice.
    EXPECT_TRUE(studio().weBusy());
    EXPECT_TRUE(sheet->busyRow()->isVisible());
    EXPECT_FALSE(sheet->cancelButton()->isEnabled());
    EXPECT_FALSE(sheet->replaceButton()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !studio().weBusy(); }, 60000));
    EXPECT_EQ(studio().status(), "✓ Word replaced");
    // On success the sheet is gone and the edited clip is new and first in the list.
    EXPECT_EQ(audio->wordEditSheet(), nullptr);
    ASSERT_EQ(studio().audios().size(), listed.size() + 1);
    const auto probed = probe(studio().audios().first());
    ASSERT_TRUE(probed);
    EXPECT_TRUE(probed->audio);
}

// A transcript whose chips fill one row of the sheet, but not once a scroll bar takes its width:
// a long word and as many short ones as make the row.
QString oneRowButForAScrollBar(int rowWidth, int scrollBar) {
    // columns counts chips that fit with a 6-pixel gap: n chips take n·widest + (n−1)·6, which
    // fits when n ≤ (width+6)/(widest+6). The long word grows from four letters until the row
    // holds at least two columns but fewer once the scroll bar's width is taken. With width 420
    // and a widest chip of 100, 426/106 = 4 but 410/106 = 3, so it returns the word plus " hi hi"
    // plus " there.", four chips. Chips are never narrower than 54, and an empty string means no
    // length worked.
    const QString base = QStringLiteral("Extraordinarilywonderfulnessmakersofeverything");
    const auto columns = [](int width, int widest) { return (width + 6) / (widest + 6); };
    for (int length = 4; length <= base.size(); ++length) {
        const int widest = std::max(54, AudioWordChip(base.left(length)).sizeHint().width());
        const int row = columns(rowWidth, widest);
        if (row > 1 && columns(rowWidth - scrollBar, widest) < row)
            return base.left(length) + QString(" hi").repeated(row - 2) + " there.";
    }
    return {};
}

// At the smallest window every word of the sheet can be reached: words that fit the area show
// whole without a scroll bar, and a transcript taller than the area scrolls with the wheel to
// its last word; that word, clicked, is the one chosen.
TEST_F(AudioToolsEndToEnd, EveryWordOnTheSheetCanBeReached) {
    // The scroll bar width comes from the style, so the transcript fits this platform's scroll
    // bar.
    const int scrollBar = audio->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // 460 − 2·20 gives a row width of 420.
    const QString oneRow = oneRowButForAScrollBar(460 - 2 * 20, scrollBar);
    ASSERT_FALSE(oneRow.isEmpty());
    const QStringList scripts = {
        oneRow,
        "Welcome back to the studio where every sentence becomes its own clip and every clip can "
        "be edited word by word with a warm voice that carries the listener through the whole "
        "story from the first line to the very last one."};
    for (const QString& script : scripts) {
        SCOPED_TRACE(script.toStdString());
        AudioGenerationBar* bar = audio->bar();
        QTest::mouseClick(bar->textField()->viewport(), Qt::LeftButton);
        // selectAll makes the typed script replace the fixture's earlier text instead of appending
        // to it.
        bar->textField()->selectAll();
        QTest::keyClicks(bar->textField(), script);
        QTest::mouseClick(bar->generateButton(), Qt::LeftButton);
        waitIdle();
        ASSERT_EQ(studio().status(), "✓ Audio ready");
        // The newest clip, just spoken, is the first row.
        choose(audio->rows().first(), "Edit a word");
        AudioWordEditSheet* sheet = audio->wordEditSheet();
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->wordArea()->isVisible(); }, 30000));
        QCoreApplication::processEvents();
        QScrollArea* area = sheet->wordArea();
        const QList<AudioWordChip*> chips = sheet->wordGrid()->chips();
        // One chip per space-separated word, with punctuation kept on its word.
        ASSERT_EQ(chips.size(), script.split(' ').size());
        // A chip is whole when its visible region covers its full rect, with no part clipped by
        // the area.
        const auto whole = [](QWidget* chip) {
            return chip->visibleRegion().boundingRect() == chip->rect();
        };
        // A grid no taller than 120 at the area's width fits without scrolling; otherwise the area
        // stays 120 tall, shows its scroll bar, and clips the last chip.
        if (sheet->wordGrid()->heightForWidth(area->width()) <= 120) {
            // All in view, with nothing to scroll.
            EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
            for (AudioWordChip* chip : chips)
                EXPECT_TRUE(whole(chip)) << chip->text().toStdString();
        } else {
            EXPECT_EQ(area->height(), 120);
            EXPECT_TRUE(area->verticalScrollBar()->isVisible());
            EXPECT_FALSE(whole(chips.last()));
            // Sends up to 20 single downward wheel notches of −120 until the last chip shows
            // whole.
            for (int i = 0; i < 20 && !whole(chips.last()); ++i) {
                const QPointF at = area->viewport()->rect().center();
                QWheelEvent wheel(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(area->viewport(), &wheel);
                QCoreApplication::processEvents();
            }
        }
        ASSERT_TRUE(whole(chips.last()));
        QTest::mouseClick(chips.last(), Qt::LeftButton);
        EXPECT_TRUE(chips.last()->chosen());
        EXPECT_EQ(sheet->replacementField()->text(), AudioStudio::trimBlanks(chips.last()->text()));
        // Cancel must close the sheet so the next script starts with a fresh one.
        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        ASSERT_EQ(audio->wordEditSheet(), nullptr);
    }
}

TEST_F(AudioToolsEndToEnd, SheetShowsTranscriptionFailureAndCancelCloses) {
    // A clip the engine did not speak has no words: said, with Retry.
    const QString plain = QDir(folder).filePath("plain.wav");
    ASSERT_TRUE(QFile::copy(music, plain));
    studio().reload();
    choose(rowFor(audio, "plain.wav"), "Edit a word");
    AudioWordEditSheet* sheet = audio->wordEditSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->failureBox()->isVisible(); }, 30000));
    EXPECT_EQ(sheet->failureLabel()->text(), "No words found");
    EXPECT_FALSE(sheet->transcribingRow()->isVisible());
    // Retry returns the sheet to its transcribing state, and it fails again the same way.
    QTest::mouseClick(sheet->retryButton(), Qt::LeftButton);
    EXPECT_TRUE(sheet->transcribingRow()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->failureBox()->isVisible(); }, 30000));

    // The engine away: the transcription failure.
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(audio->wordEditSheet(), nullptr);
    // With the engine stopped, transcription fails with the message below instead of reporting no
    // words; Escape closes the sheet like Cancel.
    w.engine.stop();
    choose(clipRow(), "Edit a word");
    sheet = audio->wordEditSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->failureBox()->isVisible(); }, 30000));
    EXPECT_EQ(sheet->failureLabel()->text(),
              "Couldn't transcribe: transcription failed or timed out — check the engine and try "
              "again.");
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_EQ(audio->wordEditSheet(), nullptr);
}

}  // namespace
}  // namespace kelmora
