// The studio's window shows its first frame (its ground and menu bar) before it makes its content,
// then shows the rail and the home page at once in the frames that follow: nothing fades or
// glides in, and the screen settles on the picture of a window whose content was made before it
// was shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Icons.h"
#include "app/design/Spring.h"
#include "app/home/HomeView.h"
#include "app/rail/RailColumn.h"
#include "app/root/ContentView.h"
#include "app/shell/KelmoraApp.h"
#include "app/shell/StartPictures.h"
#include "app/shell/StudioWindow.h"
#include "app/window/LeftModule.h"
#include "tests/app/homepage/HomeFixture.h"

namespace kelmora {
namespace {

KelmoraApp::Options closedEngineOptions() {
    KelmoraApp::Options options;
    options.engineBase = QUrl(QStringLiteral("http://127.0.0.1:1"));
    options.version = QStringLiteral("0.1.0");
    return options;
}

// Whether any widget of `window` was painted, and whether the window had its content then.
class FirstPaintOf : public QObject {
public:
    explicit FirstPaintOf(StudioWindow* window) : m_window(window) {
        qApp->installEventFilter(this);
    }
    bool seen = false;
    bool contentMadeThen = false;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (!seen && event->type() == QEvent::Paint && object->isWidgetType() &&
            static_cast<QWidget*>(object)->window() == m_window) {
            seen = true;
            contentMadeThen = m_window->contentIfMade() != nullptr;
        }
        return false;
    }

private:
    StudioWindow* m_window;
};

// Whether `flag` was already set when a widget of `content` was first painted.
class ContentPaintOf : public QObject {
public:
    ContentPaintOf(QWidget* content, const bool& flag) : m_content(content), m_flag(flag) {
        qApp->installEventFilter(this);
    }
    bool seen = false;
    bool flagThen = false;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (!seen && event->type() == QEvent::Paint && object->isWidgetType() &&
            m_content->isAncestorOf(static_cast<QWidget*>(object))) {
            seen = true;
            flagThen = m_flag;
        }
        return false;
    }

private:
    QWidget* m_content;
    const bool& m_flag;
};

// The window's picture once it has stopped changing (the posters' decodes land late).
QImage settledPicture(QWidget* window) {
    QImage last = window->grab().toImage();
    for (int i = 0; i < 40; ++i) {
        QTest::qWait(100);
        QImage next = window->grab().toImage();
        if (next == last) return next;
        last = std::move(next);
    }
    return last;
}

QString focusName(QWidget* window) {
    QWidget* focus = window->focusWidget();
    return focus
               ? QString::fromLatin1(focus->metaObject()->className()) + u'/' + focus->objectName()
               : QString();
}

TEST(StudioWindowFirstFrame, TheContentFollowsTheFirstFrameAndSettlesOnTheSamePicture) {
    QSettings().setValue(QStringLiteral("didOnboardV1"), true);
    // A window whose content was asked for before it was shown (as tests and tools do).
    QImage before;
    QString focusBefore;
    {
        KelmoraApp app(closedEngineOptions());
        StudioWindow& window = app.window();
        window.contentView();
        window.resize(1080, 720);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        before = settledPicture(&window);
        focusBefore = focusName(&window);
        window.hide();
    }

    KelmoraApp app(closedEngineOptions());
    StudioWindow& window = app.window();
    EXPECT_EQ(window.contentIfMade(), nullptr) << "made with the window";
    bool startedUp = false;
    std::unique_ptr<ContentPaintOf> contentPaint;
    QObject::connect(&window, &StudioWindow::contentMade, &app, [&](ContentView& content) {
        QObject::connect(&content, &ContentView::firstShown, &app, [&] { startedUp = true; });
        contentPaint = std::make_unique<ContentPaintOf>(&content, startedUp);
    });
    FirstPaintOf firstPaint(&window);
    // At the smallest size (the test's screen is smaller than the window).
    window.resize(1080, 720);
    window.show();
    EXPECT_EQ(window.contentIfMade(), nullptr) << "made before the first frame";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.contentIfMade() != nullptr; }));
    EXPECT_TRUE(firstPaint.seen);
    EXPECT_FALSE(firstPaint.contentMadeThen) << "the first frame waited for the content";
    ContentView& content = *window.contentIfMade();
    EXPECT_TRUE(content.isVisible());
    EXPECT_EQ(window.centralWidget(), &content);
    EXPECT_EQ(&window.contentView(), &content) << "made once";
    // The window's start-up work (engine requests, the history's read) starts once the content's
    // first showing has been painted, not before that frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return contentPaint && contentPaint->seen; }));
    EXPECT_FALSE(contentPaint->flagThen) << "the start-up work started before the content's frame";
    ASSERT_TRUE(QTest::qWaitFor([&] { return startedUp; }))
        << "the window's start-up work never started";

    // The page and the rail are at rest from the content's first frame: no fade, no glide, no
    // bounce.
    auto* page = content.findChild<HomeView*>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isVisible());
    EXPECT_GT(test::pageShowing(page), 0.05) << "the page came in under a veil";
    auto* rail = qobject_cast<RailColumn*>(content.leftModule()->rail());
    ASSERT_NE(rail, nullptr);
    const auto springs = rail->findChildren<SpringAnimation*>();
    EXPECT_FALSE(springs.isEmpty());
    for (const SpringAnimation* spring : springs)
        EXPECT_FALSE(spring->isRunning())
            << "the rail's " << qPrintable(spring->parent()->objectName()) << " moves";

    const QImage after = settledPicture(&window);
    EXPECT_EQ(focusName(&window), focusBefore);
    ASSERT_EQ(after.size(), before.size());
    int differ = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) differ += after.pixel(x, y) != before.pixel(x, y);
    EXPECT_EQ(differ, 0) << "pixels differ from the window made with its content";
}

