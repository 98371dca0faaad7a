// The generation bar in the real window: voice menus title each language group, five dialogue
// speakers all show at the smallest window, a voice sample that is not audio is refused, and an
// ElevenLabs key saved in Preferences beside the studio lists its voices there.

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWidgetAction>

#include "SilentWav.h"
#include "app/audio/AudioGenerationBar.h"
#include "app/audio/AudioStudio.h"
#include "app/audio/AudioView.h"
#include "app/audio/AudioWidgets.h"
#include "app/design/GlassTabs.h"
#include "app/video/VideoRules.h"
#include "engine/core/EngineClient.h"
#include "kit/AppPaths.h"
#include "tests/app/prefs/SaveCloudKeys.h"
#include "tests/app/timeline/ClipFixtures.h"
#include "tests/app/window/WindowFixture.h"

namespace kelmora {
namespace {

using test::WindowFixture;

class AudioBarWindow : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings().setValue(AppPaths::outputRootKey, w.engine.outputRoot());
        w.app->window().resize(1080, 720);
        w.app->window().show();
        w.context().engine().setOnline(true);
        w.state().workspace().setShowHome(false);
        w.state().workspace().setAppMode(AppMode::audio);
        ASSERT_TRUE(test::waitForStudio(w.view()));
        audio = w.view().findChild<AudioView*>();
        ASSERT_NE(audio, nullptr);
        bar = audio->bar();
    }
    void TearDown() override { QSettings().remove(AppPaths::outputRootKey); }

    AudioStudio& studio() { return audio->studio(); }

    // Clicks the speech engine's tab and waits for the voices it loads.
    void chooseEngine(const QString& engine) {
        GlassTabs* tabs = bar->engineTabs();
        for (qsizetype i = 0; i < tabs->items().size(); ++i)
            if (tabs->items()[i].value.toString() == engine)
                QTest::mouseClick(tabs, Qt::LeftButton, {},
                                  tabs->segmentRects().at(i).center().toPoint());
        ASSERT_EQ(studio().voiceEngine(), engine);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !studio().loadingVoices(); }, 30000));
    }

    // The heading above each row of the menu, by the row's title ("Dora ♀" → its groups).
    static QMultiMap<QString, QString> headingsByTitle(QMenu* menu) {
        QMultiMap<QString, QString> out;
        QString heading;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            if (auto* title = qobject_cast<QWidgetAction*>(a)) {
                heading = title->text();
                // What the heading row shows is its language.
                auto* label = qobject_cast<QLabel*>(title->defaultWidget());
                EXPECT_NE(label, nullptr);
                if (label) {
                    EXPECT_EQ(label->text(), heading);
                }
                continue;
            }
            out.insert(a->text(), heading);
        }
        return out;
    }

    WindowFixture w;
    AudioView* audio = nullptr;
    AudioGenerationBar* bar = nullptr;
};

TEST_F(AudioBarWindow, VoiceMenusTitleEachLanguage) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !studio().kokoroVoices().isEmpty(); }, 10000));
    auto* voice = bar->findChild<AudioMenuButton*>("audioVoice");
    ASSERT_NE(voice, nullptr);
    QMenu* menu = voice->menu();
    // The button's menu runs its own loop while it is open: read it from there, then close it.
    QMultiMap<QString, QString> headings;
    bool seen = false;
    QTimer::singleShot(200, menu, [&] {
        seen = menu->isVisible();
        headings = headingsByTitle(menu);
        // The headings are rows the user sees, not choices.
        for (QAction* a : menu->actions()) {
            if (auto* title = qobject_cast<QWidgetAction*>(a)) {
                EXPECT_FALSE(title->isEnabled());
                EXPECT_GT(menu->actionGeometry(a).height(), 8) << a->text().toStdString();
                EXPECT_TRUE(title->defaultWidget()->isVisible()) << a->text().toStdString();
            }
        }
        menu->close();
    });
    QTest::mouseClick(voice, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen || !headings.isEmpty(); }, 3000));
    EXPECT_TRUE(seen);
    // Two voices named Dora: each under its own language.
    QStringList doras = headings.values("Dora ♀");
    doras.sort();
    EXPECT_EQ(doras, (QStringList{"Portuguese", "Spanish"}));
    EXPECT_EQ(headings.value("Heart ♀"), "English (US)");
    EXPECT_EQ(headings.value("Emma ♀"), "English (UK)");

    // A dialogue speaker's menu is built the same way.
    studio().setAudioMode("dialogue");
    QTest::mouseClick(bar->textField()->viewport(), Qt::LeftButton);
    QTest::keyClicks(bar->textField(), "Anna: Hola");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !bar->speakerRow()->findChildren<AudioMenuButton*>().isEmpty(); }, 2000));
    QStringList speakerDoras =
        headingsByTitle(bar->speakerRow()->findChildren<AudioMenuButton*>().first()->menu())
            .values("Dora ♀");
    speakerDoras.sort();
    EXPECT_EQ(speakerDoras, (QStringList{"Portuguese", "Spanish"}));
}

