// The sketch editor on screen, driven with the mouse and keyboard: drawing on the pad, the
// tools' states, erasing, what Refine hands to the host, and how the result pane follows the
// host's busy flag and result.
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "app/canvas/SketchState.h"
#include "app/design/GlassTabs.h"
#include "app/design/LocalImage.h"
#include "app/design/Popover.h"
#include "app/design/Theme.h"
#include "app/sketch/SketchButtons.h"
#include "app/sketch/SketchCanvas.h"
#include "app/sketch/SketchPad.h"
#include "app/sketch/SketchResultPane.h"
#include "app/sketch/SketchRules.h"
#include "app/sketch/SketchSlider.h"
#include "app/sketch/SketchStylePicker.h"

using namespace kelmora;

namespace {

// The arguments of one onRefine call, kept so a test can check them after the click.
struct Refined {
    QString file;
    QString prompt;
    double creativity = 0;
    bool fast = false;
};

// Builds a real SketchCanvas, shown at 1400×900, with callbacks that only record: each Refine is
// appended to `refined`, and the other two callbacks bump their counters.
struct Editor {
    QList<Refined> refined;
    int sentToCanvas = 0;
    int exited = 0;
    std::unique_ptr<SketchCanvas> canvas;

    Editor() {
        // qApp is shared by every test in the process, so the theme is applied only for the first
        // Editor.
        static bool look = false;
        if (!look) {
            look = true;
            Theme::apply(*qApp);
        }
        SketchCanvas::Callbacks callbacks;
        callbacks.onRefine = [this](const QString& file, const QString& prompt, double c,
                                    bool fast) {
            refined.append({file, prompt, c, fast});
        };
        callbacks.onSendToCanvas = [this] { ++sentToCanvas; };
        callbacks.onExit = [this] { ++exited; };
        canvas = std::make_unique<SketchCanvas>(std::move(callbacks));
        canvas->resize(1400, 900);
        canvas->show();
        QCoreApplication::processEvents();
    }
    // Each onRefine call names a PNG that the canvas wrote; deleting them here keeps runs from
    // piling files in the temp folder.
    ~Editor() {
        for (const Refined& r : refined) QFile::remove(r.file);
    }

    SketchPad* pad() const { return canvas->pad(); }
    SketchState& sketch() const { return canvas->sketch(); }
    // A point of the pad's square, given as fractions of it.
    QPoint on(double x, double y) const {
        // Turns fractions into pad pixels. With a square at (100, 50) and side 800, on(0.5, 0.25)
        // gives (100 + 400, 50 + 200) = (500, 250).
        const QRectF sq = pad()->square();
        return (sq.topLeft() + QPointF(x * sq.width(), y * sq.height())).toPoint();
    }
    // A drag with the mouse through points of the square; `release` false leaves it going.
    void draw(std::initializer_list<QPointF> fractions, bool release = true) {
        QList<QPoint> points;
        for (const QPointF& f : fractions) points.append(on(f.x(), f.y()));
        QTest::mousePress(pad(), Qt::LeftButton, {}, points.first());
        for (qsizetype i = 1; i < points.size(); ++i) QTest::mouseMove(pad(), points[i]);
        if (release) QTest::mouseRelease(pad(), Qt::LeftButton, {}, points.last());
    }
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // What the pad shows at a point of its square.
    QRgb padPixel(double x, double y) const {
        // Forcing the alpha byte to 0xff lets the grabbed pixel match QColor::rgb(), whose alpha
        // is always opaque.
        return pad()->grab().toImage().pixel(on(x, y)) | 0xff000000;
    }
};

}  // namespace