// Shows a studio window at the smallest size and waits until its content's first paint is done
// and the start's notes of its glass pictures are written.
// With `presented`, the window is shown as the studio shows it (filling the screen), right away
// unless `beforeFirstFrame` is given, which runs once it is asked to show, before its first
// frame.
void startAndSettle(KelmoraApp& app, bool presented = false,
                    const std::function<void()>& beforeFirstFrame = {}) {
    StudioWindow& window = app.window();
    bool startedUp = false;
    QObject::connect(&window, &StudioWindow::contentMade, &app, [&](ContentView& content) {
        QObject::connect(&content, &ContentView::firstShown, &app, [&] { startedUp = true; });
    });
    if (presented) {
        window.present();
    } else {
        window.resize(1080, 720);
        window.show();
    }
    if (beforeFirstFrame) beforeFirstFrame();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return startedUp; }, 20'000));
    StartPictures::waitForDone();
}

QByteArray notesOnDisk(const QString& path = StartPictures::notesPath()) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(StudioWindowFirstFrame, TheFirstScreensGlassIsNotedForTheNextStartWhichMakesItAhead) {
    QSettings().setValue(QStringLiteral("didOnboardV1"), true);
    QFile::remove(StartPictures::notesPath());
    QByteArray notes;
    QImage first;
    {
        KelmoraApp app(closedEngineOptions());
        startAndSettle(app);
        notes = notesOnDisk();
        ASSERT_FALSE(notes.isEmpty()) << "the first start kept no notes";
        first = settledPicture(&app.window());
        app.window().hide();
    }

    // The next start, with none of the pictures made (as a new process): the notes make them,
    // and the window paints every one of its glass pictures from what they made.
    Glass::dropPictures();
    KelmoraApp app(closedEngineOptions());
    startAndSettle(app);
    EXPECT_EQ(settledPicture(&app.window()), first) << "the pictures made ahead look otherwise";
    Glass::dropPictures();
    EXPECT_GT(Glass::makePicturesAhead(notes), 0);
    const quint64 made = Glass::picturesMade();
    app.window().grab();
    EXPECT_EQ(Glass::picturesMade(), made) << "the window painted glass its notes do not make";
}

// The symbols of the first screen are noted too; the next start draws their glyphs ahead, on
// the start's own thread, and its window shows the very same picture, whether a symbol's picture
// was drawn by the time its paint came or not.
TEST(StudioWindowFirstFrame, TheFirstScreensSymbolsAreNotedForTheNextStartWhichDrawsThemAhead) {
    QSettings().setValue(QStringLiteral("didOnboardV1"), true);
    QFile::remove(StartPictures::glyphNotesPath());
    QByteArray notes;
    QImage first;
    {
        KelmoraApp app(closedEngineOptions());
        startAndSettle(app);
        notes = notesOnDisk(StartPictures::glyphNotesPath());
        first = settledPicture(&app.window());
        app.window().hide();
    }
    Icons::dropGlyphs();
    // The rail's, the composer's and the quick-start tiles' symbols at least.
    EXPECT_GE(Icons::drawGlyphsAhead(notes), 10) << "the first start noted too few symbols";

    // Drawn ahead before the window paints: its symbols are laid from their pictures.
    {
        KelmoraApp app(closedEngineOptions());
        startAndSettle(app);
        EXPECT_EQ(settledPicture(&app.window()), first) << "the glyphs drawn ahead look otherwise";
        app.window().hide();
    }
    // Drawn by the start's own thread from its notes, while the window paints.
    Icons::dropGlyphs();
    KelmoraApp app(closedEngineOptions());
    startAndSettle(app);
    EXPECT_EQ(settledPicture(&app.window()), first);
    Icons::dropGlyphs();
}

// The last start's symbols are drawn from the window's first frame, before its content paints:
// the first frame has Qt's font lock to itself, and the content's first screen lays every symbol
// from its picture and lays out none itself.
TEST(StudioWindowFirstFrame, TheLastStartsSymbolsAreDrawnFromTheFirstFrameBeforeTheContentPaints) {
    QSettings().setValue(QStringLiteral("didOnboardV1"), true);
    QFile::remove(StartPictures::glyphNotesPath());
    QImage first;
    {
        KelmoraApp app(closedEngineOptions());
        startAndSettle(app, true);
        ASSERT_FALSE(notesOnDisk(StartPictures::glyphNotesPath()).isEmpty());
        first = settledPicture(&app.window());
        app.window().hide();
    }
    Icons::dropGlyphs();
    KelmoraApp app(closedEngineOptions());
    EXPECT_EQ(Icons::glyphsDrawnAhead(), 0);
    // The content is made after the window's first frame, before its own first paint.
    quint64 laidOut = 0;
    bool made = false;
    QObject::connect(&app.window(), &StudioWindow::contentMade, &app, [&] {
        made = true;
        StartPictures::waitForDone();
        EXPECT_GT(Icons::glyphsDrawnAhead(), 0) << "nothing drawn before the content's paint";
        laidOut = Icons::glyphsLaidOut();
    });
    startAndSettle(app, true, [&] {
        // Asked to show, not yet painted: the window's first paint has the font lock to itself.
        StartPictures::waitForDone();
        EXPECT_EQ(Icons::glyphsDrawnAhead(), 0) << "drawn before the window's first frame";
    });
    ASSERT_TRUE(made);
    EXPECT_EQ(Icons::glyphsLaidOut(), laidOut) << "the window laid out symbols of its first screen";
    EXPECT_EQ(settledPicture(&app.window()), first);
    Icons::dropGlyphs();
}

}  // namespace
}  // namespace kelmora
