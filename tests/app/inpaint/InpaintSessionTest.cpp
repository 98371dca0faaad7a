// The inpaint editor's state and presses without widgets: when Generate and Erase may run and
// what they hand the host, the edge buttons, which mask counts, and auto-select.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include "Coro.h"
#include "CutoutScenes.h"
#include "SyntheticImages.h"
#include "app/canvas/SketchState.h"
#include "app/inpaint/InpaintRules.h"
#include "app/inpaint/InpaintSession.h"
#include "app/inpaint/MaskRaster.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// One record per onApply call: the mask file's path, the prompt and the strength exactly as the
// session handed them to the host.
struct Applied {
    QString mask;
    QString prompt;
    double strength = 0;
};

// One record per onOutpaint call: the side name and the prompt the edge button passed on.
struct Expanded {
    QString side;
    QString prompt;
};

// Members are destroyed in reverse order, so the session goes first, while the temporary folder
// and the lists its callbacks append to still exist.
struct Session {
    QTemporaryDir dir;
    QList<Applied> applied;
    QList<Expanded> expanded;
    QStringList notices;
    std::unique_ptr<InpaintSession> session;
    QString subjectImage;
    QString flatImage;

    Session() {
        InpaintSession::Callbacks callbacks;
        // Each callback captures this, so the fixture must stay at one address for as long as the
        // session can call back.
        callbacks.onApply = [this](const QString& mask, const QString& prompt, double strength) {
            applied.append({mask, prompt, strength});
        };
        callbacks.onOutpaint = [this](const QString& side, const QString& prompt) {
            expanded.append({side, prompt});
        };
        callbacks.onNotice = [this](const QString& text) { notices.append(text); };
        session = std::make_unique<InpaintSession>(std::move(callbacks));
        // The temp folder is set before it exists and then created; tests that need writing to
        // fail point the session at a folder nobody creates.
        session->setTempFolder(dir.filePath("temp"));
        QDir().mkpath(dir.filePath("temp"));
        subjectImage = dir.filePath("subject.png");
        // The subject is one disc of radius 50 centred at (120, 90) on a 240×180 texture, so pixel
        // (120, 90) lies inside it and (5, 5) well outside; the flat grey picture below has no
        // subject at all.
        synthetic::discsOnTexture(240, 180, {{{120, 90}, 50, QColor(40, 90, 200)}})
            .save(subjectImage);
        flatImage = dir.filePath("flat.png");
        QImage flat(240, 180, QImage::Format_RGB32);
        flat.fill(QColor(128, 128, 128));
        flat.save(flatImage);
        // The size given here matches the file, but tests may pass a different size to check that
        // masks follow the size and not the file.
        session->setImage(subjectImage, {240, 180});
    }

    SketchState& mask() { return session->mask(); }
    // Points are fractions of the image; white paints, black erases, and each call is one finished
    // stroke because dragEnded closes it.
    void paint(std::initializer_list<QPointF> points, bool erasing = false) {
        const QColor color = erasing ? QColor(Qt::black) : QColor(Qt::white);
        for (const QPointF& p : points) mask().dragChanged(p, QSizeF(1, 1), color);
        mask().dragEnded();
    }
    // Files only, sorted by name, so tests can check that a refused or abandoned action left
    // nothing behind.
    QStringList tempFiles() const {
        return QDir(dir.filePath("temp")).entryList(QDir::Files, QDir::Name);
    }
};

// Converting to 8-bit grey lets pixel levels and whole images be compared whatever format the PNG
// was saved in.
QImage grey(const QString& path) {
    return QImage(path).convertToFormat(QImage::Format_Grayscale8);
}

}  // namespace

TEST(InpaintSession, StartsWithItsOwnValues) {
    Session s;
    EXPECT_TRUE(s.mask().isEmpty());
    // The brush width is a fraction of the image's shorter side, as the raster tests rely on.
    EXPECT_EQ(s.mask().brush(), 0.045);
    EXPECT_FALSE(s.mask().erasing());
    EXPECT_EQ(s.session->strength(), 0.9);
    EXPECT_TRUE(s.session->prompt().isEmpty());
    EXPECT_FALSE(s.session->smartMaskURL());
    EXPECT_FALSE(s.session->smartSelecting());
    EXPECT_FALSE(s.session->hasMask());
    EXPECT_FALSE(s.session->canApply());
}

