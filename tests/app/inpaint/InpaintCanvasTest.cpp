// The inpaint editor on screen, driven with the mouse and keyboard: painting and erasing on the
// image, that the tint shown is the area the mask file marks, the tools' and buttons' states,
// what the presses hand to the host, auto-select's overlay, and the result pane.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "Coro.h"
#include "SyntheticImages.h"
#include "TestEnv.h"
#include "app/canvas/SketchState.h"
#include "app/design/LocalImage.h"
#include "app/design/Theme.h"
#include "app/inpaint/InpaintButtons.h"
#include "app/inpaint/InpaintCanvas.h"
#include "app/inpaint/InpaintResultPane.h"
#include "app/inpaint/InpaintRules.h"
#include "app/inpaint/InpaintSession.h"
#include "app/inpaint/MaskPaintLayer.h"
#include "app/inpaint/MaskRaster.h"
#include "app/inpaint/SubjectMaskOverlay.h"
#include "app/sketch/SketchButtons.h"
#include "app/sketch/SketchSlider.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

struct AppliedEdit {
    QString mask;
    QString prompt;
    double strength = 0;
};

struct Editor {
    QTemporaryDir dir;
    QString imagePath;
    QList<AppliedEdit> applied;
    QList<QPair<QString, QString>> expanded;
    int sentToCanvas = 0;
    int exited = 0;
    std::unique_ptr<InpaintCanvas> canvas;

    explicit Editor(QSize image = {640, 480}) {
        static bool look = false;
        if (!look) {
            look = true;
            Theme::apply(*qApp);
        }
        imagePath = dir.filePath("photo.png");
        synthetic::discsOnTexture(image.width(), image.height(),
                                  {{{image.width() / 2.0, image.height() / 2.0},
                                    image.height() / 4.0,
                                    QColor(200, 60, 60)}})
            .save(imagePath);
        InpaintCanvas::Callbacks callbacks;
        callbacks.onApply = [this](const QString& mask, const QString& prompt, double s) {
            applied.append({mask, prompt, s});
        };
        callbacks.onOutpaint = [this](const QString& side, const QString& prompt) {
            expanded.append({side, prompt});
        };
        callbacks.onSendToCanvas = [this] { ++sentToCanvas; };
        callbacks.onExit = [this] { ++exited; };
        canvas = std::make_unique<InpaintCanvas>(std::move(callbacks));
        canvas->session().setTempFolder(dir.path());
        canvas->setImage(imagePath, QSizeF(image));
        canvas->resize(1400, 900);
        canvas->show();
        QCoreApplication::processEvents();
    }

    MaskPaintLayer* layer() const { return canvas->maskLayer(); }
    SketchState& mask() const { return canvas->session().mask(); }
    QPoint on(double x, double y) const {
        return QPointF(x * layer()->width(), y * layer()->height()).toPoint();
    }
    void paint(std::initializer_list<QPointF> fractions, bool release = true) {
        QList<QPoint> points;
        for (const QPointF& f : fractions) points.append(on(f.x(), f.y()));
        QTest::mousePress(layer(), Qt::LeftButton, {}, points.first());
        for (qsizetype i = 1; i < points.size(); ++i) QTest::mouseMove(layer(), points[i]);
        if (release) QTest::mouseRelease(layer(), Qt::LeftButton, {}, points.last());
    }
    static void click(QWidget* w) {
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
};

}  // namespace