// Pins the defaults a fresh editor shows: brush 0.045, creativity 0.72, the first style, the slow
// speed, drawing mode, and every stroke-dependent button disabled.
TEST(SketchCanvas, OpensEmptyWithItsStartingValues) {
    Editor e;
    EXPECT_TRUE(e.sketch().isEmpty());
    EXPECT_EQ(e.sketch().brush(), 0.045);
    EXPECT_FALSE(e.sketch().erasing());
    EXPECT_EQ(e.canvas->creativity(), 0.72);
    EXPECT_EQ(e.canvas->creativityLabel()->text(), "0.72");
    EXPECT_EQ(e.canvas->styleIndex(), 0);
    EXPECT_FALSE(e.canvas->fast());
    EXPECT_TRUE(e.canvas->prompt().isEmpty());
    EXPECT_EQ(e.canvas->promptField()->placeholderText(),
              "Describe what the sketch should become…");
    EXPECT_TRUE(e.canvas->drawButton()->active());
    EXPECT_FALSE(e.canvas->eraseButton()->active());
    EXPECT_FALSE(e.canvas->undoButton()->isEnabled());
    EXPECT_FALSE(e.canvas->clearButton()->isEnabled());
    EXPECT_FALSE(e.canvas->refineButton()->isEnabled());
    EXPECT_EQ(e.canvas->padBG(), SketchRules::padBG());
    EXPECT_EQ(e.canvas->renderSide(), 1024);
    // The pad is square, its colour is the pad colour, and the hint is on it.
    EXPECT_EQ(e.pad()->square().width(), e.pad()->square().height());
    EXPECT_GT(e.pad()->square().width(), 300);
    EXPECT_EQ(e.padPixel(0.1, 0.1), SketchRules::padBG().rgb());
}

// While the button is held, the stroke lives in current() and is already painted. Clear is enabled
// because the pad is not empty, but Undo stays off until the stroke is committed on release.
TEST(SketchCanvas, ADragWithTheMouseBecomesAStroke) {
    Editor e;
    e.draw({{0.2, 0.3}, {0.5, 0.3}, {0.8, 0.6}}, false);
    // Still drawing: shown, not committed; the pad already counts as not empty.
    ASSERT_TRUE(e.sketch().current());
    EXPECT_TRUE(e.sketch().strokes().isEmpty());
    EXPECT_FALSE(e.sketch().isEmpty());
    EXPECT_TRUE(e.canvas->clearButton()->isEnabled());
    EXPECT_FALSE(e.canvas->undoButton()->isEnabled());
    EXPECT_EQ(e.padPixel(0.35, 0.3), SketchState::defaultColor().rgb());

    QTest::mouseRelease(e.pad(), Qt::LeftButton, {}, e.on(0.8, 0.6));
    ASSERT_EQ(e.sketch().strokes().size(), 1);
    EXPECT_FALSE(e.sketch().current());
    const SketchStroke s = e.sketch().strokes().first();
    ASSERT_EQ(s.points.size(), 3);
    EXPECT_NEAR(s.points[0].x(), 0.2, 0.01);
    EXPECT_NEAR(s.points[2].y(), 0.6, 0.01);
    EXPECT_EQ(s.width, 0.045);
    EXPECT_TRUE(e.canvas->undoButton()->isEnabled());
    EXPECT_TRUE(e.canvas->refineButton()->isEnabled());
    EXPECT_EQ(e.padPixel(0.35, 0.3), SketchState::defaultColor().rgb());

    // A press outside the square (the pad is wider than tall here) draws nothing.
    e.pad()->resize(e.pad()->width() + 200, e.pad()->height());
    QTest::mouseClick(e.pad(), Qt::LeftButton, {}, QPoint(5, e.pad()->height() / 2));
    EXPECT_EQ(e.sketch().strokes().size(), 1);
}

TEST(SketchCanvas, ErasingPaintsThePadColourAndUndoAndClearFollowTheStrokes) {
    Editor e;
    e.draw({{0.1, 0.5}, {0.9, 0.5}});
    Editor::click(e.canvas->eraseButton());
    EXPECT_TRUE(e.sketch().erasing());
    EXPECT_TRUE(e.canvas->eraseButton()->active());
    EXPECT_FALSE(e.canvas->drawButton()->active());
    e.draw({{0.5, 0.3}, {0.5, 0.7}});
    ASSERT_EQ(e.sketch().strokes().size(), 2);
    // The eraser adds no special kind of stroke; it records an ordinary stroke in the pad colour,
    // which is why Undo can remove it.
    EXPECT_EQ(e.sketch().strokes()[1].color, SketchRules::padBG());
    EXPECT_EQ(e.padPixel(0.5, 0.5), SketchRules::padBG().rgb());
    EXPECT_EQ(e.padPixel(0.3, 0.5), SketchState::defaultColor().rgb());

    // The erasing stroke is undone like any other.
    Editor::click(e.canvas->undoButton());
    EXPECT_EQ(e.sketch().strokes().size(), 1);
    EXPECT_EQ(e.padPixel(0.5, 0.5), SketchState::defaultColor().rgb());
    Editor::click(e.canvas->drawButton());
    EXPECT_FALSE(e.sketch().erasing());

    // Clear drops every stroke at once and turns off all three buttons that need strokes.
    Editor::click(e.canvas->clearButton());
    EXPECT_TRUE(e.sketch().isEmpty());
    EXPECT_FALSE(e.canvas->undoButton()->isEnabled());
    EXPECT_FALSE(e.canvas->clearButton()->isEnabled());
    EXPECT_FALSE(e.canvas->refineButton()->isEnabled());
    EXPECT_EQ(e.padPixel(0.3, 0.5), SketchRules::padBG().rgb());
}