TEST(InpaintSession, GenerateNeedsAMaskAPromptAndNoRunningEdit) {
    struct Case {
        const char* name;
        bool paint;
        bool eraseOnly;
        QString prompt;
        bool busy;
        bool canApply;
    };
    // The blank case mixes a no-break space and an em space with a space and a tab, and all of
    // them count as empty; a lone line break, however, counts as text.
    const QList<Case> cases = {
        {"paint and prompt", true, false, "a red scarf", false, true},
        {"no mask", false, false, "a red scarf", false, false},
        {"eraser strokes only", false, true, "a red scarf", false, false},
        {"empty prompt", true, false, "", false, false},
        {"spaces and tabs only", true, false, " \t\u00a0\u2003", false, false},
        {"a line break is text", true, false, "\n", false, true},
        {"busy", true, false, "a red scarf", true, false},
    };
    // Each case gets a fresh fixture, so files or strokes from one case cannot affect the next.
    for (const Case& c : cases) {
        Session s;
        if (c.paint) s.paint({{0.3, 0.3}, {0.6, 0.5}});
        if (c.eraseOnly) s.paint({{0.3, 0.3}, {0.6, 0.5}}, true);
        s.session->setPrompt(c.prompt);
        s.session->setBusy(c.busy);
        EXPECT_EQ(s.session->canApply(), c.canApply) << c.name;
        // apply is pressed even when canApply is false, to prove the press itself does nothing
        // then.
        s.session->apply();
        EXPECT_EQ(s.applied.size(), c.canApply ? 1 : 0) << c.name;
        // Nothing that stopped left a file behind.
        if (!c.canApply) {
            EXPECT_TRUE(s.tempFiles().isEmpty()) << c.name;
        }
    }
}

TEST(InpaintSession, GenerateHandsOverTheStrokesAtTheImagesSizeAndTheTrimmedPrompt) {
    Session s;
    // The file is 240×180 but the session is told 480×360, so the written mask must come out at
    // the size given.
    s.session->setImage(s.subjectImage, {480, 360});
    s.paint({{0.25, 0.5}, {0.75, 0.5}});
    // The stroke in progress is not part of the file.
    s.mask().dragChanged({0.5, 0.1}, {1, 1}, Qt::white);
    s.session->setPrompt("  \ta red scarf\n ");
    s.session->setStrength(0.66);
    s.session->apply();
    ASSERT_EQ(s.applied.size(), 1);
    // Spaces and tabs are cut from both ends, but the line break survives, so "  \ta red scarf\n "
    // becomes "a red scarf\n".
    EXPECT_EQ(s.applied[0].prompt, "a red scarf\n");
    EXPECT_EQ(s.applied[0].strength, 0.66);
    const QImage mask = grey(s.applied[0].mask);
    ASSERT_EQ(mask.size(), QSize(480, 360));
    // The finished stroke runs along y = 0.5 from x = 0.25 to 0.75, that is row 180 from pixel 120
    // to 360, so the centre (240, 180) is white.
    EXPECT_EQ(qGray(mask.pixel(240, 180)), 255);
    EXPECT_EQ(qGray(mask.pixel(240, 36)), 0);
    EXPECT_TRUE(QFileInfo(s.applied[0].mask).fileName().startsWith("kelmora-mask-"));

    // A second press hands over a second file; the strokes and prompt stay for another run.
    s.session->apply();
    ASSERT_EQ(s.applied.size(), 2);
    EXPECT_NE(s.applied[1].mask, s.applied[0].mask);
    // The field keeps the untrimmed text; trimming happens only on what is handed over.
    EXPECT_EQ(s.session->prompt(), "  \ta red scarf\n ");
    EXPECT_EQ(s.mask().strokes().size(), 1);
}

