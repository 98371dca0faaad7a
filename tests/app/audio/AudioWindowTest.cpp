// The audio studio in the real window on the stand-in engine: the workspace shows it, a spoken
// clip lands in the library and plays, a clip is deleted only after the confirmation, and a new
// visit starts with an empty script.

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/audio/AudioClipRow.h"
#include "app/audio/AudioGenerationBar.h"
#include "app/audio/AudioStudio.h"
#include "app/audio/AudioView.h"
#include "app/audio/AudioWidgets.h"
#include "app/design/SymbolButton.h"
#include "engine/core/EngineClient.h"
#include "kit/AppPaths.h"
#include "tests/app/window/WindowFixture.h"

namespace kelmora {
namespace {

using test::WindowFixture;

AudioView* openAudio(WindowFixture& w) {
    w.state().workspace().setShowHome(false);
    w.state().workspace().setAppMode(AppMode::audio);
    return w.view().findChild<AudioView*>();
}

TEST(AudioWindow, SpeakPlayAndDeleteAClip) {
    WindowFixture w;
    w.app->window().resize(1080, 720);
    w.app->window().show();
    w.context().engine().setOnline(true);
    // The engine writes into the studio's projects folder once it has been told it.
    QCoro::waitFor(w.app->tellEngineOutputRoot());
    AudioView* audio = openAudio(w);
    ASSERT_NE(audio, nullptr);
    ASSERT_TRUE(audio->isVisible());
    EXPECT_TRUE(audio->emptyState()->isVisible());
    // The empty state's hint wraps onto as many lines as it needs, none cut off.
    for (QLabel* label : audio->emptyState()->findChildren<QLabel*>()) {
        if (!label->wordWrap()) continue;
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        EXPECT_GT(label->height(), label->fontMetrics().height() * 3 / 2);
    }

    AudioGenerationBar* bar = audio->bar();
    QTest::mouseClick(bar->textField()->viewport(), Qt::LeftButton);
    QTest::keyClicks(bar->textField(), "Hello from the studio.");
    EXPECT_EQ(audio->studio().text(), "Hello from the studio.");
    ASSERT_TRUE(bar->generateButton()->isEnabled());
    QTest::mouseClick(bar->generateButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !audio->studio().busy(); }, 60000));
    EXPECT_EQ(audio->studio().status(), "✓ Audio ready");
    ASSERT_EQ(audio->rows().size(), 1);
    AudioClipRow* row = audio->rows().first();
    EXPECT_TRUE(row->isVisible());

    QTest::mouseClick(row->playButton(), Qt::LeftButton);
    EXPECT_EQ(audio->studio().player().playing(), row->fileName());
    EXPECT_EQ(row->playButton()->symbol(), "stop.circle.fill");
    QTest::mouseClick(row->playButton(), Qt::LeftButton);
    EXPECT_FALSE(audio->studio().player().playing());

    // Delete asks first; Cancel keeps the clip.
    const QString path = row->path();
    audio->confirmDelete(path);
    ASSERT_NE(audio->deleteConfirmation(), nullptr);
    EXPECT_EQ(audio->deleteConfirmation()->informativeText(),
              "\"" + row->fileName() + "\" will be permanently deleted.");
    for (QAbstractButton* b : audio->deleteConfirmation()->buttons())
        if (b->text() == "Cancel") QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(path));
    audio->confirmDelete(path);
    for (QAbstractButton* b : audio->deleteConfirmation()->buttons())
        if (b->text() == "Delete") QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(audio->rows().isEmpty());

    // Leaving and coming back: an empty script, a fresh listing, the settings kept.
    audio->studio().setAudioMode("sfx");
    audio->studio().setText("rain");
    w.state().workspace().setAppMode(AppMode::photo);
    w.state().workspace().setAppMode(AppMode::audio);
    EXPECT_TRUE(audio->studio().text().isEmpty());
    EXPECT_EQ(audio->studio().audioMode(), "sfx");
}

TEST(AudioWindow, BarKeepsItsControlsWholeAtTheSmallestWindow) {
    WindowFixture w;
    w.app->window().resize(1080, 720);
    w.app->window().show();
    w.state().workspace().setShowLeftPanel(true);
    AudioView* audio = openAudio(w);
    ASSERT_NE(audio, nullptr);
    AudioGenerationBar* bar = audio->bar();
    for (const char* engine : {"local", "clone", "chatterbox", "elevenlabs"}) {
        audio->studio().setVoiceEngine(engine);
        // The bar lays itself out again over a few posted layout passes.
        const auto overlapping = [&] {
            for (QWidget* a : bar->findChildren<QWidget*>())
                for (QWidget* b : bar->findChildren<QWidget*>())
                    if (a < b && a->isVisibleTo(bar) && b->isVisibleTo(bar) &&
                        a->parentWidget() == b->parentWidget() &&
                        a->geometry().intersects(b->geometry()))
                        return true;
            return false;
        };
        (void)QTest::qWaitFor([&] { return !overlapping(); }, 2000);
        // Every shown control of the bar is at least as wide as it asks to be, inside the bar.
        const QList<QWidget*> shown = [&] {
            QList<QWidget*> out;
            for (QWidget* child : bar->findChildren<QWidget*>())
                if (child->isVisibleTo(bar)) out.append(child);
            return out;
        }();
        for (QWidget* child : shown) {
            if (qobject_cast<QAbstractButton*>(child) == nullptr) continue;
            const QRect inBar(child->mapTo(bar, QPoint(0, 0)), child->size());
            EXPECT_TRUE(bar->rect().contains(inBar)) << engine << child->metaObject()->className();
            EXPECT_GE(child->width(), child->minimumSizeHint().width())
                << engine << child->metaObject()->className();
        }
        // No two controls side by side overlap.
        for (QWidget* a : shown) {
            for (QWidget* b : shown) {
                if (a >= b || a->parentWidget() != b->parentWidget()) continue;
                EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                    << engine << " " << a->metaObject()->className() << " "
                    << a->objectName().toStdString() << " / " << b->metaObject()->className()
                    << " " << b->objectName().toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace kelmora