TEST(InpaintCanvas, OpensWithItsStartingLook) {
    Editor e;
    EXPECT_EQ(e.canvas->promptField()->placeholderText(),
              "Describe what should fill the painted area… (or just press Erase)");
    EXPECT_TRUE(e.canvas->brushButton()->active());
    EXPECT_FALSE(e.canvas->eraseToolButton()->active());
    EXPECT_FALSE(e.canvas->autoSelectButton()->active());
    EXPECT_EQ(e.canvas->autoSelectButton()->symbol(), "wand.and.stars.inverse");
    EXPECT_EQ(e.canvas->autoSelectButton()->toolTip(), "Auto-select subject");
    EXPECT_FALSE(e.canvas->undoButton()->isEnabled());
    EXPECT_FALSE(e.canvas->clearButton()->isEnabled());
    EXPECT_FALSE(e.canvas->eraseButton()->isEnabled());
    EXPECT_FALSE(e.canvas->generateButton()->isEnabled());
    EXPECT_EQ(e.canvas->eraseButton()->text(), "Erase");
    EXPECT_EQ(e.canvas->generateButton()->text(), "Generate");
    EXPECT_EQ(e.canvas->eraseButton()->toolTip(),
              "Remove the painted object — content-aware fill, no prompt needed");
    EXPECT_EQ(e.canvas->strengthLabel()->text(), "0.90");
    EXPECT_DOUBLE_EQ(e.canvas->brushSlider()->realValue(), 0.045);
    for (const QString& side : InpaintRules::sides) {
        ASSERT_TRUE(e.canvas->expandButton(side));
        EXPECT_TRUE(e.canvas->expandButton(side)->isEnabled());
        EXPECT_EQ(e.canvas->expandButton(side)->toolTip(), "Expand " + side);
    }
    // The paint area has the image's shape; the result area is the same size beside it.
    const QRect area = e.canvas->imageArea()->geometry();
    EXPECT_NEAR(double(area.width()) / area.height(), 640.0 / 480.0, 0.01);
    EXPECT_EQ(e.layer()->size(), area.size());
    EXPECT_EQ(e.canvas->resultPane()->size(), area.size());
    EXPECT_TRUE(e.canvas->resultPane()->placeholder()->isVisible());
    EXPECT_FALSE(e.canvas->resultPane()->openButton()->isVisible());
}

TEST(InpaintCanvas, PaintingAndErasingWithTheMouseShowWhatTheMaskFileMarks) {
    Editor e;
    e.paint({{0.2, 0.5}, {0.5, 0.45}, {0.8, 0.5}});
    e.paint({{0.5, 0.2}, {0.5, 0.8}});
    Editor::click(e.canvas->eraseToolButton());
    EXPECT_TRUE(e.canvas->eraseToolButton()->active());
    e.paint({{0.3, 0.3}, {0.35, 0.7}});
    // A click without movement: a dot.
    Editor::click(e.canvas->brushButton());
    QTest::mouseClick(e.layer(), Qt::LeftButton, {}, e.on(0.8, 0.2));
    // A stroke still under the pointer shows, but is not part of the file.
    e.paint({{0.1, 0.9}, {0.3, 0.9}}, false);
    ASSERT_EQ(e.mask().strokes().size(), 4);
    EXPECT_EQ(e.mask().strokes()[2].color, QColor(Qt::black));
    EXPECT_EQ(e.mask().strokes()[3].points.size(), 1);

    const QImage tint = e.layer()->tint();
    ASSERT_EQ(tint.size(), e.layer()->size());
    QTest::mouseRelease(e.layer(), Qt::LeftButton, {}, e.on(0.3, 0.9));
    // The committed strokes at the layer's own size, as the engine's file would have them.
    SketchState committed;
    QList<SketchStroke> withoutLast = e.mask().strokes();
    withoutLast.removeLast();
    committed.setStrokes(withoutLast);
    const QImage file = renderMask(committed, QSizeF(tint.size()));
    const QImage inProgressOnly = [&] {
        SketchState last;
        last.setStrokes({e.mask().strokes().last()});
        return renderMask(last, QSizeF(tint.size()));
    }();
    int marked = 0;
    for (int y = 0; y < tint.height(); ++y)
        for (int x = 0; x < tint.width(); ++x) {
            const int v = qGray(file.pixel(x, y));
            const int alpha = qAlpha(tint.pixel(x, y));
            if (qGray(inProgressOnly.pixel(x, y)) > 0) continue;
            // Wholly marked: tinted at 55 % at least (deeper where strokes cross); wholly
            // unmarked: no tint at all. Edge pixels are partly both.
            if (v == 255) {
                ++marked;
                ASSERT_GE(alpha, int(0.55 * 255) - 1) << x << "," << y;
            } else if (v == 0) {
                ASSERT_EQ(alpha, 0) << x << "," << y;
            }
        }
    EXPECT_GT(marked, 1000);
    // Under the eraser the image shows again; the dot is tinted; where strokes cross, deeper.
    EXPECT_EQ(qAlpha(tint.pixel(e.on(0.32, 0.47))), 0);
    EXPECT_GT(qAlpha(tint.pixel(e.on(0.8, 0.2))), 130);
    EXPECT_GT(qAlpha(tint.pixel(e.on(0.5, 0.46))), qAlpha(tint.pixel(e.on(0.65, 0.47))));
    // What the screen shows over the image is the accent.
    const QImage shot = e.layer()->grab().toImage();
    const QRgb shown = shot.pixel(e.on(0.65, 0.47));
    EXPECT_GT(qBlue(shown), qGreen(shown));
}