// Whether the widget lies whole inside each of its ancestors up to `top`.
bool wholeInside(QWidget* widget, QWidget* top) {
    for (QWidget* p = widget->parentWidget(); p; p = p->parentWidget()) {
        if (!p->rect().contains(QRect(widget->mapTo(p, QPoint(0, 0)), widget->size())))
            return false;
        if (p == top) return true;
    }
    return false;
}

TEST_F(AudioBarWindow, FiveSpeakersShowWholeAtTheSmallestWindow) {
    studio().setAudioMode("dialogue");
    QTest::mouseClick(bar->textField()->viewport(), Qt::LeftButton);
    for (const char* line : {"Anna: Hi there", "Ben: Hello", "Cara: Hey", "Deniz: Merhaba",
                             "Emilia: Good evening"}) {
        QTest::keyClicks(bar->textField(), line);
        QTest::keyClick(bar->textField(), Qt::Key_Return);
    }
    ASSERT_EQ(studio().dialogueSpeakers().size(), 5);
    for (const bool leftPanel : {false, true}) {
        SCOPED_TRACE(leftPanel ? "left panel shown" : "left panel hidden");
        w.state().workspace().setShowLeftPanel(leftPanel);
        const auto chips = [&] {
            return bar->speakerRow()->findChildren<QWidget*>("audioSpeakerChip");
        };
        const auto allWhole = [&] {
            if (chips().size() != 5) return false;
            for (QWidget* chip : chips())
                if (!chip->isVisible() || !wholeInside(chip, &w.app->window())) return false;
            return true;
        };
        (void)QTest::qWaitFor(allWhole, 3000);
        ASSERT_EQ(chips().size(), 5);
        for (QWidget* chip : chips()) {
            EXPECT_TRUE(chip->isVisible());
            EXPECT_TRUE(wholeInside(chip, &w.app->window()))
                << chip->findChild<QLabel*>()->text().toStdString();
            EXPECT_GE(chip->width(), chip->sizeHint().width());
            for (QWidget* other : chips())
                if (other != chip) {
                    EXPECT_FALSE(chip->geometry().intersects(other->geometry()));
                }
        }
        // The bar still fits the window with the speakers on more than one row.
        EXPECT_TRUE(wholeInside(bar, &w.app->window()));
        EXPECT_TRUE(bar->generateButton()->isVisible());
        EXPECT_TRUE(wholeInside(bar->generateButton(), &w.app->window()));
    }
}

// Types `text` into `field` as a keyboard layout delivers it: one key press per character,
// carrying that character (QTest::keyClicks keeps only Latin-1).
void typeText(QWidget* field, const QString& text) {
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            QTest::keyClick(field, Qt::Key_Return);
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        QApplication::sendEvent(field, &release);
    }
}