TEST(SketchCanvas, TheBrushSliderAndColourSetTheNextStroke) {
    Editor e;
    SketchSlider* brush = e.canvas->brushSlider();
    // Vertical: the top is the largest brush, the bottom the smallest.
    QTest::mouseClick(brush, Qt::LeftButton, {}, QPoint(brush->width() / 2, 2));
    EXPECT_NEAR(e.sketch().brush(), SketchRules::maxBrush, 1e-9);
    QTest::mouseClick(brush, Qt::LeftButton, {}, QPoint(brush->width() / 2, brush->height() - 2));
    EXPECT_NEAR(e.sketch().brush(), SketchRules::minBrush, 1e-9);

    const QColor red(204, 26, 26);
    Editor::click(e.canvas->colorWell());
    ASSERT_TRUE(e.canvas->colorWell()->picker());
    // Changing the picker's colour is enough; the sketch colour follows at once, with no confirm
    // step.
    e.canvas->colorWell()->picker()->setCurrentColor(red);
    EXPECT_EQ(e.sketch().color(), red);
    e.draw({{0.5, 0.5}});
    EXPECT_EQ(e.sketch().strokes().first().color, red);
    EXPECT_NEAR(e.sketch().strokes().first().width, SketchRules::minBrush, 1e-9);
    e.canvas->colorWell()->picker()->close();
}

// Refine hands over three things: the pad rendered to a 1024 px PNG holding only committed
// strokes, the prompt trimmed with the chosen style's suffix appended, and the current creativity
// and speed. An empty pad or a busy host blocks it on the button, on Return and on a direct
// refine() call.
TEST(SketchCanvas, RefineHandsTheFileTheFinalPromptAndTheSettingsToTheHost) {
    Editor e;
    // Nothing drawn: neither the button nor Return does anything.
    QTest::keyClick(e.canvas->promptField(), Qt::Key_Return);
    EXPECT_TRUE(e.refined.isEmpty());

    e.draw({{0.2, 0.2}, {0.8, 0.8}});
    e.draw({{0.9, 0.1}}, false);  // a stroke still in progress
    QTest::keyClicks(e.canvas->promptField(), "  a red barn ");
    Editor::click(e.canvas->stylePicker());
    ASSERT_TRUE(e.canvas->stylePicker()->popover());
    auto* anime = e.canvas->stylePicker()->popover()->findChild<QWidget*>("styleRow-Anime");
    ASSERT_TRUE(anime);
    Editor::click(anime);
    EXPECT_EQ(e.canvas->styleIndex(), 4);
    EXPECT_FALSE(e.canvas->stylePicker()->popover());
    GlassTabs* speed = e.canvas->speedTabs();
    QTest::mouseClick(speed, Qt::LeftButton, {}, speed->segmentRects()[1].center().toPoint());
    EXPECT_TRUE(e.canvas->fast());

    Editor::click(e.canvas->refineButton());
    ASSERT_EQ(e.refined.size(), 1);
    const Refined r = e.refined.first();
    // "  a red barn " is trimmed to "a red barn", then Anime's suffix (index 4) is added after a
    // comma.
    EXPECT_EQ(r.prompt, "a red barn, anime style, cel shaded, clean lineart, studio quality");
    EXPECT_EQ(r.creativity, 0.72);
    EXPECT_TRUE(r.fast);
    const QImage png(r.file);
    ASSERT_EQ(png.size(), QSize(1024, 1024));
    // The centre pixel (512, 512) lies on the committed stroke drawn diagonally from (0.2, 0.2) to
    // (0.8, 0.8).
    EXPECT_EQ(png.pixel(512, 512) | 0xff000000, SketchState::defaultColor().rgb());
    // Only committed strokes: the one under the pointer is not in the file.
    EXPECT_EQ(png.pixel(int(0.9 * 1024), int(0.1 * 1024)) | 0xff000000, SketchRules::padBG().rgb());

    // Return in the prompt field refines too; while the host is busy nothing is handed over.
    QTest::mouseRelease(e.pad(), Qt::LeftButton, {}, e.on(0.9, 0.1));
    QTest::keyClick(e.canvas->promptField(), Qt::Key_Return);
    EXPECT_EQ(e.refined.size(), 2);
    e.canvas->setBusy(true);
    EXPECT_FALSE(e.canvas->refineButton()->isEnabled());
    QTest::keyClick(e.canvas->promptField(), Qt::Key_Return);
    // Calling refine() directly is refused as well, so the busy check covers more than the
    // button's disabled state.
    e.canvas->refine();
    EXPECT_EQ(e.refined.size(), 2);
}

