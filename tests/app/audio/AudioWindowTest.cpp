// The audio studio in the real window on the stand-in engine: the workspace shows it, a spoken
// clip lands in the library and plays, a clip is deleted only after the confirmation, a new
// visit starts with an empty script, and a long library makes its rows only as they scroll into
// view.

#include <QApplication>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <algorithm>
#include <qcoro/qcorotask.h>

#include "SilentWav.h"
#include "app/audio/AudioClipRow.h"
#include "app/audio/AudioGenerationBar.h"
#include "app/audio/AudioStudio.h"
#include "app/audio/AudioView.h"
#include "app/audio/AudioWidgets.h"
#include "app/design/SymbolButton.h"
#include "app/window/LeftModule.h"
#include "app/window/LeftPanelHost.h"
#include "engine/core/EngineClient.h"
#include "kit/AppPaths.h"
#include "tests/app/window/WindowFixture.h"

namespace kelmora {
namespace {

using test::WindowFixture;

AudioView* openAudio(WindowFixture& w) {
    w.state().workspace().setShowHome(false);
    w.state().workspace().setAppMode(AppMode::audio);
    test::waitForStudio(w.view());
    return w.view().findChild<AudioView*>();
}

// Generate takes the keys with its click and turns off for the run: the keys go back to the
// text, never on to the next control, where the next Space would press it.
TEST(AudioWindow, ARunStartedByGenerateGivesTheKeysBackToTheText) {
    WindowFixture w;
    w.app->window().resize(1080, 720);
    w.app->window().show();
    w.app->window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.app->window()));
    w.context().engine().setOnline(true);
    QCoro::waitFor(w.app->tellEngineOutputRoot());
    AudioView* audio = openAudio(w);
    ASSERT_NE(audio, nullptr);
    AudioGenerationBar* bar = audio->bar();
    QTest::mouseClick(bar->textField()->viewport(), Qt::LeftButton);
    QTest::keyClicks(bar->textField(), "Hello from the studio.");
    ASSERT_TRUE(bar->generateButton()->isEnabled());
    QTest::mouseClick(bar->generateButton(), Qt::LeftButton);
    ASSERT_TRUE(audio->studio().busy());
    EXPECT_EQ(QApplication::focusWidget(), bar->textField());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !audio->studio().busy(); }, 60000));
    EXPECT_EQ(QApplication::focusWidget(), bar->textField());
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

// The made rows cover the whole view, each at its clip's place, and none lies far outside it.
void expectRowsFollowTheView(AudioView* audio, QScrollArea* scroll, const QStringList& newestFirst,
                             int* lowestIndex) {
    const int pitch = AudioClipRow::rowHeight + 8;
    const int top = scroll->verticalScrollBar()->value();
    const int bottom = top + scroll->viewport()->height();
    QList<int> indexes;
    for (AudioClipRow* row : audio->rows()) {
        const int index = (row->y() - 8) / pitch;
        EXPECT_EQ(row->y(), 8 + index * pitch);
        ASSERT_LT(index, newestFirst.size());
        EXPECT_EQ(row->fileName().toStdString(), newestFirst[index].toStdString()) << index;
        indexes.append(index);
    }
    // rows() is in list order.
    EXPECT_TRUE(std::is_sorted(indexes.begin(), indexes.end()));
    const int firstInView = std::max(0, (top - 8) / pitch);
    const int lastInView = std::min(int(newestFirst.size()) - 1, (bottom - 8) / pitch);
    for (int i = firstInView; i <= lastInView; ++i) EXPECT_TRUE(indexes.contains(i)) << i;
    *lowestIndex = indexes.isEmpty() ? -1 : indexes.last();
}