// A Turkish script that writes a name once in capitals ("IŞIL", whose small letters are
// "ışıl") has one speaker, with one chip and one voice.
TEST_F(AudioBarWindow, ATurkishNameInCapitalsIsOneSpeaker) {
    studio().setAudioMode("dialogue");
    QTest::mouseClick(bar->textField()->viewport(), Qt::LeftButton);
    typeText(bar->textField(), u"IŞIL: Merhaba!\nIşıl: Nasılsın?\nİpek: İyiyim.\nİPEK: Sağ ol."_qs);
    ASSERT_EQ(bar->textField()->toPlainText(),
              u"IŞIL: Merhaba!\nIşıl: Nasılsın?\nİpek: İyiyim.\nİPEK: Sağ ol."_qs);
    EXPECT_EQ(studio().dialogueSpeakers(), (QStringList{u"IŞIL"_qs, u"İpek"_qs}));
    const auto chips = [&] {
        return bar->speakerRow()->findChildren<QWidget*>("audioSpeakerChip");
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return chips().size() == 2; }, 3000));
    QStringList heads;
    for (QWidget* chip : chips()) heads.append(chip->findChild<QLabel*>()->text());
    heads.sort();
    EXPECT_EQ(heads, (QStringList{u"IŞIL:"_qs, u"İpek:"_qs}));
}

TEST_F(AudioBarWindow, ASampleThatIsNotAudioIsRefused) {
    // How long a picked sample's check may take to answer. The check itself is quick, but the
    // page makes its first sound player just after it shows, which holds the window's thread
    // for seconds on a loaded machine, and the answer lands only after it.
    constexpr int answerMs = 30000;
    QTemporaryDir picks;
    const QString fake = QDir(picks.path()).filePath("fake.wav");
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(fake, "PNG"));
    const QString real = test::writeSilentWav(QDir(picks.path()).filePath("voice.wav"), 0.5);
    QString next = fake;
    bar->setFilePicker([&](QWidget*, std::function<void(QString)> use) { use(next); });
    studio().setVoiceEngine("clone");
    QTest::mouseClick(bar->textField()->viewport(), Qt::LeftButton);
    QTest::keyClicks(bar->textField(), "Hello there.");
    const QString folder = *studio().projectFolder();

    QTest::mouseClick(bar->cloneReferenceButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return studio().status().has_value(); }, answerMs));
    EXPECT_EQ(studio().status(), "\"fake.wav\" isn't an audio file — pick a voice sample (WAV, "
                                 "MP3, M4A, AAC, FLAC, OGG or AIFF).");
    EXPECT_FALSE(studio().cloneRef());
    EXPECT_FALSE(bar->generateButton()->isEnabled());
    EXPECT_TRUE(QDir(folder).entryList({"ref_*"}).isEmpty());

    next = real;
    QTest::mouseClick(bar->cloneReferenceButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return studio().cloneRef().has_value(); }, answerMs));
    EXPECT_EQ(studio().cloneRefName(), "voice.wav");
    EXPECT_EQ(QDir(folder).entryList({"ref_*"}).size(), 1);
    EXPECT_TRUE(bar->generateButton()->isEnabled());

    // The Chatterbox voice button checks the same way.
    studio().setVoiceEngine("chatterbox");
    QTest::mouseClick(bar->chatterboxSetUpButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return studio().cbInstalled() && !studio().busy(); }, 30000));
    auto* voiceButton = [&]() -> AudioLinkButton* {
        for (AudioLinkButton* b : bar->findChildren<AudioLinkButton*>())
            if (b->isVisible() && b->text() == "Voice (optional)") return b;
        return nullptr;
    }();
    ASSERT_NE(voiceButton, nullptr);
    next = fake;
    studio().setStatus("…");
    QTest::mouseClick(voiceButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return studio().status() != "…"; }, answerMs));
    EXPECT_TRUE(studio().status()->startsWith("\"fake.wav\" isn't an audio file"));
    EXPECT_FALSE(studio().cbRef());
}