// Erase always sends the same background prompt at strength 0.97, whatever the prompt field and
// the strength field hold.
TEST(InpaintSession, EraseSendsItsFixedPromptAndStrengthWhateverTheFieldsHold) {
    Session s;
    s.paint({{0.5, 0.5}});
    for (const QString& prompt : {QString(), QStringLiteral("a cat"), QStringLiteral("   ")}) {
        s.session->setPrompt(prompt);
        s.session->setStrength(0.5);
        s.session->erase();
    }
    ASSERT_EQ(s.applied.size(), 3);
    for (const Applied& a : s.applied) {
        EXPECT_EQ(a.prompt,
                  "clean seamless photorealistic background, natural continuation of the "
                  "surroundings, empty, no object");
        EXPECT_EQ(a.strength, 0.97);
    }
    // Not while busy, and not without a mask.
    s.session->setBusy(true);
    s.session->erase();
    s.session->setBusy(false);
    // A fresh fixture has no strokes, so Erase has no mask to send.
    Session empty;
    empty.session->erase();
    EXPECT_EQ(s.applied.size(), 3);
    EXPECT_TRUE(empty.applied.isEmpty());
}

TEST(InpaintSession, EdgeButtonsExpandWithoutAMaskButNotWhileBusy) {
    Session s;
    // The first press sends an empty prompt, the prompt is trimmed, and an unknown side such as
    // "diagonal" is ignored.
    s.session->expand("left");
    s.session->setPrompt("  more beach\t");
    s.session->expand("top");
    s.session->expand("diagonal");
    ASSERT_EQ(s.expanded.size(), 2);
    EXPECT_EQ(s.expanded[0].side, "left");
    EXPECT_EQ(s.expanded[0].prompt, "");
    EXPECT_EQ(s.expanded[1].side, "top");
    EXPECT_EQ(s.expanded[1].prompt, "more beach");
    s.session->setBusy(true);
    s.session->expand("right");
    EXPECT_EQ(s.expanded.size(), 2);
    EXPECT_TRUE(s.applied.isEmpty());
}

TEST(InpaintSession, TheStrokeBeingPaintedCountsAtOnceTheErasersDoesNot) {
    Session s;
    s.mask().dragChanged({0.2, 0.2}, {1, 1}, Qt::white);
    // A white stroke still being dragged already counts as a mask, but a black one does not.
    EXPECT_TRUE(s.session->hasMask());
    s.mask().dragEnded();
    EXPECT_TRUE(s.session->hasMask());
    s.session->clear();
    EXPECT_FALSE(s.session->hasMask());
    s.mask().dragChanged({0.2, 0.2}, {1, 1}, Qt::black);
    EXPECT_FALSE(s.session->hasMask());
}