TEST(InpaintCanvas, ButtonsFollowTheMaskThePromptAndTheHostsBusyFlag) {
    Editor e;
    e.paint({{0.4, 0.4}, {0.6, 0.6}});
    EXPECT_TRUE(e.canvas->eraseButton()->isEnabled());
    EXPECT_FALSE(e.canvas->generateButton()->isEnabled());
    EXPECT_TRUE(e.canvas->undoButton()->isEnabled());
    EXPECT_TRUE(e.canvas->clearButton()->isEnabled());
    QTest::keyClicks(e.canvas->promptField(), "   ");
    EXPECT_FALSE(e.canvas->generateButton()->isEnabled());
    QTest::keyClick(e.canvas->promptField(), Qt::Key_Return);
    EXPECT_TRUE(e.applied.isEmpty());
    e.canvas->promptField()->clear();
    QTest::keyClicks(e.canvas->promptField(), "  a glass vase ");
    EXPECT_TRUE(e.canvas->generateButton()->isEnabled());

    // Return runs Generate with the trimmed prompt and the slider's strength.
    e.canvas->strengthSlider()->setRealValue(0.75);
    EXPECT_EQ(e.canvas->strengthLabel()->text(), "0.75");
    QTest::keyClick(e.canvas->promptField(), Qt::Key_Return);
    ASSERT_EQ(e.applied.size(), 1);
    EXPECT_EQ(e.applied[0].prompt, "a glass vase");
    EXPECT_DOUBLE_EQ(e.applied[0].strength, 0.75);
    Editor::click(e.canvas->generateButton());
    Editor::click(e.canvas->eraseButton());
    ASSERT_EQ(e.applied.size(), 3);
    EXPECT_EQ(e.applied[2].prompt, InpaintRules::erasePrompt);
    EXPECT_EQ(e.applied[2].strength, 0.97);

    // While the host's edit runs: busy labels, both buttons and the edges off, the result
    // veiled; painting and the tools stay usable.
    e.canvas->setBusy(true);
    EXPECT_EQ(e.canvas->generateButton()->text(), "Inpainting…");
    EXPECT_EQ(e.canvas->eraseButton()->text(), "…");
    EXPECT_FALSE(e.canvas->generateButton()->isEnabled());
    EXPECT_FALSE(e.canvas->eraseButton()->isEnabled());
    EXPECT_FALSE(e.canvas->expandButton("top")->isEnabled());
    EXPECT_TRUE(e.canvas->resultPane()->busyLayer()->isVisible());
    EXPECT_TRUE(e.canvas->undoButton()->isEnabled());
    e.paint({{0.1, 0.1}, {0.2, 0.2}});
    EXPECT_EQ(e.mask().strokes().size(), 2);
    QTest::keyClick(e.canvas->promptField(), Qt::Key_Return);
    EXPECT_EQ(e.applied.size(), 3);

    // The edit ends with a result: shown on the right with "Open in studio".
    e.canvas->setBusy(false);
    e.canvas->setResultURL(e.imagePath);
    EXPECT_FALSE(e.canvas->resultPane()->busyLayer()->isVisible());
    EXPECT_TRUE(e.canvas->resultPane()->image()->isVisible());
    Editor::click(e.canvas->resultPane()->openButton());
    Editor::click(e.canvas->exitButton());
    EXPECT_EQ(e.sentToCanvas, 1);
    EXPECT_EQ(e.exited, 1);

    // Undo takes the last stroke, Clear the rest; then there is no mask.
    Editor::click(e.canvas->undoButton());
    EXPECT_EQ(e.mask().strokes().size(), 1);
    Editor::click(e.canvas->clearButton());
    EXPECT_TRUE(e.mask().isEmpty());
    EXPECT_FALSE(e.canvas->eraseButton()->isEnabled());
    EXPECT_FALSE(e.canvas->generateButton()->isEnabled());
    EXPECT_FALSE(e.canvas->clearButton()->isEnabled());
}