// Through the clone reference button: an MP4 video, with sound or without, is no voice
// sample (nothing is copied, Generate stays off); an M4A, a WAV and a sound-only .mp4 are, and
// none of their copies becomes a clip of the Video studio.
TEST_F(AudioBarWindow, AVoiceSampleMustBeSoundAlone) {
    constexpr int answerMs = 30000;  // as above
    test::ClipFixtures files;
    const QString notes = QDir(files.dir()).filePath("notes.m4a");
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Hello, this is text, not a voice.");
    }
    struct Case {
        QString path;
        std::optional<QString> copiedAs;  // the copy's extension; none: refused
    };
    const QList<Case> cases = {
        {files.soundOnly("voice.m4a", 1), "m4a"},
        {files.video("silent.mp4", 1, true), std::nullopt},
        {files.video("talk.mp4", 1), std::nullopt},
        {files.soundOnly("tone.mp4", 1), "m4a"},
        {test::writeSilentWav(QDir(files.dir()).filePath("voice.wav"), 0.5), "wav"},
        {notes, std::nullopt},
    };
    QString next;
    bar->setFilePicker([&](QWidget*, std::function<void(QString)> use) { use(next); });
    studio().setVoiceEngine("clone");
    QTest::mouseClick(bar->textField()->viewport(), Qt::LeftButton);
    QTest::keyClicks(bar->textField(), "Hello there.");
    const QString folder = *studio().projectFolder();
    for (const Case& c : cases) {
        const QString name = QFileInfo(c.path).fileName();
        SCOPED_TRACE(name.toStdString());
        ASSERT_FALSE(c.path.isEmpty());
        studio().clearCloneRef();
        studio().setStatus("…");
        const QStringList before = QDir(folder).entryList({"ref_*"});
        next = c.path;
        QTest::mouseClick(bar->cloneReferenceButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return studio().status() != "…" || studio().cloneRef().has_value(); }, answerMs));
        QStringList added = QDir(folder).entryList({"ref_*"});
        for (const QString& old : before) added.removeOne(old);
        if (!c.copiedAs) {
            EXPECT_EQ(studio().status().value_or(QString()).toStdString(),
                      ("\"" + name +
                       "\" isn't an audio file — pick a voice sample (WAV, MP3, M4A, AAC, FLAC, "
                       "OGG or AIFF).")
                          .toStdString());
            EXPECT_FALSE(studio().cloneRef());
            EXPECT_TRUE(added.isEmpty()) << added.join(", ").toStdString();
            EXPECT_FALSE(bar->generateButton()->isEnabled());
            continue;
        }
        EXPECT_EQ(studio().cloneRefName().toStdString(), name.toStdString());
        ASSERT_EQ(added.size(), 1);
        EXPECT_EQ(studio().cloneRef(), added.first());
        EXPECT_EQ(QFileInfo(added.first()).suffix().toStdString(), c.copiedAs->toStdString());
        EXPECT_TRUE(bar->generateButton()->isEnabled());
    }
    // The Video studio lists the project's .mp4 files as its clips: no voice sample among them.
    for (const QString& clip : VideoRules::list(folder))
        EXPECT_FALSE(QFileInfo(clip).fileName().startsWith("ref_")) << clip.toStdString();

    // A sample taken after a refused pick takes the refusal's line away with it.
    studio().clearCloneRef();
    next = notes;
    QTest::mouseClick(bar->cloneReferenceButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return studio().status().value_or(QString()).contains("isn't an audio file"); },
        answerMs));
    next = cases.first().path;
    QTest::mouseClick(bar->cloneReferenceButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return studio().cloneRef().has_value(); }, answerMs));
    EXPECT_EQ(studio().status(), std::nullopt);
}