TEST(AudioWindow, LongLibraryMakesRowsAsTheyScrollIntoView) {
    WindowFixture w;
    w.app->window().resize(1080, 720);
    w.app->window().show();
    AudioView* audio = openAudio(w);
    ASSERT_NE(audio, nullptr);
    const QString folder = *audio->studio().projectFolder();
    QDir().mkpath(folder);
    const QByteArray wav = test::silentWav(0.2);
    const QDateTime start = QDateTime::currentDateTime().addDays(-1);
    QStringList newestFirst;
    for (int i = 0; i < 200; ++i) {
        const QString name = QStringLiteral("tts_%1.wav").arg(i, 3, 10, QLatin1Char('0'));
        QFile f(QDir(folder).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(wav);
        f.flush();
        ASSERT_TRUE(f.setFileTime(start.addSecs(i * 60), QFileDevice::FileModificationTime));
        newestFirst.prepend(name);
    }
    audio->studio().reload();
    ASSERT_EQ(audio->studio().audios().size(), 200);
    auto* scroll = audio->findChild<QScrollArea*>("audioLibrary");
    ASSERT_NE(scroll, nullptr);
    ASSERT_TRUE(scroll->isVisible());

    // Only the rows in view and a few beyond it are made.
    const int pitch = AudioClipRow::rowHeight + 8;
    const int fit = scroll->viewport()->height() / pitch + 1;
    ASSERT_GT(fit, 1);
    EXPECT_GE(audio->rows().size(), fit);
    EXPECT_LE(audio->rows().size(), fit + 4);
    int lowest = -1;
    expectRowsFollowTheView(audio, scroll, newestFirst, &lowest);
    // The list keeps the whole library's height, so the scroll bar tells its length.
    EXPECT_EQ(scroll->widget()->height(), 16 + 200 * pitch - 8);

    // Wheel notches down the list make the next rows.
    QWidget* viewport = scroll->viewport();
    const QPoint at = viewport->rect().center();
    for (int notch = 0; notch < 12; ++notch) {
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }
    ASSERT_GT(scroll->verticalScrollBar()->value(), 2 * scroll->viewport()->height());
    const int before = lowest;
    expectRowsFollowTheView(audio, scroll, newestFirst, &lowest);
    EXPECT_GT(lowest, before);
    EXPECT_LT(audio->rows().size(), 60);

    // A row made on scrolling plays its clip and deletes it.
    AudioClipRow* row = audio->rows().last();
    QTest::mouseClick(row->playButton(), Qt::LeftButton);
    EXPECT_EQ(audio->studio().player().playing(), row->fileName());
    EXPECT_EQ(row->playButton()->symbol(), "stop.circle.fill");
    const QString path = row->path();
    audio->confirmDelete(path);
    ASSERT_NE(audio->deleteConfirmation(), nullptr);
    for (QAbstractButton* b : audio->deleteConfirmation()->buttons())
        if (b->text() == "Delete") QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(audio->studio().player().playing());
    newestFirst.removeAll(QFileInfo(path).fileName());
    ASSERT_EQ(audio->studio().audios().size(), 199);
    expectRowsFollowTheView(audio, scroll, newestFirst, &lowest);
    EXPECT_LT(audio->rows().size(), 30);
}

TEST(AudioWindow, BarKeepsItsControlsWholeAtTheSmallestWindow) {
    WindowFixture w;
    w.app->window().resize(1080, 720);
    w.app->window().show();
    w.state().workspace().setShowLeftPanel(true);
    AudioView* audio = openAudio(w);
    ASSERT_NE(audio, nullptr);
    AudioGenerationBar* bar = audio->bar();
    // The bar is measured as the window shows it once still: the panel column's slide, which
    // narrows the workspace step by step, at its end, and every layout pass posted since done.
    LeftPanelHost* host = w.view().leftModule()->panelHost();
    const auto settle = [&] {
        host->settle();
        for (int pass = 0; pass < 4; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    };
    for (const char* engine : {"local", "clone", "chatterbox", "elevenlabs"}) {
        audio->studio().setVoiceEngine(engine);
        settle();
        ASSERT_FALSE(host->isAnimating());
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