TEST(InpaintSession, AutoSelectTakesOverFromTheStrokesUntilBrushOrEraseIsChosen) {
    Session s;
    // These strokes sit in the top-left corner, away from the disc, so the subject mask cannot be
    // mistaken for them.
    s.paint({{0.05, 0.05}, {0.15, 0.1}});
    s.session->setPrompt("a golden sphere");
    run(s.session->magicSelectTask());
    // If no subject was found, the collected notices are joined into the failure message.
    ASSERT_TRUE(s.session->smartMaskURL()) << s.notices.join("|").toStdString();
    const QString subject = *s.session->smartMaskURL();
    EXPECT_TRUE(QFileInfo(subject).fileName().startsWith("smartmask_"));
    EXPECT_EQ(QFileInfo(subject).absolutePath(), QDir(s.dir.filePath("temp")).absolutePath());
    // The painted strokes were discarded; the subject is the mask.
    EXPECT_TRUE(s.mask().isEmpty());
    EXPECT_TRUE(s.session->hasMask());
    EXPECT_FALSE(s.session->smartMaskPreview().isNull());
    const QImage subjectMask = grey(subject);
    ASSERT_EQ(subjectMask.size(), QSize(240, 180));
    EXPECT_EQ(qGray(subjectMask.pixel(120, 90)), 255);
    EXPECT_EQ(qGray(subjectMask.pixel(5, 5)), 0);

    // Strokes painted now are shown but not used: Generate sends the subject (a copy of it).
    s.paint({{0.02, 0.9}, {0.2, 0.95}});
    s.session->apply();
    s.session->erase();
    ASSERT_EQ(s.applied.size(), 2);
    for (const Applied& a : s.applied) {
        // Each press sends its own copy, so the host may remove the file without losing the
        // session's subject mask.
        EXPECT_NE(a.mask, subject);
        EXPECT_EQ(grey(a.mask), subjectMask);
    }
    // Undo and Clear act on the strokes only.
    s.session->undo();
    s.session->clear();
    EXPECT_EQ(s.session->smartMaskURL(), subject);

    // Brush makes the strokes the mask again; the subject's file is needed no more.
    s.paint({{0.9, 0.1}});
    s.session->chooseBrush();
    EXPECT_FALSE(s.session->smartMaskURL());
    EXPECT_FALSE(QFile::exists(subject));
    EXPECT_FALSE(s.mask().erasing());
    s.session->apply();
    ASSERT_EQ(s.applied.size(), 3);
    const QImage painted = grey(s.applied[2].mask);
    EXPECT_EQ(qGray(painted.pixel(216, 18)), 255);
    EXPECT_EQ(qGray(painted.pixel(120, 90)), 0);

    // The Erase tool drops a subject mask too, and a mask of eraser strokes is none.
    run(s.session->magicSelectTask());
    ASSERT_TRUE(s.session->smartMaskURL());
    s.session->chooseEraser();
    EXPECT_FALSE(s.session->smartMaskURL());
    EXPECT_TRUE(s.mask().erasing());
    EXPECT_FALSE(s.session->hasMask());
}

TEST(InpaintSession, ASecondAutoSelectReplacesTheFirstAndAPressWhileItRunsDoesNothing) {
    Session s;
    run(s.session->magicSelectTask());
    ASSERT_TRUE(s.session->smartMaskURL());
    const QString first = *s.session->smartMaskURL();

    // The task is created but not yet run, and the session already reports that it is selecting.
    auto second = s.session->magicSelectTask();
    EXPECT_TRUE(s.session->smartSelecting());
    // Pressed again while it runs: nothing more starts; a stroke and Brush meanwhile do not
    // stop it.
    run(s.session->magicSelectTask());
    s.paint({{0.1, 0.1}});
    s.session->chooseBrush();
    run(std::move(second));
    EXPECT_FALSE(s.session->smartSelecting());
    ASSERT_TRUE(s.session->smartMaskURL());
    EXPECT_NE(*s.session->smartMaskURL(), first);
    // When the second run finishes, it drops the strokes painted meanwhile and deletes the first
    // subject's file, leaving exactly one file in the temp folder.
    EXPECT_TRUE(s.mask().isEmpty());
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_EQ(s.tempFiles().size(), 1);

    // The session's own file goes with it.
    const QString last = *s.session->smartMaskURL();
    // Destroying the session removes the subject file it still holds.
    s.session.reset();
    EXPECT_FALSE(QFile::exists(last));
}

TEST(InpaintSession, NoSubjectOrAMaskThatCannotBeWrittenLeavesEverythingAsItWas) {
    Session s;
    // A flat grey picture has no subject: the strokes stay the mask, and no notice is raised.
    s.session->setImage(s.flatImage, {240, 180});
    s.paint({{0.3, 0.3}, {0.5, 0.5}});
    const QList<SketchStroke> strokes = s.mask().strokes();
    run(s.session->magicSelectTask());
    EXPECT_FALSE(s.session->smartSelecting());
    EXPECT_FALSE(s.session->smartMaskURL());
    EXPECT_EQ(s.mask().strokes(), strokes);
    EXPECT_TRUE(s.notices.isEmpty());

    // An earlier subject stays the mask when a later image has none.
    s.session->setImage(s.subjectImage, {240, 180});
    run(s.session->magicSelectTask());
    ASSERT_TRUE(s.session->smartMaskURL());
    const QString subject = *s.session->smartMaskURL();
    s.session->setImage(s.flatImage, {240, 180});
    run(s.session->magicSelectTask());
    EXPECT_EQ(s.session->smartMaskURL(), subject);

    // The subject is found but its file cannot be written: said so, nothing changes, and the
    // session never points at a file that is not there.
    Session t;
    t.paint({{0.3, 0.3}, {0.5, 0.5}});
    const QList<SketchStroke> kept = t.mask().strokes();
    // This folder is never created, so the subject's file cannot be written; the session then
    // raises exactly the subjectNotSavedText notice.
    t.session->setTempFolder(t.dir.filePath("missing/folder"));
    run(t.session->magicSelectTask());
    EXPECT_FALSE(t.session->smartMaskURL());
    EXPECT_EQ(t.mask().strokes(), kept);
    EXPECT_EQ(t.notices, QStringList{InpaintSession::subjectNotSavedText});
    EXPECT_FALSE(t.session->smartSelecting());
}