// Records the area a widget paints.
struct PaintedArea : QObject {
    QRegion region;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

// The text field paints the placeholder of the tab just clicked, all of it: the editor alone
// repaints only its cursor's line, and only when a placeholder appears or goes, so the old
// tab's text stayed on screen.
TEST_F(AudioBarWindow, EachTabPaintsItsOwnPlaceholder) {
    for (const QSize size : {QSize(1920, 1080), QSize(1080, 720)}) {
        SCOPED_TRACE(size.width());
        w.app->window().resize(size);
        QPlainTextEdit* field = bar->textField();
        ASSERT_TRUE(field->toPlainText().isEmpty());
        studio().setAudioMode("speech");
        bar->settle();
        // The window has its final layout (the side panel opens a moment after the studio).
        QTest::qWait(300);
        PaintedArea painted;
        field->viewport()->installEventFilter(&painted);
        const QList<std::pair<int, QString>> tabs = {
            {3, "Describe the music…  upbeat corporate, lofi hip hop study beats, cinematic "
                "trailer, warm acoustic"},
            {2, "Describe a sound…  birds chirping, rain on a window, ocean waves, city traffic"},
            {1, "Anna: Hey, did you see the new launch?\nBen: Yes! It looks amazing.\n(one line "
                "per turn — Name: text)"},
            {0, "Type the script…  (each sentence becomes its own clip when enabled)"},
            {3, "Describe the music…  upbeat corporate, lofi hip hop study beats, cinematic "
                "trailer, warm acoustic"},
        };
        for (const auto& [index, placeholder] : tabs) {
            SCOPED_TRACE(index);
            QCoreApplication::processEvents();
            painted.region = QRegion();
            QTest::mouseClick(bar->modeTabs(), Qt::LeftButton, {},
                              bar->modeTabs()->segmentRects()[index].center().toPoint());
            EXPECT_EQ(field->placeholderText(), placeholder);
            QTest::qWait(100);
            const QRect whole = field->viewport()->rect();
            EXPECT_EQ(painted.region.intersected(whole), QRegion(whole))
                << "the field left part of an earlier tab's placeholder on screen";
        }
        field->viewport()->removeEventFilter(&painted);
    }
}

// Every mode's placeholder shows whole in the script field: the dialogue's three example lines
// were cut at the third, "(one line per turn — Name: text)", which tells how a turn is written.
// The field keeps its height once the first letter replaces the placeholder.
TEST_F(AudioBarWindow, EveryModeShowsItsWholePlaceholder) {
    QPlainTextEdit* field = bar->textField();
    ASSERT_TRUE(field->toPlainText().isEmpty());
    const auto placeholderFits = [field] {
        QWidget* viewport = field->viewport();
        const int margin = int(field->document()->documentMargin());
        const QRect text = QFontMetrics(viewport->font())
                               .boundingRect(QRect(0, 0, viewport->width() - margin, 100000),
                                             Qt::AlignTop | Qt::TextWordWrap,
                                             field->placeholderText());
        return margin + text.height() <= viewport->height();
    };
    for (const QSize size : {QSize(1080, 720), QSize(1920, 1080)}) {
        for (const bool leftPanel : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 wide, left panel %2")
                             .arg(size.width())
                             .arg(leftPanel ? "shown" : "hidden")
                             .toStdString());
            w.app->window().resize(size);
            w.state().workspace().setShowLeftPanel(leftPanel);
            for (int index : {1, 0, 2, 3}) {
                SCOPED_TRACE(index);
                QTest::mouseClick(bar->modeTabs(), Qt::LeftButton, {},
                                  bar->modeTabs()->segmentRects()[index].center().toPoint());
                (void)QTest::qWaitFor(placeholderFits, 1000);
                EXPECT_TRUE(placeholderFits())
                    << "the field cut off the end of \""
                    << field->placeholderText().toStdString() << "\"";
                EXPECT_TRUE(wholeInside(bar, &w.app->window()));
                EXPECT_TRUE(wholeInside(bar->generateButton(), &w.app->window()));
            }
        }
    }
    // Dialogue, the tallest placeholder: typing does not make the field jump.
    QTest::mouseClick(bar->modeTabs(), Qt::LeftButton, {},
                      bar->modeTabs()->segmentRects()[1].center().toPoint());
    ASSERT_EQ(studio().audioMode(), "dialogue");
    QTest::qWait(100);
    const int before = field->height();
    QTest::mouseClick(field->viewport(), Qt::LeftButton);
    QTest::keyClicks(field, "Anna: Hi");
    QTest::qWait(100);
    EXPECT_EQ(field->height(), before);
}

// Tab in the script moves on to the next control: a tab character would be read aloud.
TEST_F(AudioBarWindow, TabInTheScriptMovesOnAndTypesNothing) {
    w.app->window().show();
    QApplication::setActiveWindow(&w.app->window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.app->window()));
    QPlainTextEdit* field = bar->textField();
    QTest::mouseClick(field->viewport(), Qt::LeftButton);
    QTest::keyClicks(field, "Hello");
    ASSERT_TRUE(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(field->toPlainText(), "Hello");
    EXPECT_FALSE(field->hasFocus());
}