TEST(InpaintCanvas, EraserStrokesAloneDoNotEnableEraseOrGenerate) {
    Editor e;
    QTest::keyClicks(e.canvas->promptField(), "a plant");
    Editor::click(e.canvas->eraseToolButton());
    e.paint({{0.3, 0.3}, {0.6, 0.6}});
    EXPECT_FALSE(e.canvas->eraseButton()->isEnabled());
    EXPECT_FALSE(e.canvas->generateButton()->isEnabled());
    // Painting over the erased line and erasing it all again.
    Editor::click(e.canvas->brushButton());
    e.paint({{0.45, 0.45}});
    EXPECT_TRUE(e.canvas->generateButton()->isEnabled());
    Editor::click(e.canvas->eraseToolButton());
    e.mask().setBrush(0.18);
    e.paint({{0.45, 0.45}});
    EXPECT_FALSE(e.canvas->generateButton()->isEnabled());
}

TEST(InpaintCanvas, EdgeButtonsExpandWithTheTrimmedPrompt) {
    Editor e;
    Editor::click(e.canvas->expandButton("left"));
    QTest::keyClicks(e.canvas->promptField(), " sandy beach ");
    Editor::click(e.canvas->expandButton("bottom"));
    ASSERT_EQ(e.expanded.size(), 2);
    EXPECT_EQ(e.expanded[0], qMakePair(QString("left"), QString()));
    EXPECT_EQ(e.expanded[1], qMakePair(QString("bottom"), QString("sandy beach")));
    // They lie over the middle of each edge, inside the image.
    const QRect area = e.canvas->imageArea()->rect();
    EXPECT_EQ(e.canvas->expandButton("top")->geometry().top(), 6);
    EXPECT_EQ(e.canvas->expandButton("right")->geometry().right(), area.right() - 6);
    EXPECT_NEAR(e.canvas->expandButton("left")->geometry().center().y(), area.center().y(), 1);
}

TEST(InpaintCanvas, AutoSelectShowsTheSubjectAndBrushTakesItAway) {
    Editor e;
    e.paint({{0.1, 0.1}, {0.2, 0.1}});
    Editor::click(e.canvas->autoSelectButton());
    EXPECT_EQ(e.canvas->autoSelectButton()->symbol(), "hourglass");
    ASSERT_TRUE(waitUntil([&] { return !e.canvas->session().smartSelecting(); }));
    ASSERT_TRUE(e.canvas->session().smartMaskURL());
    EXPECT_EQ(e.canvas->autoSelectButton()->symbol(), "wand.and.stars.inverse");
    EXPECT_TRUE(e.canvas->autoSelectButton()->active());
    EXPECT_FALSE(e.canvas->brushButton()->active());
    EXPECT_TRUE(e.canvas->subjectOverlay()->isVisible());
    EXPECT_TRUE(e.canvas->eraseButton()->isEnabled());
    EXPECT_FALSE(e.canvas->undoButton()->isEnabled());
    EXPECT_FALSE(e.canvas->clearButton()->isEnabled());
    // The subject looks tinted: the overlay brightens the disc towards the accent, and drags
    // still reach the mask layer beneath the overlay.
    EXPECT_TRUE(e.canvas->subjectOverlay()->testAttribute(Qt::WA_TransparentForMouseEvents));
    e.paint({{0.9, 0.9}});
    EXPECT_EQ(e.mask().strokes().size(), 1);

    Editor::click(e.canvas->brushButton());
    EXPECT_FALSE(e.canvas->session().smartMaskURL());
    EXPECT_FALSE(e.canvas->subjectOverlay()->isVisible());
    EXPECT_TRUE(e.canvas->brushButton()->active());
    EXPECT_TRUE(e.canvas->eraseButton()->isEnabled());  // the stroke painted meanwhile
}