// A click at the slider's right edge gives 0.95, the top of its range. The label rounds to two
// decimals, but the host receives the unrounded value, and an empty prompt becomes "a detailed,
// high quality image".
TEST(SketchCanvas, CreativityMovesUnroundedAndShowsTwoDecimals) {
    Editor e;
    e.draw({{0.5, 0.5}});
    SketchSlider* slider = e.canvas->creativitySlider();
    QTest::mouseClick(slider, Qt::LeftButton, {},
                      QPoint(slider->width() - 1, slider->height() / 2));
    EXPECT_NEAR(e.canvas->creativity(), 0.95, 1e-9);
    EXPECT_EQ(e.canvas->creativityLabel()->text(), "0.95");
    slider->setRealValue(0.6789);
    EXPECT_EQ(e.canvas->creativityLabel()->text(), "0.68");
    Editor::click(e.canvas->refineButton());
    ASSERT_EQ(e.refined.size(), 1);
    EXPECT_EQ(e.refined.first().creativity, 0.6789);
    EXPECT_EQ(e.refined.first().prompt, "a detailed, high quality image");
}

// The pane has three layers: the placeholder until a result exists, the busy layer while the host
// is busy, and the image with its Open button once the host is idle and has a result.
TEST(SketchCanvas, TheResultPaneFollowsBusyAndTheResult) {
    Editor e;
    SketchResultPane* pane = e.canvas->resultPane();
    auto* open = e.canvas->resultPane()->openButton();
    EXPECT_TRUE(pane->placeholder()->isVisible());
    EXPECT_FALSE(pane->busyLayer()->isVisible());
    EXPECT_FALSE(open->isVisible());

    e.canvas->setBusy(true);
    EXPECT_TRUE(pane->busyLayer()->isVisible());
    EXPECT_EQ(e.canvas->refineButton()->text(), "Refining…");
    EXPECT_FALSE(open->isVisible());

    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = QDir::temp().filePath("kelmora-sketch-result-test.png");
    image.save(path);
    // The URL is set while the pane is still busy. Only after busy clears does the pane show the
    // image and its Open button.
    e.canvas->setResultURL(path);
    e.canvas->setBusy(false);
    EXPECT_EQ(e.canvas->refineButton()->text(), "Refine");
    EXPECT_FALSE(pane->busyLayer()->isVisible());
    EXPECT_FALSE(pane->placeholder()->isVisible());
    EXPECT_TRUE(pane->image()->isVisible());
    EXPECT_EQ(pane->image()->path(), path);
    ASSERT_TRUE(open->isVisible());
    Editor::click(open);
    EXPECT_EQ(e.sentToCanvas, 1);

    // A later render dims the earlier result, which stays beneath.
    e.canvas->setBusy(true);
    EXPECT_TRUE(pane->image()->isVisible());
    EXPECT_FALSE(open->isVisible());

    Editor::click(e.canvas->exitButton());
    EXPECT_EQ(e.exited, 1);
    QFile::remove(path);
}