// An ElevenLabs key saved in Preferences while the studio shows ElevenLabs: the account's
// voices are listed at once and Generate speaks with the first. Wherever Generate waits, the
// voice menu's place says why (a key to add, the voices loading), never a grey button alone.
// A key saved again lists the voices again: they are that key's account's.
TEST_F(AudioBarWindow, AnElevenLabsKeySavedInPreferencesListsItsVoices) {
    chooseEngine("elevenlabs");
    QTest::mouseClick(bar->textField()->viewport(), Qt::LeftButton);
    QTest::keyClicks(bar->textField(), "Hello there.");
    ASSERT_TRUE(bar->elevenLabsNote()->isVisible());
    EXPECT_EQ(bar->elevenLabsNote()->text(), "Add an ElevenLabs key in Preferences");
    EXPECT_FALSE(bar->elevenLabsVoiceMenu()->isVisible());
    EXPECT_FALSE(bar->generateButton()->isEnabled());

    // What the bar shows after each change of the studio.
    QStringList notes;
    int unexplained = 0;
    int loads = 0;
    const QMetaObject::Connection watch =
        QObject::connect(&studio(), &AudioStudio::changed, bar, [&] {
            const bool note = bar->elevenLabsNote()->isVisible();
            if (note && (notes.isEmpty() || notes.last() != bar->elevenLabsNote()->text()))
                notes.append(bar->elevenLabsNote()->text());
            if (!note && !bar->generateButton()->isEnabled() && !studio().busy()) ++unexplained;
            if (studio().loadingVoices()) ++loads;
        });
    const auto unwatch = qScopeGuard([&] { QObject::disconnect(watch); });
    test::saveCloudKeys(w, QString(), "el-key-1");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return bar->elevenLabsVoiceMenu()->isVisible() && bar->generateButton()->isEnabled();
        },
        5000));
    EXPECT_EQ(bar->elevenLabsVoiceMenu()->current(), "21m00Tcm4TlvDq8ikWAM");
    EXPECT_FALSE(bar->elevenLabsNote()->isVisible());
    EXPECT_TRUE(notes.contains("Loading ElevenLabs voices…")) << notes.join(" | ").toStdString();
    EXPECT_EQ(unexplained, 0);

    QTest::mouseClick(bar->generateButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !studio().busy(); }, 60000));
    EXPECT_EQ(studio().status(), "✓ Audio ready");

    // Another key for the same service: the flag the engine reports stays as it was.
    loads = 0;
    test::saveCloudKeys(w, QString(), "el-key-2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads > 0 && !studio().loadingVoices(); }, 5000));
    EXPECT_TRUE(bar->generateButton()->isEnabled());
    EXPECT_EQ(unexplained, 0);
}

// The voices cannot be listed (the engine holds the key but has stopped): the voice menu's
// place says so, with the engine's reason, and Generate stays off. Other engines are not told.
TEST_F(AudioBarWindow, ElevenLabsVoicesThatCannotBeListedAreSaidSo) {
    test::saveCloudKeys(w, QString(), "el-key");
    // Saving the key may have listed the voices already; once the engine is gone, leaving the
    // studio forgets them and coming back asks again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !studio().loadingVoices(); }, 30000));
    w.engine.stop();
    w.state().workspace().setAppMode(AppMode::photo);
    ASSERT_TRUE(test::waitForStudio(w.view()));
    w.state().workspace().setAppMode(AppMode::audio);
    ASSERT_TRUE(test::waitForStudio(w.view()));
    audio = w.view().findChild<AudioView*>();
    ASSERT_NE(audio, nullptr);
    bar = audio->bar();
    chooseEngine("elevenlabs");
    QTest::mouseClick(bar->textField()->viewport(), Qt::LeftButton);
    QTest::keyClicks(bar->textField(), "Hello there.");
    ASSERT_TRUE(bar->elevenLabsNote()->isVisible());
    EXPECT_TRUE(bar->elevenLabsNote()->text().startsWith("Couldn't load the ElevenLabs voices: "))
        << bar->elevenLabsNote()->text().toStdString();
    EXPECT_GT(bar->elevenLabsNote()->text().size(),
              QString("Couldn't load the ElevenLabs voices: ").size());
    EXPECT_FALSE(bar->elevenLabsVoiceMenu()->isVisible());
    EXPECT_FALSE(bar->generateButton()->isEnabled());

    chooseEngine("local");
    EXPECT_FALSE(bar->elevenLabsNote()->isVisible());
    EXPECT_TRUE(bar->generateButton()->isEnabled());
}

}  // namespace
}  // namespace kelmora