TEST(InpaintSession, AutoSelectRefusesWhatTheCutOutRefuses) {
    // Sky over a meadow: no subject, so the strokes stay the mask.
    Session s;
    const auto meadow = cutoutScene("none-sky-grass");
    ASSERT_TRUE(meadow);
    s.session->setImage(meadow->picturePath, {320, 240});
    s.paint({{0.3, 0.3}, {0.5, 0.5}});
    const QList<SketchStroke> strokes = s.mask().strokes();
    run(s.session->magicSelectTask());
    EXPECT_FALSE(s.session->smartMaskURL());
    EXPECT_EQ(s.mask().strokes(), strokes);

    // A head filling the frame: the whole head becomes the mask, not a scrap of it.
    const auto head = cutoutScene("cat-face-close");
    ASSERT_TRUE(head);
    s.session->setImage(head->picturePath, {288, 288});
    run(s.session->magicSelectTask());
    ASSERT_TRUE(s.session->smartMaskURL());
    // The found mask must overlap the scene's true mask with an intersection over union of at
    // least 0.6, so the whole head is selected and not just a scrap of it.
    EXPECT_GE(maskIoU(grey(*s.session->smartMaskURL()), head->truth), 0.6);
    EXPECT_TRUE(s.mask().strokes().isEmpty());
}

TEST(InpaintSession, AnAutoSelectThatEndsAfterTheEditorClosedWritesNothing) {
    Session s;
    // The session is destroyed before its task runs, so a task finishing late must write nothing
    // into the temp folder.
    auto task = s.session->magicSelectTask();
    s.session.reset();
    run(std::move(task));
    EXPECT_TRUE(s.tempFiles().isEmpty());
}

TEST(InpaintSession, TheMaskCanChangeWhileBusyAndTheNextRunUsesIt) {
    Session s;
    s.paint({{0.2, 0.5}});
    s.session->setPrompt("a lamp");
    s.session->apply();
    // While busy, Generate is blocked, but painting and auto-select still change the mask, and the
    // next run after busy clears sends the subject.
    s.session->setBusy(true);
    s.paint({{0.8, 0.5}});
    run(s.session->magicSelectTask());
    EXPECT_TRUE(s.session->smartMaskURL());
    s.session->setBusy(false);
    s.session->apply();
    ASSERT_EQ(s.applied.size(), 2);
    EXPECT_EQ(grey(s.applied[1].mask), grey(*s.session->smartMaskURL()));
}

TEST(InpaintRules, PaneShapeAndStrengthText) {
    EXPECT_EQ(InpaintRules::aspect({1024, 768}), 1024.0 / 768.0);
    // A zero height yields the width itself instead of dividing by zero.
    EXPECT_EQ(InpaintRules::aspect({640, 0}), 640.0);
    EXPECT_EQ(InpaintRules::strengthText(0.9), "0.90");
    EXPECT_EQ(InpaintRules::strengthText(0.5), "0.50");
    // Strength text always shows two decimals, and 0.975 shows as 0.97, not 0.98.
    EXPECT_EQ(InpaintRules::strengthText(0.975), "0.97");
}
